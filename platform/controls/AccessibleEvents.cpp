/*
 * Routes accessibility events to Qt and announcements to a single replaceable handler, both
 * through process-wide state that has no locking. Callers check AccessibleListening before
 * building an event for Notify; announcements go separately, through RequestAnnouncement.
 */
#include "AccessibleEvents.h"

#include <QAccessible>
#include <QGroupBox>

namespace platform_detail {

namespace {

#ifdef THREADS_TEST_SEAMS
std::function<void(QAccessibleEvent *)> &Observer()
{
    // Built on the first call, so it is ready even when used from another unit's static
    // initializer.
    static std::function<void(QAccessibleEvent *)> observer;
    return observer;
}
#endif

// Zero until set: constant-initialized, so it is null before any dynamic
// initializer (which may set it) runs.
AnnouncementHandler g_announcementHandler = nullptr;

} // namespace

QString GroupBoxCaption(const QWidget *widget)
{
    // Starts at the parent and stops before the window, so neither widget itself nor a top-level
    // group box gives the caption.
    for (const QWidget *w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (const auto *box = qobject_cast<const QGroupBox *>(w))
            return box->title();
    }
    return QString();
}

bool AccessibleListening()
{
#ifdef THREADS_TEST_SEAMS
    if (Observer())
        return true;
#endif
    return QAccessible::isActive();
}

void Notify(QAccessibleEvent *event)
{
#ifdef THREADS_TEST_SEAMS
    if (Observer())
        Observer()(event);
#endif
    QAccessible::updateAccessibility(event);
}

#ifdef THREADS_TEST_SEAMS
void SetAccessibleObserver(std::function<void(QAccessibleEvent *)> observer)
{
    Observer() = std::move(observer);
}
#endif

void SetAnnouncementHandler(AnnouncementHandler handler)
{
    g_announcementHandler = handler;
}

void RequestAnnouncement(QWidget *source, Announcement kind, const QString &text, int remaining)
{
    // With no handler set the text is dropped, not queued for a later one.
    if (g_announcementHandler)
        g_announcementHandler(source, kind, text, remaining);
}

} // namespace platform_detail
