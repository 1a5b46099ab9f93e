#include "ProgressBar.h"

#include "AccessibleFactory.h"

#include <QAccessible>
#include <QPainter>
#include <QStyleOptionProgressBar>

TProgressBar::TProgressBar(QWidget *parent, const QString &name, int left, int top, int width,
                           int height)
    : QWidget(parent)
{
    platform_detail::InstallAccessibleFactory();
    setObjectName(name);
    setGeometry(left, top, width, height);
}

void TProgressBar::SetMin(int min)
{
    m_min = min;
    update();
    NotifyValue();
}

void TProgressBar::SetMax(int max)
{
    m_max = max;
    update();
    NotifyValue();
}

void TProgressBar::SetPosition(int position)
{
    if (position == m_position)
        return;
    m_position = position;
    update();
    NotifyValue();
}

void TProgressBar::NotifyValue()
{
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_position);
        QAccessible::updateAccessibility(&event);
    }
}

void TProgressBar::paintEvent(QPaintEvent *)
{
    QStyleOptionProgressBar option;
    option.initFrom(this);
    option.minimum = m_min;
    option.maximum = qMax(m_min, m_max);
    option.progress = qBound(option.minimum, m_position, option.maximum);
    option.textVisible = false;
    option.state |= QStyle::State_Horizontal;
    QPainter painter(this);
    style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
}
