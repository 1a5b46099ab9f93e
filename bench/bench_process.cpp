// Watches a real process on the X display from outside, as a user meets it,
// with the process's own accounting from /proc. The program is not told it is
// measured: it gets no option, no variable, nothing but the activation of its
// control window (as a taskbar asks for it), key presses (XTest) and the
// window manager's close request. It is driven by the keys it offers: "+"
// (keypad) steps N, PageUp steps T, Enter starts.
//
// A run whose settings did not take is rejected: its producer (the first
// worker to start, or the first named in --workers) pauses T after each of
// its N elements and ends after the last, so it lives N × T and the time its
// lines take; a lost press takes a whole T from that, and the benchmark
// fails, saying so.
//
//   startup_ms          spawn → first Expose of the window titled "Threads"
//   peak_rss_mib        VmHWM after a run of N elements at T = 100
//   cpu_percent_of_run  CPU time of the process ÷ wall time over that run
//   close_latency_ms    WM_DELETE_WINDOW to the control window while a run
//                       pauses at T = 10000 → the process has exited
//   startup_all_ms      spawn → first Expose of the last of the four windows
//                       ("Threads", "Thread A", "Thread B", "Thread C"); with
//                       --windows=4 only
//   run_cpu_ms          the CPU time of that run, in ticks of /proc/PID/stat
//   run_cpu_exact_ms    the same from every thread's exact run time
//
//   bench_process --exe=PATH [--n=100] [--bare] [--windows=1|4]
//                 [--workers=NAME,…] [--shot=FILE]
// --bare: the program is a bare window (no run); measures start-up, memory
// after a second of idling, and close latency.
// --workers: the names of the worker threads, where they do not bear the
// process's own name (QThread names its threads after their objects).
// Prints one JSON object. DISPLAY must name a display with a window manager.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

pid_t child = 0;

[[noreturn]] void Fail(const std::string &why)
{
    std::fprintf(stderr, "bench_process: %s\n", why.c_str());
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    std::exit(1);
}

double Millis(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

int IgnoreXErrors(Display *, XErrorEvent *)
{
    return 0; // a window may be gone before we look at it
}

std::string WindowName(Display *display, Window window)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    std::string name;
    if (XGetWindowProperty(display, window, netName, 0, 256, False, utf8, &type, &format, &count,
                           &after, &data)
                == Success
        && data) {
        name.assign(reinterpret_cast<char *>(data), count);
        XFree(data);
    }
    if (name.empty()) {
        char *plain = nullptr;
        if (XFetchName(display, window, &plain) && plain) {
            name = plain;
            XFree(plain);
        }
    }
    return name;
}

std::string ReadLine(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Threads of the process besides its main thread that bear the process's
// own name: the workers. Qt names the threads it starts (its event reader,
// its pool of painting threads), so they do not count.
std::vector<std::string> workerNames;

int WorkerCount(pid_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    const std::string own = ReadLine(proc + "/comm");
    const auto isWorker = [&](const std::string &name) {
        if (workerNames.empty())
            return name == own;
        return std::find(workerNames.begin(), workerNames.end(), name) != workerNames.end();
    };
    int count = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(proc + "/task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (it->path().filename() != std::to_string(pid)
            && isWorker(ReadLine(it->path().string() + "/comm")))
            ++count;
    }
    return count;
}

