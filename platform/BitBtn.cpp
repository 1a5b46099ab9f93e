/*
 * Builds a push button whose glyph is painted in code and whose kind decides both the picture and
 * its role in the form. The constructor registers the button with the form around it, and clicks
 * reach OnClick through the application's exception handling.
 */
#include "BitBtn.h"

#include "Application.h"
#include "Form.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

QIcon Glyph(TBitBtnKind kind)
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (kind == TBitBtnKind::bkOK) {
        painter.setPen(QPen(QColor(0, 128, 0), 3));
        painter.drawPolyline(QPolygon({QPoint(3, 9), QPoint(7, 14), QPoint(15, 4)}));
    } else {
        painter.setPen(QPen(QColor(192, 0, 0), 3));
        painter.drawLine(4, 4, 14, 14);
        painter.drawLine(14, 4, 4, 14);
    }
    // Painting has to end before the pixmap is shared with the icon and goes out of scope.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

TBitBtn::TBitBtn(QWidget *parent, const QString &name, const QString &caption, TBitBtnKind kind,
                 int left, int top, int width, int height)
    : QPushButton(caption, parent), m_kind(kind)
{
    setObjectName(name);
    setGeometry(left, top, width, height);
    setIcon(Glyph(kind));
    setIconSize(QSize(18, 18));
    // Right-to-left puts the glyph to the right of the caption.
    setLayoutDirection(Qt::RightToLeft);
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    // OnClick is looked up at each click, so it can be assigned after construction. A click() from
    // code, such as the form's Enter handling, takes this path too.
    connect(this, &QPushButton::clicked, this, [this] {
        if (OnClick)
            TApplication::HandleEvent([this] { OnClick(this); });
    });
    if (TForm *form = qobject_cast<TForm *>(window())) {
        if (kind == TBitBtnKind::bkOK)
            form->SetDefaultButton(this);
        else
            form->SetCancelButton(this);
    }
}
