/*
 * Paints a push button whose glyph stands to the right of its caption, and gives the button its
 * default or cancel role in the form. The style draws the bevel, then the caption and glyph go
 * where CaptionRect and GlyphRect put them, the second reckoned from the first so the pair stays
 * together. The heavy border depends on where the window's focus is, so a focus change repaints
 * the TBitBtns of the whole window.
 */
#include "BitBtn.h"

#include "Application.h"
#include "Form.h"
#include "Picture.h"

#include <QIcon>
#include <QPixmap>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

// The glyphs are the layer's own pictures, in a static library: they are
// registered by hand, once, before the first glyph is drawn.
static void LoadGlyphs()
{
    // The initialiser of a local static runs once, on the first call, so later calls cost only a
    // check.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(platform_glyphs);
        return true;
    }();
    Q_UNUSED(loaded);
}

TBitBtn::TBitBtn(QWidget *parent, const QString &name, const QString &caption, TBitBtnKind kind,
                 int left, int top, int width, int height)
    : QPushButton(caption, parent)
{
    setObjectName(name);
    setGeometry(left, top, width, height);
    setIcon(Glyph(kind));
    setIconSize(QSize(GlyphSize, GlyphSize));
    // In a dialog, Qt would otherwise let an auto-default button take over the default role when
    // it gets the focus.
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, [this] {
        // Tested at the click, not at construction, so the handler can be set later or left empty.
        if (OnClick)
            TApplication::HandleEvent([this] { OnClick(this); });
    });
    // A button whose window belongs to no form gets neither role.
    if (TForm *form = TForm::Of(window())) {
        if (kind == TBitBtnKind::bkOK)
            form->SetDefaultButton(this);
        else
            form->SetCancelButton(this);
    }
}

QIcon TBitBtn::Glyph(TBitBtnKind kind)
{
    LoadGlyphs();
    const QString base = kind == TBitBtnKind::bkOK ? QStringLiteral(":/platform/glyphs/ok")
                                                   : QStringLiteral(":/platform/glyphs/cancel");
    QIcon glyph;
    // Both sizes go into one icon, which then picks the pixmap that suits the size and pixel ratio
    // asked for in paintEvent.
    for (int scale : {1, 2}) {
        const QString suffix = scale == 1 ? QStringLiteral(".xpm") : QStringLiteral("@2x.xpm");
        glyph.addPixmap(QPixmap::fromImage(ReadPicture(base + suffix, "XPM")), QIcon::Normal);
        glyph.addPixmap(
                QPixmap::fromImage(ReadPicture(base + QStringLiteral("-disabled") + suffix, "XPM")),
                QIcon::Disabled);
    }
    return glyph;
}

QRect TBitBtn::CaptionRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const int captionWidth = fontMetrics().horizontalAdvance(text());
    // In contents 100 wide starting at 0, a caption of 38 leaves 100 - 38 - 4 - 18 = 40 spare, so
    // it starts at 20. The glyph then covers 62 to 79, with 20 left on the right as well.
    const int left = contents.left() + (contents.width() - captionWidth - Spacing - GlyphSize) / 2;
    return QRect(left, contents.top(), captionWidth, contents.height());
}

QRect TBitBtn::GlyphRect() const
{
    const QRect caption = CaptionRect();
    // QRect::right() is the last pixel inside the caption, hence the 1 before the gap. The 1 in
    // the height puts an odd spare pixel above the glyph: in a height of 21 it has 2 above and 1
    // below.
    return QRect(caption.right() + 1 + Spacing,
                 caption.top() + (caption.height() - GlyphSize + 1) / 2, GlyphSize, GlyphSize);
}

bool TBitBtn::DrawnAsDefault() const
{
    if (hasFocus())
        return true;
    const TForm *form = TForm::Of(window());
    // Only another TBitBtn holding the window's focus takes the border away; with the focus in a
    // different kind of control the default button keeps it.
    return form && form->DefaultButton() == this
            && !qobject_cast<TBitBtn *>(window()->focusWidget());
}

void TBitBtn::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (DrawnAsDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    // Stays at zero unless the button is down; then caption and glyph move by the same style-given
    // offset and keep their gap.
    QPoint shift;
    if (option.state & (QStyle::State_Sunken | QStyle::State_On))
        shift = QPoint(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    painter.drawItemText(CaptionRect().translated(shift),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(),
                         isEnabled(), text(), QPalette::ButtonText);
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    painter.drawPixmap(GlyphRect().translated(shift).topLeft(),
                       icon().pixmap(iconSize(), devicePixelRatio(), mode));

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies the part that all style options share, such as state and palette. The rectangle
        // copied with it is the whole button's, so it is replaced by the style's focus rectangle.
        focus.QStyleOption::operator=(option);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void TBitBtn::focusInEvent(QFocusEvent *event)
{
    QPushButton::focusInEvent(event);
    UpdateButtons();
}

void TBitBtn::focusOutEvent(QFocusEvent *event)
{
    QPushButton::focusOutEvent(event);
    UpdateButtons();
}

// The heavy border moves with the focus, so every button of the window may
// need drawing again.
void TBitBtn::UpdateButtons()
{
    for (TBitBtn *button : window()->findChildren<TBitBtn *>())
        button->update();
}
