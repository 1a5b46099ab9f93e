#pragma once

#include <functional>

class QAccessibleEvent;
class QString;
class QWidget;

namespace platform_detail {

// What the controls tell assistive technology, and the one way they tell it.
// The controls know nothing of the accessible interfaces: they send their
// events through Notify and hand their announcements to whatever handler the
// accessibility part of the layer has set (SetAnnouncementHandler). UI thread
// only.

// What an announcement tells, which decides when it is said.
enum class Announcement {
    // What a run has found. It goes before any line, and the line waiting
    // when it is said is not said after it: it tells what the lines showed.
    Result,
    // A new line of a list. Lines come faster than speech: the newest waiting
    // one is said, the older ones are dropped.
    Line,
    // The last line of a run: said as a line is, but never replaced by one.
    Last,
    // A value the user has just set by key. It is said once the value has
    // settled (no newer one for SettleTime), not behind what was being said:
    // a key press makes a screen reader stop speaking. Nothing else is said
    // while one waits.
    Setting,
    // The program's answer to a command the user gave (Stop): said at once;
    // what waits is dropped.
    Notice,
};

// The caption of the nearest group box around widget, or an empty string: the
// accessible name of a control that has no caption of its own.
QString GroupBoxCaption(const QWidget *widget);

// Whether anyone takes the events sent with Notify: assistive technology, or
// a test's observer. A control checks it before it builds an event.
bool AccessibleListening();
// Hands event to assistive technology when it listens. In builds with the test
// seams, every event also goes to the observer a test has set.
void Notify(QAccessibleEvent *event);
#ifdef THREADS_TEST_SEAMS
void SetAccessibleObserver(std::function<void(QAccessibleEvent *)> observer);
#endif

// Speaks text for the window that source stands in; remaining: how many lines
// are still to come, or -1 when unknown. Set once, before any control exists,
// by whoever speaks announcements; until then announcements are dropped.
using AnnouncementHandler
        = void (*)(QWidget *source, Announcement kind, const QString &text, int remaining);
void SetAnnouncementHandler(AnnouncementHandler handler);
// Hands an announcement of source's to the handler, if one is set.
void RequestAnnouncement(QWidget *source, Announcement kind, const QString &text,
                         int remaining = -1);

} // namespace platform_detail
