/*
 * Shows plain text in a label that takes its width from the caption, at construction and at each
 * SetCaption.
 */
#include "Label.h"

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
    const QSize hint = sizeHint();
    // The height only grows: 13 with a hint of 26 becomes 26, and a later hint of 13 keeps 26.
    resize(hint.width(), qMax(height(), hint.height()));
}
