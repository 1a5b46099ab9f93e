#pragma once

#include <QByteArray>
#include <QString>

namespace platform_detail {

// What the program needs of the system before it can show anything, checked
// at start-up where a shortage would otherwise end in a hang or in Qt's
// misleading advice. Each check returns the one line that tells the user what
// is missing, or an empty string where nothing is. UI thread, at start-up.
class StartupCheck
{
public:
    // Before the Qt application is made: enough free file descriptors for the
    // display connection, the buses and the plugins Qt opens. Raises the soft
    // limit towards the hard one where that gives enough.
    static QString DescriptorProblem();

    // Once the Qt application is made: an installed font at all. Where fonts
    // are there but none has Cyrillic letters, warning is set to the line
    // that says so (the program still runs, its Russian texts as boxes).
    static QString FontProblem(QString &warning);

    // From before the Qt application is made until EndThreadWatch: a thread
    // that Qt cannot start (the session bus's, which start-up then waits for
    // for ever) ends the program at once with one line on stderr, exit code 1.
    static void WatchThreadCreation(const QByteArray &programName);
    static void EndThreadWatch();

    // Writes "name: line" on stderr as one write; needs no allocation.
    static void WriteLine(const char *name, const char *line);
};

} // namespace platform_detail
