/*
 * Draws a progress bar through the current style and asks for a repaint only when its look would
 * change. The setters store their value, then call Repaint, which compares a chunk number or a
 * rendered image with the last one, and NotifyValue, which tells assistive technology. Option
 * clamps the stored numbers for drawing and measuring. The event handlers drop cached values when
 * what they were made from changes, and the next use makes them again.
 */
#include "ProgressBar.h"

#include "AccessibleEvents.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionProgressBar>

TProgressBar::TProgressBar(QWidget *parent, const QString &name, int left, int top, int width,
                           int height)
    : QWidget(parent)
{
    setObjectName(name);
    setGeometry(left, top, width, height);
    // It paints its whole rectangle, so a new position repaints only the bar
    // and not the group box behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TProgressBar::changeEvent(QEvent *event)
{
    // Any change of the widget's state may change what initFrom reads.
    m_option.reset();
    // -2 makes ChunkKey measure again; -1 would stand as the known answer that there are no
    // chunks.
    m_chunkRoom = -2;
    if (event->type() == QEvent::StyleChange)
        m_windows = -1;
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::ParentChange || event->type() == QEvent::EnabledChange
        || event->type() == QEvent::ActivationChange) {
        // The parent's background may look different now, so paintEvent has to render it again.
        // With the last bar and key forgotten, Repaint cannot mistake the new look for one already
        // painted.
        m_backdrop = QPixmap();
        m_lastBar = QImage();
        m_lastKey = -2;
    }
    QWidget::changeEvent(event);
}

bool TProgressBar::event(QEvent *event)
{
    switch (event->type()) {
    // A child hears of its window's activation by these, not by a change
    // event.
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Show:
    case QEvent::ScreenChangeInternal:
        m_option.reset();
        m_chunkRoom = -2;
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TProgressBar::moveEvent(QMoveEvent *event)
{
    m_backdrop = QPixmap();
    QWidget::moveEvent(event);
}

void TProgressBar::resizeEvent(QResizeEvent *event)
{
    m_option.reset();
    m_chunkRoom = -2;
    m_backdrop = QPixmap();
    m_lastBar = QImage();
    m_lastKey = -2;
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
    // Kept as given, even outside the range: with a minimum of 0, position 150 draws a full bar at
    // maximum 100 and three quarters of one once the maximum is 200.
    m_position = position;
    Repaint();
    NotifyValue();
}

QStyleOptionProgressBar TProgressBar::Option() const
{
    if (!m_option) {
        m_option.emplace();
        m_option->initFrom(this);
    }
    QStyleOptionProgressBar option = *m_option;
    option.minimum = m_min;
    // qBound needs its limits in order, so a maximum below the minimum counts as the minimum: 50
    // and 20 become 50 to 50, which ChunkKey takes for a busy bar.
    option.maximum = qMax(m_min, m_max);
    option.progress = qBound(option.minimum, m_position, option.maximum);
    option.textVisible = false;
    option.state |= QStyle::State_Horizontal;
    return option;
}

void TProgressBar::Repaint()
{
    // Nothing is rendered for comparison while the bar is not visible. Forgetting the last look
    // makes the first change after it is shown ask for a paint.
    if (!isVisible()) {
        m_lastBar = QImage();
        m_lastKey = -2;
        update();
        return;
    }
    const qint64 key = ChunkKey();
    if (key >= 0) {
        if (key == m_lastKey && m_keyMin == m_min && m_keyMax == m_max)
            return;
        m_lastKey = key;
        m_keyMin = m_min;
        m_keyMax = m_max;
        update();
        return;
    }
    QImage bar = RenderBar();
    if (bar == m_lastBar)
        return;
    m_lastBar = std::move(bar);
    update();
}

qint64 TProgressBar::ChunkKey() const
{
    if (m_windows < 0)
        m_windows = style()->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0;
    if (!m_windows)
        return -1;
    const QStyleOptionProgressBar option = Option();
    if (option.minimum == option.maximum)
        return -1; // a busy bar moves by itself
    if (m_chunkRoom == -2) {
        // The chunks the bar has room for; the Windows style's chunk and
        // contents depend on its size and style, not on the position.
        const int chunk = style()->pixelMetric(QStyle::PM_ProgressBarChunkWidth, &option, this);
        const QRect contents
                = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
        // Adding one chunk before dividing makes room for the part chunk: contents 100 wide with
        // chunks of 9 give 109 / 9 = 12.
        m_chunkRoom = chunk <= 1 || contents.width() <= 0 ? -1 : (contents.width() + chunk) / chunk;
    }
    if (m_chunkRoom < 0)
        return -1;
    // Those of the chunks the position fills.
    const qint64 room = m_chunkRoom;
    const qint64 span = qint64(option.maximum) - option.minimum;
    // With room for 12 and a range of 0 to 100, positions 50 to 58 all give 6 and 59 gives 7, so
    // the steps in between repaint nothing. The span is above zero because equal limits returned
    // earlier.
    return (qint64(option.progress) - option.minimum) * room / span;
}

QImage TProgressBar::RenderBar() const
{
    QImage image(size() * devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio());
    // A new QImage holds undefined pixels; without the fill, areas the style leaves unpainted
    // could make equal bars compare as different.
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
        // Only the window background is asked for, not the children, so the parent does not draw
        // this bar into its own backdrop.
        if (QWidget *parent = parentWidget())
            parent->render(&m_backdrop, QPoint(), QRegion(geometry()),
                           QWidget::DrawWindowBackground);
    }
    painter.drawPixmap(0, 0, m_backdrop);
    style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
}
