#pragma once

#include <functional>

class QAccessibleEvent;
class QString;
class QWidget;

namespace platform_detail {

// Installs, once, the factory that gives the layer's own painted controls
// (up-down arrows, progress bar) their accessible interfaces and shows forms
// as windows. It runs at program start; the up-down and progress bar
// constructors call it as well, which also keeps it linked in.
void InstallAccessibleFactory();

// Keeps the program reachable by a screen reader started after it. Qt's
// bridge to the accessibility bus looks at the session's accessibility status
// (org.a11y.Status) once, at start-up, and never again: with the status off
// then, a screen reader started later would find nothing. So the bridge is
// kept on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON): it joins the bus as soon as the
// bus runs, and sends no event that nobody has asked for. A user's own
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON is left as it is, and NO_AT_BRIDGE (other
// than "0") leaves Qt's own choice. Call before the application object is made.
void KeepReachableByScreenReaders();

// The caption of the nearest group box around widget, or an empty string: the
// accessible name of a control that has no caption of its own.
QString GroupBoxCaption(const QWidget *widget);

// The accessible name of a control: the one set on it, or else the caption of
// its group box.
QString AccessibleName(const QWidget *widget);
// Whether anyone takes the events sent with Notify: assistive technology, or
// a test's observer. A control checks it before it builds an event.
bool AccessibleListening();
// Hands event to assistive technology when it listens. In builds with the test
// seams, every event also goes to the observer a test has set. UI thread only.
void Notify(QAccessibleEvent *event);
#ifdef THREADS_TEST_SEAMS
void SetAccessibleObserver(std::function<void(QAccessibleEvent *)> observer);
#endif

} // namespace platform_detail
