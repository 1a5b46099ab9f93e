#pragma once

class QString;
class QWidget;

namespace platform_detail {

// Installs, once, the factory that gives the layer's own painted controls
// (up-down arrows, progress bar) their accessible interfaces and shows forms
// as windows. It runs at program start; the up-down and progress bar
// constructors call it as well, which also keeps it linked in.
void InstallAccessibleFactory();

// The caption of the nearest group box around widget, or an empty string: the
// accessible name of a control that has no caption of its own.
QString GroupBoxCaption(const QWidget *widget);

// The accessible name of a control: the one set on it, or else the caption of
// its group box.
QString AccessibleName(const QWidget *widget);

} // namespace platform_detail