// User + system CPU time of the whole process, ended threads included, in ms.
double CpuMillis(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        Fail("cannot read /proc/PID/stat");
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The CPU time each thread of the process has run so far, in ns, by thread id
// (/proc/PID/task/TID/schedstat: exact, where /proc/PID/stat counts ticks of
// 10 ms).
std::map<std::string, double> ThreadRuntimes(pid_t pid)
{
    std::map<std::string, double> runtimes;
    const std::string proc = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(proc, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::ifstream in(it->path().string() + "/schedstat");
        double ns = 0;
        if (in >> ns)
            runtimes[it->path().filename().string()] = ns;
    }
    return runtimes;
}

// Follows the CPU time of every thread of a process through a stretch of
// time, the threads that end in it included: each is read at every Sample,
// and a thread that ends loses only what it ran after its last reading
// (a worker's last steps, some microseconds).
class CpuFollower
{
public:
    explicit CpuFollower(pid_t pid) : m_pid(pid), m_start(ThreadRuntimes(pid)) { }
    void Sample()
    {
        for (const auto &[tid, ns] : ThreadRuntimes(m_pid))
            m_last[tid] = std::max(m_last[tid], ns);
    }
    double Millis() const
    {
        double ns = 0;
        for (const auto &[tid, last] : m_last) {
            const auto start = m_start.find(tid);
            ns += last - (start == m_start.end() ? 0 : start->second);
        }
        return ns / 1e6;
    }

private:
    pid_t m_pid;
    std::map<std::string, double> m_start;
    std::map<std::string, double> m_last;
};

double PeakRssMib(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    Fail("no VmHWM in /proc/PID/status");
}

class Session
{
public:
    Session()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            Fail("cannot open the X display");
        XSetErrorHandler(IgnoreXErrors);
        int event, error, major, minor;
        if (!XTestQueryExtension(m_display, &event, &error, &major, &minor))
            Fail("the X server has no XTest extension");
        m_root = DefaultRootWindow(m_display);
        XSelectInput(m_display, m_root, SubstructureNotifyMask);
        XSync(m_display, False);
    }
    ~Session() { XCloseDisplay(m_display); }

    // Waits for the first Expose of a top-level window titled title.
    Window WaitExposed(const std::string &title, Clock::time_point deadline)
    {
        Clock::time_point at;
        return WaitAllExposed({title}, deadline, at);
    }

    // Waits until a top-level window of each title has had an Expose; the
    // window of the first title, exposed at firstAt.
    Window WaitAllExposed(std::vector<std::string> titles, Clock::time_point deadline,
                          Clock::time_point &firstAt)
    {
        const int fd = ConnectionNumber(m_display);
        Window first = 0;
        const std::string firstTitle = titles.front();
        while (Clock::now() < deadline) {
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == CreateNotify && event.xcreatewindow.parent == m_root) {
                    XSelectInput(m_display, event.xcreatewindow.window, ExposureMask);
                    XFlush(m_display);
                } else if (event.type == Expose) {
                    const std::string name = WindowName(m_display, event.xexpose.window);
                    const auto it = std::find(titles.begin(), titles.end(), name);
                    if (it == titles.end())
                        continue;
                    if (name == firstTitle) {
                        first = event.xexpose.window;
                        firstAt = Clock::now();
                    }
                    titles.erase(it);
                    if (titles.empty())
                        return first;
                }
            }
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 5);
        }
        Fail("no window \"" + titles.front() + "\" was exposed in time");
    }

    // Asks the window manager to activate window, as a taskbar does, and
    // waits until it is the active window.
    void Activate(Window window)
    {
        const Atom active = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = active;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // from a pager or taskbar: the user's own choice
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XFlush(m_display);
        const auto deadline = Clock::now() + 3s;
        while (ActiveWindow() != window) {
            if (Clock::now() > deadline)
                Fail("the window manager did not activate the control window");
            std::this_thread::sleep_for(5ms);
        }
        // The program hears of its activation (FocusIn) after the manager
        // has marked it: a moment for it before the keys come.
        std::this_thread::sleep_for(100ms);
        if (ActiveWindow() != window)
            Fail("the control window did not stay active");
    }

    // Presses and releases the key of keysym, count times, to the window
    // that has the keyboard focus.
    void Press(KeySym keysym, int count = 1)
    {
        const KeyCode code = XKeysymToKeycode(m_display, keysym);
        if (code == 0)
            Fail("the keyboard map has no key for a keysym the benchmark presses");
        for (int i = 0; i < count; ++i) {
            XTestFakeKeyEvent(m_display, code, True, CurrentTime);
            XTestFakeKeyEvent(m_display, code, False, CurrentTime);
            XSync(m_display, False);
        }
    }

    // What the window manager sends when the user closes the window.
    void RequestClose(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0]
                = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XFlush(m_display);
    }

private:
    Window ActiveWindow()
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        Window window = 0;
        const Atom active = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        if (XGetWindowProperty(m_display, m_root, active, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &after, &data)
                    == Success
            && data) {
            if (count == 1)
                window = *reinterpret_cast<Window *>(data);
            XFree(data);
        }
        return window;
    }

    Display *m_display;
    Window m_root;
};

pid_t Spawn(const std::string &exe)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char *argv[] = {const_cast<char *>(exe.c_str()), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ) != 0)
        Fail("cannot start " + exe);
    child = pid;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

