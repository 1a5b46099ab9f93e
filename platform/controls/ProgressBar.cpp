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
        || event->type() == QEvent::ParentChange || event->type() == QEvent::EnabledChange
        || event->type() == QEvent::ActivationChange) {
        m_backdrop = QPixmap();
        m_lastBar = QImage();
    }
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
    m_lastBar = QImage();
    QWidget::resizeEvent(event);
}

void TProgressBar::SetMin(int min)
{
    m_min = min;
    Repaint();
    NotifyValue();
}

void TProgressBar::SetMax(int max)
{
    m_max = max;
    Repaint();
    NotifyValue();
}

void TProgressBar::SetPosition(int position)
{
    if (position == m_position)
        return;
    m_position = position;
    Repaint();
    NotifyValue();
}

QStyleOptionProgressBar TProgressBar::Option() const
{
    QStyleOptionProgressBar option;
    option.initFrom(this);
    option.minimum = m_min;
    option.maximum = qMax(m_min, m_max);
    option.progress = qBound(option.minimum, m_position, option.maximum);
    option.textVisible = false;
    option.state |= QStyle::State_Horizontal;
    return option;
}

void TProgressBar::Repaint()
{
    if (!isVisible()) {
        m_lastBar = QImage();
        update();
        return;
    }
    QImage bar = RenderBar();
    if (bar == m_lastBar)
        return;
    m_lastBar = std::move(bar);
    update();
}

QImage TProgressBar::RenderBar() const
{
    QImage image(size() * devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio());
    image.fill(Qt::transparent);
    const QStyleOptionProgressBar option = Option();
    QPainter painter(&image);
    style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
    return image;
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
    const QStyleOptionProgressBar option = Option();
    QPainter painter(this);
    if (m_backdrop.isNull() || m_backdrop.deviceIndependentSize() != QSizeF(size())) {
        m_backdrop = QPixmap(size() * devicePixelRatio());
        m_backdrop.setDevicePixelRatio(devicePixelRatio());
        m_backdrop.fill(Qt::transparent);
        if (QWidget *parent = parentWidget())
            parent->render(&m_backdrop, QPoint(), QRegion(geometry()),
                           QWidget::DrawWindowBackground);
    }
    painter.drawPixmap(0, 0, m_backdrop);
    style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
}
