#pragma once

#include "AccessibleEvents.h"

class QString;
class QWidget;

namespace platform_detail {

// Installs, once, the factory that gives the layer's own painted controls
// (up-down arrows, progress bar, list) their accessible interfaces and shows
// forms as windows, and makes the announcers speak what the controls announce
// (SetAnnouncementHandler). It runs at program start, before main: the layer's
// accessibility part is linked into every program as object files, never
// dropped from an archive.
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

// The accessible name of a control: the one set on it, or else the caption of
// its group box.
QString AccessibleName(const QWidget *widget);

} // namespace platform_detail