template<class Pred>
bool WaitUntil(Pred pred, Clock::duration limit)
{
    const auto deadline = Clock::now() + limit;
    while (!pred()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The ids of the process's workers now (see WorkerCount), in order of
// their ids, which the kernel hands out rising: the first is the oldest.
std::vector<long> WorkerIds(pid_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    const std::string own = ReadLine(proc + "/comm");
    std::vector<long> ids;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(proc + "/task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (it->path().filename() == std::to_string(pid))
            continue;
        const std::string name = ReadLine(it->path().string() + "/comm");
        const bool worker = workerNames.empty() ? name == own : name == workerNames.front();
        if (worker)
            ids.push_back(std::stol(it->path().filename().string()));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

int main(int argc, char *argv[])
{
    std::string exe, shot;
    int n = 100;
    bool bare = false;
    int windows = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--exe=", 6) == 0)
            exe = argv[i] + 6;
        else if (std::strncmp(argv[i], "--n=", 4) == 0)
            n = std::atoi(argv[i] + 4);
        else if (std::strncmp(argv[i], "--shot=", 7) == 0)
            shot = argv[i] + 7;
        else if (std::strcmp(argv[i], "--bare") == 0)
            bare = true;
        else if (std::strncmp(argv[i], "--windows=", 10) == 0)
            windows = std::atoi(argv[i] + 10);
        else if (std::strncmp(argv[i], "--workers=", 10) == 0) {
            std::istringstream names(argv[i] + 10);
            std::string name;
            while (std::getline(names, name, ','))
                workerNames.push_back(name);
        }
    }
    if (exe.empty() || n < 1 || n > 100 || (windows != 1 && windows != 4))
        Fail("usage: bench_process --exe=PATH [--n=1..100] [--bare] [--windows=1|4] "
             "[--workers=NAME,…] [--shot=FILE]");

    Session session;
    const Clock::time_point spawned = Clock::now();
    const pid_t pid = Spawn(exe);
    std::vector<std::string> titles = {"Threads"};
    if (windows == 4)
        titles.insert(titles.end(), {"Thread A", "Thread B", "Thread C"});
    Clock::time_point controlExposed;
    const Window window = session.WaitAllExposed(titles, spawned + 10s, controlExposed);
    const double startupAll = Millis(Clock::now() - spawned);
    const double startup = Millis(controlExposed - spawned);

    // Past the fade-in, and settled.
    std::this_thread::sleep_for(bare ? 1000ms : 600ms);
    double rss = 0, cpu = 0, wall = 0, runCpu = 0, runCpuExact = 0, producerMs = 0;
    if (!bare) {
        // N from its default of 10, T at its default of 100.
        constexpr int t = 100;
        session.Activate(window);
        session.Press(XK_KP_Add, n - 10);
        std::this_thread::sleep_for(300ms);

        const double cpuStart = CpuMillis(pid);
        CpuFollower follower(pid);
        const Clock::time_point start = Clock::now();
        session.Press(XK_Return);
        long producer = 0;
        size_t workers = 0;
        if (!WaitUntil(
                    [&] {
                        follower.Sample();
                        const std::vector<long> ids = WorkerIds(pid);
                        if (!ids.empty())
                            producer = ids.front();
                        return producer != 0;
                    },
                    5s))
            Fail("Start made no workers");
        Clock::time_point producerEnd{};
        if (!WaitUntil(
                    [&] {
                        follower.Sample();
                        const std::vector<long> ids = WorkerIds(pid);
                        if (producerEnd == Clock::time_point{}
                            && std::find(ids.begin(), ids.end(), producer) == ids.end())
                            producerEnd = Clock::now();
                        const int count = WorkerCount(pid);
                        workers = std::max(workers, size_t(count));
                        return count == 0;
                    },
                    n * 100ms + 10s))
            Fail("the run did not end");
        wall = Millis(Clock::now() - start);
        follower.Sample();
        runCpu = CpuMillis(pid) - cpuStart;
        runCpuExact = follower.Millis();
        cpu = 100.0 * runCpu / wall;
        producerMs = Millis(producerEnd - start);
        // A lost "+" takes a whole T from the producer's life, a T off by a
        // step adds N × 100 ms. Its pauses never end early (a twentieth of T
        // is left for the clocks), and its lines take their time: up to half
        // a T and 1 ms per element more.
        if (producerMs < (n - 0.05) * t || producerMs > (n + 0.5) * t + n * 1.0) {
            char why[200];
            std::snprintf(why, sizeof why,
                          "the producer ran %.0f ms where N = %d at T = %d take %d ms: "
                          "a setting did not take, the run is rejected",
                          producerMs, n, t, n * t);
            Fail(why);
        }

        // A run at T = 10000, to close the program in its first pause.
        session.Activate(window);
        session.Press(XK_Prior, 99);
        std::this_thread::sleep_for(300ms);
        session.Press(XK_Return);
        if (!WaitUntil([&] { return WorkerCount(pid) == int(workers); }, 5s))
            Fail("Start made no workers");
        std::this_thread::sleep_for(500ms);
    }
    rss = PeakRssMib(pid);
    if (!shot.empty() && std::system(("import -window root " + shot).c_str()) != 0)
        std::fprintf(stderr, "bench_process: no screenshot taken into %s\n", shot.c_str());

    const Clock::time_point closing = Clock::now();
    session.RequestClose(window);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        Fail("waitpid failed");
    const double close = Millis(Clock::now() - closing);
    child = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail("the program did not exit with code 0");

    std::printf("{\"startup_ms\": %.3f, \"peak_rss_mib\": %.3f, \"close_latency_ms\": %.3f",
                startup, rss, close);
    if (windows == 4)
        std::printf(", \"startup_all_ms\": %.3f", startupAll);
    if (!bare)
        std::printf(", \"cpu_percent_of_run\": %.4f, \"run_wall_ms\": %.1f, \"run_cpu_ms\": %.1f, "
                    "\"run_cpu_exact_ms\": %.3f, \"producer_ms\": %.1f",
                    cpu, wall, runCpu, runCpuExact, producerMs);
    std::printf("}\n");
    return 0;
}
