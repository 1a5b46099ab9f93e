/*
 * Sets up a captioned frame at a fixed place that takes no focus itself; the form constructor
 * passes on the form's widget, so both ways give the same set-up.
 */
#include "GroupBox.h"

#include "Form.h"

TGroupBox::TGroupBox(QWidget *parent, const QString &name, const QString &caption, int left,
                     int top, int width, int height)
    : QGroupBox(caption, parent)
{
    setObjectName(name);
    setGeometry(left, top, width, height);
    setFocusPolicy(Qt::NoFocus);
}

TGroupBox::TGroupBox(TForm *parent, const QString &name, const QString &caption, int left, int top,
                     int width, int height)
    : TGroupBox(parent->Widget(), name, caption, left, top, width, height)
{ }
