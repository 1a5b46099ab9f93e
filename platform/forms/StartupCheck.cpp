#include "StartupCheck.h"

#include <QFontDatabase>
#include <QStringList>
#include <QtGlobal>

#include <sys/resource.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform_detail {

namespace {

// Free descriptors the program needs at start-up and while it runs: the X
// connection, the session and accessibility buses, the event loops' wake-ups
// of the UI thread and of Qt's own threads (about ten are open once the
// windows show), and room for the plugins and files Qt opens one at a time.
constexpr int neededDescriptors = 16;

// Counts free descriptors below limit, up to enough; each free one is a
// number no descriptor has.
int FreeDescriptors(rlim_t limit, int enough)
{
    int free = 0;
    for (rlim_t fd = 0; fd < limit && free < enough; ++fd) {
        if (fcntl(static_cast<int>(fd), F_GETFD) == -1 && errno == EBADF)
            ++free;
    }
    return free;
}

QtMessageHandler s_previousHandler = nullptr;
bool s_watching = false;
char s_programName[64] = "threads";

void WatchMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const QLatin1String refused("QThread::start: Thread creation error");
    if (s_watching && (type == QtWarningMsg || type == QtCriticalMsg)
        && message.startsWith(refused)) {
        // Qt goes on without the thread, and whoever waits for it waits for
        // ever: the session bus's thread, which start-up needs.
        const QString reason = message.mid(refused.size()).trimmed();
        const QByteArray line = QByteArrayLiteral("cannot start: the system refused a thread ")
                + reason.toLocal8Bit()
                + QByteArrayLiteral("; the user may be at the limit of processes (ulimit -u)");
        StartupCheck::WriteLine(s_programName, line.constData());
        std::_Exit(EXIT_FAILURE);
    }
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

} // namespace

QString StartupCheck::DescriptorProblem()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return QString();
    const int free = FreeDescriptors(limit.rlim_cur, neededDescriptors);
    if (free >= neededDescriptors)
        return QString();
    // The soft limit is raised by what is short, as far as the hard limit
    // lets it.
    const rlim_t wanted = limit.rlim_cur + rlim_t(neededDescriptors - free);
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= wanted) {
        rlimit raised = limit;
        raised.rlim_cur = wanted;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            return QString();
    }
    return QStringLiteral("too few file descriptors: %1 free of a limit of %2, the program needs "
                          "%3 (raise the limit with ulimit -n)")
            .arg(free)
            .arg(qulonglong(limit.rlim_cur))
            .arg(neededDescriptors);
}

QString StartupCheck::FontProblem(QString &warning)
{
    warning.clear();
    // Qt lists its generic families even where fontconfig finds no font;
    // they are drawn as boxes then.
    const QStringList generic{QStringLiteral("Monospace"), QStringLiteral("Sans Serif"),
                              QStringLiteral("Serif")};
    const QStringList families = QFontDatabase::families();
    const bool installed
            = std::any_of(families.begin(), families.end(),
                          [&](const QString &family) { return !generic.contains(family); });
    if (!installed)
        return QStringLiteral("no font is installed (fontconfig finds none): install one with "
                              "Cyrillic letters, such as Liberation Sans (Debian "
                              "fonts-liberation2)");
    if (QFontDatabase::families(QFontDatabase::Cyrillic).isEmpty())
        warning = QStringLiteral("no installed font has Cyrillic letters, so the Russian texts "
                                 "show as boxes: install one, such as Liberation Sans (Debian "
                                 "fonts-liberation2)");
    return QString();
}

void StartupCheck::WatchThreadCreation(const QByteArray &programName)
{
    qstrncpy(s_programName, programName.constData(), sizeof s_programName);
    s_watching = true;
    s_previousHandler = qInstallMessageHandler(WatchMessages);
}

void StartupCheck::EndThreadWatch()
{
    if (!s_watching)
        return;
    s_watching = false;
    qInstallMessageHandler(s_previousHandler);
}

void StartupCheck::WriteLine(const char *name, const char *line)
{
    // Put together on the stack and written at once, so that the line stays
    // whole beside other output. Copied by hand: the sanitizer builds leave
    // the C library's checked copies unchecked, which the package check
    // reports.
    char buffer[1024];
    size_t used = 0;
    const auto append = [&](const char *text) {
        for (; *text && used + 2 < sizeof buffer; ++text)
            buffer[used++] = *text;
    };
    append(name);
    append(": ");
    append(line);
    buffer[used++] = '\n';
    buffer[used] = '\0';
    std::fputs(buffer, stderr);
    std::fflush(stderr);
}

} // namespace platform_detail
