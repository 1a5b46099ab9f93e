#pragma once

#include <QGroupBox>

class TForm;

// A captioned frame; children are placed in pixels relative to its top-left.
class TGroupBox : public QGroupBox
{
    Q_OBJECT

public:
    TGroupBox(QWidget *parent, const QString &name, const QString &caption, int left, int top,
              int width, int height);
    // Placed in a form's client area.
    TGroupBox(TForm *parent, const QString &name, const QString &caption, int left, int top,
              int width, int height);
};
