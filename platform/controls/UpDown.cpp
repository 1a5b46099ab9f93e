/*
 * Two arrow buttons step a bounded position. A click goes to Press, which works out the next
 * position, lets OnChanging refuse it and then calls MoveTo. The setters call MoveTo directly, so
 * they change the position without asking OnChanging. MoveTo does not check the range; its callers
 * bound the value first.
 */
#include "UpDown.h"

#include "AccessibleEvents.h"
#include "Application.h"

#include <QAccessible>
#include <QLabel>
#include <QToolButton>

TUpDown::TUpDown(QWidget *parent, const QString &name, int left, int top, int width, int height)
    : QWidget(parent), m_down(new QToolButton(this)), m_up(new QToolButton(this))
{
    setObjectName(name);
    setGeometry(left, top, width, height);
    // The right arrow takes the odd pixel: a width of 17 gives 8 and 9.
    const int half = width / 2;
    struct Arrow
    {
        QToolButton *button;
        Qt::ArrowType type;
        const char *suffix;
        const char *accessibleName;
        int x;
        int w;
        TUDBtnType kind;
    };
    for (const Arrow &arrow :
         {Arrow{m_down, Qt::LeftArrow, "Down", "Уменьшить", 0, half, TUDBtnType::btPrev},
          Arrow{m_up, Qt::RightArrow, "Up", "Увеличить", half, width - half, TUDBtnType::btNext}}) {
        arrow.button->setObjectName(name + QLatin1String(arrow.suffix));
        arrow.button->setAccessibleName(QString::fromUtf8(arrow.accessibleName));
        arrow.button->setArrowType(arrow.type);
        arrow.button->setGeometry(arrow.x, 0, arrow.w, height);
        arrow.button->setFocusPolicy(Qt::NoFocus);
        // A held arrow keeps emitting clicked, so each repeat passes through Press and OnChanging
        // again.
        arrow.button->setAutoRepeat(true);
        // Copied because arrow refers to an element of the temporary list, which is gone by the
        // time a click runs the lambda.
        const TUDBtnType kind = arrow.kind;
        connect(arrow.button, &QToolButton::clicked, this, [this, kind] { Press(kind); });
    }
    setFocusPolicy(Qt::NoFocus);
}

void TUpDown::SetMin(int min)
{
    m_min = min;
    MoveTo(qMax(m_position, m_min));
}

void TUpDown::SetMax(int max)
{
    m_max = max;
    MoveTo(qMin(m_position, m_max));
}

void TUpDown::SetPosition(int position)
{
    MoveTo(qBound(m_min, position, m_max));
}

void TUpDown::MoveTo(int position)
{
    if (position == m_position)
        return;
    m_position = position;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_position);
        QAccessible::updateAccessibility(&event);
    }
}

int TUpDown::NextPosition(TUDBtnType button) const
{
    // Widened to 64 bits so that a step near the int limits cannot overflow before it is bounded.
    // Position 95 with increment 10 and maximum 100 gives 100.
    const qint64 step = button == TUDBtnType::btNext ? m_increment : -qint64(m_increment);
    const qint64 wanted = qint64(m_position) + step;
    return int(qBound(qint64(m_min), wanted, qint64(m_max)));
}

void TUpDown::Press(TUDBtnType button)
{
    if (TApplication::Closing())
        return;
    const int next = NextPosition(button);
    bool allow = true;
    // At a limit next equals the current position; OnChanging still runs, and MoveTo then does
    // nothing.
    if (OnChanging)
        TApplication::HandleEvent([&] { OnChanging(this, allow, next); });
    if (allow)
        MoveTo(next);
}

void TUpDown::SetAccessibleLabel(QLabel *label)
{
    // A label's buddy is what the accessible relations of both are made from.
    label->setBuddy(this);
}
