/*
 * Carries a text from Announce to the screen reader: the pacer holds it, a single-shot timer waits
 * for its due time, and Flush takes it, makes it the widget's name and shows the widget. Flush
 * then schedules again, so the timer keeps going until nothing waits. Listening and window
 * activity are checked both on offering and on speaking, since either can change in between.
 */
#include "Announcer.h"

#include "AccessibleFactory.h"

#include <QEvent>

#include <algorithm>

namespace platform_detail {

Announcer::Announcer(QWidget *window) : QWidget(window)
{
    InstallAccessibleFactory();
    setObjectName(QStringLiteral("Announcer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 1, 1);
    m_clock.start();
    m_timer.setSingleShot(true);
    // Not early, as a coarse timer may be: a second is a second.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Announcer::Flush);
    window->installEventFilter(this);
}

Announcer *Announcer::Of(QWidget *window)
{
    if (auto *announcer = window->findChild<Announcer *>(QString(), Qt::FindDirectChildrenOnly))
        return announcer;
    return new Announcer(window);
}

void Announcer::Say(Announcement kind, const QString &text)
{
    if (text.isEmpty() || !AccessibleListening() || !window()->isActiveWindow())
        return;
    m_pacer.Offer(m_clock.elapsed(), kind, text);
    // A running timer is left alone: Flush picks what ranks first when it fires, so a result
    // offered while a line waits still goes ahead.
    if (!m_timer.isActive())
        Schedule();
}

void Announcer::Schedule()
{
    const qint64 due = m_pacer.Due();
    if (due < 0)
        return;
    // At the earliest after this turn of the event loop, so that what comes
    // in the same moment is weighed together.
    m_timer.start(int(std::max<qint64>(0, due - m_clock.elapsed())));
}

void Announcer::Flush()
{
    if (!window()->isActiveWindow() || !AccessibleListening()) {
        m_pacer.Drop();
        return;
    }
    const QString text = m_pacer.Take(m_clock.elapsed());
    if (!text.isEmpty()) {
        setAccessibleName(text);
        // Showing a visible widget does nothing, so it has to be hidden first for the show to
        // count as a change.
        if (isVisible())
            hide();
        show();
        emit Announced(text);
    }
    // Runs after an empty Take too, so that a text not yet due gets a new timer instead of being
    // stranded.
    Schedule();
}

bool Announcer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window() && event->type() == QEvent::WindowDeactivate) {
        m_pacer.Drop();
        m_timer.stop();
    }
    return QWidget::eventFilter(watched, event);
}

void Announce(QWidget *source, Announcement kind, const QString &text)
{
    QWidget *window = source->window();
    if (!window->isActiveWindow() || !AccessibleListening())
        return;
    Announcer::Of(window)->Say(kind, text);
}

} // namespace platform_detail
