/*
 * Steps a position between two limits with a pair of arrow buttons. Each click, repeated while a
 * button is held, reaches Press with -1 or +1; Press works out the next position, lets OnChanging
 * refuse it and only then stores it. The setters keep the position within the limits without
 * calling OnChanging.
 */
#include "UpDown.h"

#include "Application.h"

#include <QToolButton>

TUpDown::TUpDown(QWidget *parent, const QString &name, int left, int top, int width, int height)
    : QWidget(parent), m_down(new QToolButton(this)), m_up(new QToolButton(this))
{
    setObjectName(name);
    setGeometry(left, top, width, height);
    // The right button takes the odd pixel: a width of 17 gives 8 and 9.
    const int half = width / 2;
    struct Arrow
    {
        QToolButton *button;
        Qt::ArrowType type;
        const char *suffix;
        int x;
        int w;
        int direction;
    };
    for (const Arrow &arrow : {Arrow{m_down, Qt::LeftArrow, "Down", 0, half, -1},
                               Arrow{m_up, Qt::RightArrow, "Up", half, width - half, +1}}) {
        arrow.button->setObjectName(name + QLatin1String(arrow.suffix));
        arrow.button->setArrowType(arrow.type);
        arrow.button->setGeometry(arrow.x, 0, arrow.w, height);
        arrow.button->setFocusPolicy(Qt::NoFocus);
        arrow.button->setAutoRepeat(true);
        const int direction = arrow.direction;
        connect(arrow.button, &QToolButton::clicked, this, [this, direction] { Press(direction); });
    }
    setFocusPolicy(Qt::NoFocus);
}

void TUpDown::SetMin(int min)
{
    m_min = min;
    m_position = qMax(m_position, m_min);
}

void TUpDown::SetMax(int max)
{
    m_max = max;
    m_position = qMin(m_position, m_max);
}

void TUpDown::SetPosition(int position)
{
    // The limits must be set first: a position clamped here is not restored when they widen later.
    m_position = qBound(m_min, position, m_max);
}

void TUpDown::Press(int direction)
{
    // The sum is made in 64 bits so that it cannot overflow before it is clamped: 95 plus 10 with
    // a maximum of 100 gives 105, then 100.
    const qint64 wanted = qint64(m_position) + qint64(direction) * m_increment;
    const int next = int(qBound(qint64(m_min), wanted, qint64(m_max)));
    bool allow = true;
    // m_position still holds the old value while the handler runs. At a limit, next equals it and
    // the handler is called all the same.
    if (OnChanging)
        TApplication::HandleEvent([&] { OnChanging(this, allow, next); });
    if (allow)
        m_position = next;
}
