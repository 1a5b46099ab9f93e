#pragma once

class TApplication;

// What the program tells the application object about itself before
// Initialize: its title "Threads" (the windows' class for the window manager
// and the taskbar, which the menu entry names as StartupWMClass, the name a
// screen reader gives the program, the caption of the error display) and its
// icon, a picture of the program's own in resources/. UI thread only.
void ApplyProjectSettings(TApplication &application);
