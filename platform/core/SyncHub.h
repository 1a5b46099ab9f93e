#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform_detail {

struct ThreadState;

// The hand-off between workers and the UI thread. Every queued call and every
// end of a worker goes through m_mutex and m_changed; Qt is used only to wake
// the UI thread, which then drains the queue.
class SyncHub
{
public:
    // The one hub. It is made on first use and never destroyed: a worker may
    // still reach it while the process exits (an exit() from any thread, such
    // as Qt's on a lost window-system connection).
    static SyncHub &Instance();

    // True on the thread that runs the application's event loop.
    static bool IsUiThread();

    // Worker side: queue fn, wake the UI thread, block until fn has run there.
    // Rethrows what fn threw. The worker watches for the end a moment before
    // it sleeps, as long as such watches see the end in time; while they do
    // not (a UI thread that sleeps takes longer to wake than the watch
    // lasts), it watches again only now and then, at ever longer intervals.
    void Call(const std::function<void()> &fn);

    // Worker side: the worker's body has ended.
    void MarkEnded(ThreadState &state);
    bool Ended(const ThreadState &state);

    // Blocks until every worker in states has ended. On the UI thread it keeps
    // running queued calls meanwhile.
    void WaitEnded(const std::vector<std::shared_ptr<ThreadState>> &states);
    // As WaitEnded, but only until deadline; true where every worker has
    // ended by then.
    bool WaitEndedUntil(const std::vector<std::shared_ptr<ThreadState>> &states,
                        std::chrono::steady_clock::time_point deadline);

    // UI thread: runs every queued call.
    void Drain();

#ifdef THREADS_TEST_SEAMS
    // The number of calls queued and not yet taken by the UI thread. Test
    // builds only.
    size_t Pending();
    // The number of wake-ups of the UI thread posted so far. Test builds only.
    size_t WakeUpsPosted() const
    {
        return m_wakeUpsPosted.load();
    }
#endif

    // While refusing (from the start of the application's close), a call
    // queued or made is not run: the worker's Call throws instead, which
    // ends that worker. Workers do not start either. UI thread sets it.
    void SetRefusing(bool refusing);
    bool Refusing() const
    {
        return m_refusing.load();
    }

    // The process is exiting: refuses from now on and answers every queued
    // call with the refusal, so that no worker waits for a UI thread that
    // will serve no more. Runs no queued call. Any thread.
    void RefuseAll();

private:
    struct Request
    {
        const std::function<void()> *fn = nullptr;
        // Written under m_mutex; the worker may also watch it without the
        // mutex while it spins, before it waits on m_changed.
        std::atomic<bool> done{false};
        std::exception_ptr error;
    };

    void DrainLocked(std::unique_lock<std::mutex> &lock);
    bool WaitEndedLocked(std::unique_lock<std::mutex> &lock,
                         const std::vector<std::shared_ptr<ThreadState>> &states,
                         const std::chrono::steady_clock::time_point *deadline);
    void WakeUi();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Request *> m_queue;
    // A wake-up of the UI thread is posted and its drain has not yet found
    // the queue empty: a call queued meanwhile needs no other.
    bool m_wakePosted = false;
    bool m_uiWaiting = false; // the UI thread waits in WaitEnded
    std::atomic<bool> m_refusing{false}; // written under m_mutex
    // Watches that ended before the call did, one after the other, and the
    // calls made since the last watch. Any worker reads and writes them
    // without the mutex: they choose only whether a worker spins.
    std::atomic<unsigned> m_watchMisses{0};
    std::atomic<unsigned> m_unwatched{0};
#ifdef THREADS_TEST_SEAMS
    std::atomic<size_t> m_wakeUpsPosted{0};
#endif
};

} // namespace platform_detail
