#pragma once

#include <QLabel>

// A text label that sizes itself to its caption, growing to the right from its
// designed left and top.
class TLabel : public QLabel
{
    Q_OBJECT

public:
    TLabel(QWidget *parent, const QString &name, const QString &caption, int left, int top,
           int width, int height);

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption);
};
