#pragma once

#include <QGroupBox>

// A captioned frame; children are placed in pixels relative to its top-left.
class TGroupBox : public QGroupBox
{
    Q_OBJECT

public:
    TGroupBox(QWidget *parent, const QString &name, const QString &caption, int left, int top,
              int width, int height);
};
