#include "Label.h"

#include <QGroupBox>
#include <QStyle>
#include <QStyleOptionGroupBox>

TLabel::TLabel(QWidget *parent, const QString &name, const QString &caption, int left, int top,
               int width, int height)
    : QLabel(parent)
{
    setObjectName(name);
    setGeometry(left, top, width, height);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setContentsMargins(0, 0, 0, 0);
    SetCaption(caption);
}

void TLabel::SetCaption(const QString &caption)
{
    setText(caption);
    if (m_tightening != 0) {
        m_tightening = 0;
        setFont(QFont()); // the inherited font again
    }
    QSize hint = sizeHint();
    const int room = Room();
    if (hint.width() > room) {
        // The least letter spacing that brings the caption inside, in the
        // finest steps the text layout keeps.
        QFont tight = font();
        while (hint.width() > room && m_tightening < MaxTightening) {
            ++m_tightening;
            tight.setLetterSpacing(QFont::AbsoluteSpacing, -m_tightening / 64.0);
            setFont(tight);
            hint = sizeHint();
        }
    }
    resize(hint.width(), qMax(height(), hint.height()));
}

// Width from the label's left to the inner edge of its parent: inside the
// frame of a group box, else the parent's contents.
int TLabel::Room() const
{
    const QWidget *parent = parentWidget();
    if (!parent)
        return QWIDGETSIZE_MAX;
    int right = parent->contentsRect().right() + 1;
    if (const auto *box = qobject_cast<const QGroupBox *>(parent)) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        right = box->style()
                        ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents,
                                         box)
                        .right()
                + 1;
    }
    return right - x();
}
