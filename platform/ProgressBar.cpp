/*
 * Draws a progress bar through the widget style over a cached picture of its parent's background.
 * The setters store a value, queue a repaint and notify assistive technology; paintEvent later
 * clamps the values and draws them. Moves, resizes and changes of palette, style or parent empty
 * m_backdrop, and the next paint refills it.
 */
#include "ProgressBar.h"

#include "AccessibleFactory.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionProgressBar>

TProgressBar::TProgressBar(QWidget *parent, const QString &name, int left, int top, int width,
                           int height)
    : QWidget(parent)
{
    platform_detail::InstallAccessibleFactory();
    setObjectName(name);
    setGeometry(left, top, width, height);
    // It paints its whole rectangle, so a new position repaints only the bar
    // and not the group box behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TProgressBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::ParentChange)
        m_backdrop = QPixmap();
    QWidget::changeEvent(event);
}

void TProgressBar::moveEvent(QMoveEvent *event)
{
    m_backdrop = QPixmap();
    QWidget::moveEvent(event);
}

void TProgressBar::resizeEvent(QResizeEvent *event)
{
    m_backdrop = QPixmap();
    QWidget::resizeEvent(event);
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
    // Clamping is for drawing only: with a range of 0 to 100, a stored position of 120 is drawn as
    // 100 and Position() still returns 120. Raising the maximum to at least the minimum gives
    // qBound ordered limits.
    option.maximum = qMax(m_min, m_max);
    option.progress = qBound(option.minimum, m_position, option.maximum);
    option.textVisible = false;
    option.state |= QStyle::State_Horizontal;
    QPainter painter(this);
    if (m_backdrop.isNull() || m_backdrop.deviceIndependentSize() != QSizeF(size())) {
        m_backdrop = QPixmap(size() * devicePixelRatio());
        m_backdrop.setDevicePixelRatio(devicePixelRatio());
        // A new QPixmap holds undefined pixels until it is filled.
        m_backdrop.fill(Qt::transparent);
        // Only the area under the bar is rendered, and without DrawChildren, which would paint
        // this bar into its own backdrop.
        if (QWidget *parent = parentWidget())
            parent->render(&m_backdrop, QPoint(), QRegion(geometry()),
                           QWidget::DrawWindowBackground);
    }
    painter.drawPixmap(0, 0, m_backdrop);
    style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
}
