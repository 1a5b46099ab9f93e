#pragma once

#include "Object.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

// The arrows of an up-down control: btNext the right one, which steps up,
// btPrev the left one, which steps down.
enum class TUDBtnType { btNext, btPrev };

// A pair of horizontal arrows without a buddy control. The left arrow steps
// Position down by Increment, the right arrow up; Position never leaves
// Min … Max and does not wrap around. OnChanging runs before each move with the
// position the press leads to; clearing AllowChange cancels the move.
// Assistive technology sees it as a spin button named after the group box it
// stands in (see AccessibleUpDown); setting its value there presses the arrows.
class TUpDown : public QWidget
{
    Q_OBJECT

public:
    TUpDown(QWidget *parent, const QString &name, int left, int top, int width, int height);

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Increment() const { return m_increment; }
    int Position() const { return m_position; }
    void SetMin(int min);
    void SetMax(int max);
    void SetIncrement(int increment) { m_increment = increment; }
    void SetPosition(int position);

    // Presses an arrow.
    void Press(TUDBtnType button);

    // What a screen reader tells of the control beyond its name and value.
    void SetAccessibleDescription(const QString &text) { setAccessibleDescription(text); }
    // The position a press of that arrow leads to, within Min … Max.
    int NextPosition(TUDBtnType button) const;

    // The label that shows what the arrows set: assistive technology reads it
    // with the spin button (a label relation, both ways).
    void SetAccessibleLabel(QLabel *label);

    std::function<void(TObject *Sender, bool &AllowChange, int NewValue)> OnChanging;

private:
    void MoveTo(int position);

    QToolButton *m_down;
    QToolButton *m_up;
    int m_min = 0;
    int m_max = 100;
    int m_increment = 1;
    int m_position = 0;
};
