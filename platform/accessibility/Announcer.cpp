#include "Announcer.h"

#include "AccessibleFactory.h"

#include <QApplication>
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
    // Made for the first announcement, which may come as the window has just
    // become active: the screen reader is still saying what that brought.
    m_pacer.UserActed(0);
    m_timer.setSingleShot(true);
    // Not early, as a coarse timer may be: an announcement is due once the
    // one before it has likely been spoken.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Announcer::Flush);
    // The window's activation, and the keys, which go to its focused control:
    // every widget the window holds as the announcer is made.
    window->installEventFilter(this);
    for (QWidget *widget : window->findChildren<QWidget *>())
        widget->installEventFilter(this);
}

Announcer *Announcer::Of(QWidget *window)
{
    if (auto *announcer = window->findChild<Announcer *>(QString(), Qt::FindDirectChildrenOnly))
        return announcer;
    return new Announcer(window);
}

void Announcer::Say(Announcement kind, const QString &text, int remaining)
{
    if (text.isEmpty() || !AccessibleListening() || !window()->isActiveWindow())
        return;
    m_pacer.Offer(m_clock.elapsed(), kind, text, remaining);
    // What is offered may go before what the timer waits for.
    Schedule();
}

void Announcer::Schedule()
{
    const qint64 due = m_pacer.Due();
    if (due < 0) {
        m_timer.stop();
        return;
    }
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
    } else if ((watched == window() && event->type() == QEvent::WindowActivate)
               || event->type() == QEvent::KeyPress) {
        m_pacer.UserActed(m_clock.elapsed());
        Schedule();
    }
    return QWidget::eventFilter(watched, event);
}

void Announce(QWidget *source, Announcement kind, const QString &text, int remaining)
{
    QWidget *window = source->window();
    if (!window->isActiveWindow() || !AccessibleListening())
        return;
    Announcer::Of(window)->Say(kind, text, remaining);
}

} // namespace platform_detail

void AnnounceSetting(QWidget *control, const QString &text)
{
    platform_detail::Announce(control, platform_detail::Announcement::Setting, text);
}

void AnnounceInActiveWindow(const QString &text)
{
    if (QWidget *window = QApplication::activeWindow())
        platform_detail::Announce(window, platform_detail::Announcement::Notice, text);
}

// The meta-object compiled with the unit: this floor is linked as object
// files, and those leave out the compilation unit the moc makes of its own.
#include "moc_Announcer.cpp"
