#include "SyncHub.h"

#include "Exception.h"
#include "ThreadState.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace platform_detail {

namespace {

// Tells the core that this is a spin-wait loop.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Lives on the UI thread; every event posted to it drains the queue there.
// The event carries nothing the layer reads: the calls cross through the
// hub's mutex, and Qt's own hand-off of the event touches only Qt's memory.
class UiWaker : public QObject
{
protected:
    void customEvent(QEvent *) override { SyncHub::Instance().Drain(); }
};

QObject *Waker()
{
    static QObject *const waker = [] {
        auto *w = new UiWaker;
        w->moveToThread(QCoreApplication::instance()->thread());
        return w;
    }();
    return waker;
}

std::exception_ptr Refusal()
{
    return std::make_exception_ptr(
            Exception(QStringLiteral("The application is closing: the call was not run")));
}

} // namespace

SyncHub &SyncHub::Instance()
{
    // Deliberately never freed: exit handlers destroy function-local statics
    // while detached workers may still call in.
    static SyncHub *const hub = new SyncHub;
    return *hub;
}

bool SyncHub::IsUiThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void SyncHub::Call(const std::function<void()> &fn)
{
    if (m_refusing.load())
        std::rethrow_exception(Refusal());
    if (IsUiThread()) {
        fn();
        return;
    }
    if (!QCoreApplication::instance())
        throw std::logic_error("Synchronize needs a running application");

    Request request;
    request.fn = &fn;
    std::unique_lock lock(m_mutex);
    // Checked again under the mutex: a refusal that came meanwhile (RefuseAll
    // has answered the queue already) must not leave this call waiting.
    if (m_refusing.load()) {
        lock.unlock();
        std::rethrow_exception(Refusal());
    }
    m_queue.push_back(&request);
    const bool wake = !m_wakePosted;
    m_wakePosted = true;
    if (m_uiWaiting)
        m_changed.notify_all(); // a UI thread inside WaitEnded serves it at once
    lock.unlock();
    if (wake)
        WakeUi();
    // To a UI thread that is awake a round trip takes some microseconds:
    // watching for the end a little while spares the worker being put to
    // sleep and woken again, which costs as much as the round trip itself.
    // A UI thread asleep takes longer than the watch to wake; once watches
    // keep missing, a worker watches only at every 2nd, 4th, … 64th call,
    // to find out when they pay again. The hand-off still ends under m_mutex.
    const unsigned misses = m_watchMisses.load(std::memory_order_relaxed);
    bool watch = misses < 2;
    if (!watch) {
        const unsigned every = 1u << std::min(misses - 1, 6u);
        watch = m_unwatched.fetch_add(1, std::memory_order_relaxed) + 1 >= every;
    }
    if (watch) {
        m_unwatched.store(0, std::memory_order_relaxed);
        const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        bool seen = true;
        for (int i = 1; !request.done.load(std::memory_order_acquire); ++i) {
            if (i % 64 == 0 && std::chrono::steady_clock::now() > spinUntil) {
                seen = false;
                break;
            }
            CpuRelax();
        }
        if (seen)
            m_watchMisses.store(0, std::memory_order_relaxed);
        else if (misses < 64)
            m_watchMisses.store(misses + 1, std::memory_order_relaxed);
    }
    lock.lock();
    m_changed.wait(lock, [&] { return request.done.load(std::memory_order_relaxed); });
    if (request.error)
        std::rethrow_exception(request.error);
}

void SyncHub::WakeUi()
{
#ifdef THREADS_TEST_SEAMS
    ++m_wakeUpsPosted;
#endif
    QCoreApplication::postEvent(Waker(), new QEvent(QEvent::User));
}

void SyncHub::Drain()
{
    std::unique_lock lock(m_mutex);
    // A call queued while this drain runs is served by it: the wake-up stays
    // marked as posted until the queue is found empty, under the mutex, so
    // such a call posts none (each post writes to the event loop's wake-up
    // descriptor, and runs one more empty drain).
    DrainLocked(lock);
    m_wakePosted = false;
}

void SyncHub::DrainLocked(std::unique_lock<std::mutex> &lock)
{
    while (!m_queue.empty()) {
        Request *request = m_queue.front();
        m_queue.pop_front();
        std::exception_ptr error;
        if (m_refusing.load()) {
            error = Refusal();
        } else {
            lock.unlock();
            try {
                (*request->fn)();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
        }
        // The request lives on the worker's stack: once done is set it may go.
        request->error = error;
        request->done.store(true, std::memory_order_release);
        // Woken after the unlock, the worker finds the mutex free.
        lock.unlock();
        m_changed.notify_all();
        lock.lock();
    }
}

void SyncHub::SetRefusing(bool refusing)
{
    std::lock_guard lock(m_mutex);
    m_refusing = refusing;
}

void SyncHub::RefuseAll()
{
    std::unique_lock lock(m_mutex);
    m_refusing = true;
    // DrainLocked runs nothing while refusing: it only answers.
    DrainLocked(lock);
}

#ifdef THREADS_TEST_SEAMS
size_t SyncHub::Pending()
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}
#endif

void SyncHub::MarkEnded(ThreadState &state)
{
    std::lock_guard lock(m_mutex);
    state.ended = true;
    m_changed.notify_all();
}

bool SyncHub::Ended(const ThreadState &state)
{
    std::lock_guard lock(m_mutex);
    return state.ended;
}

void SyncHub::WaitEnded(const std::vector<std::shared_ptr<ThreadState>> &states)
{
    std::unique_lock lock(m_mutex);
    WaitEndedLocked(lock, states, nullptr);
}

bool SyncHub::WaitEndedUntil(const std::vector<std::shared_ptr<ThreadState>> &states,
                             std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    return WaitEndedLocked(lock, states, &deadline);
}

// Needs m_mutex. Waits without a bound where deadline is null.
bool SyncHub::WaitEndedLocked(std::unique_lock<std::mutex> &lock,
                              const std::vector<std::shared_ptr<ThreadState>> &states,
                              const std::chrono::steady_clock::time_point *deadline)
{
    const bool ui = IsUiThread();
    for (;;) {
        bool all = true;
        for (const auto &state : states)
            all = all && (!state || state->ended);
        if (all)
            return true;
        if (deadline && std::chrono::steady_clock::now() >= *deadline)
            return false;
        if (ui && !m_queue.empty()) {
            DrainLocked(lock);
        } else {
            if (ui)
                m_uiWaiting = true;
            if (deadline)
                m_changed.wait_until(lock, *deadline);
            else
                m_changed.wait(lock);
            if (ui)
                m_uiWaiting = false;
        }
    }
}

} // namespace platform_detail
