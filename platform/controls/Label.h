#pragma once

#include <QLabel>

// A text label that sizes itself to its caption, growing to the right from its
// designed left and top. A caption that would run past the inner edge of its
// parent is drawn a hair tighter, never cut short.
class TLabel : public QLabel
{
    Q_OBJECT

public:
    TLabel(QWidget *parent, const QString &name, const QString &caption, int left, int top,
           int width, int height);

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption);

    // The most a caption is tightened, in 1/64 px taken off each letter: a
    // quarter of a pixel, too little to see at the designed 11 px.
    static constexpr int MaxTightening = 16;

    // How far the caption is tightened now, in 1/64 px a letter; 0 when it
    // fits as drawn by the inherited font.
    int Tightening() const { return m_tightening; }

private:
    int Room() const;

    int m_tightening = 0;
};
