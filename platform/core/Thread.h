#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <utility>

enum class TThreadPriority { tpNormal, tpLower };

class TThread;

namespace platform_detail {
struct ThreadState;
}

// A weak handle to a worker. It stays valid after the worker has ended and freed
// itself; every operation on an ended (or null) handle does nothing harmful.
// Any thread may use a handle.
class TThreadRef
{
public:
    TThreadRef() = default;

    bool IsNull() const { return !m_state; }
    // Raises the worker's stop request and cuts short a pause in progress.
    void Terminate() const;
    // True once the body has ended (or was skipped); true for a null handle.
    bool Finished() const;
    // Runs the worker one step below normal (the next nice level) or at normal.
    void SetPriority(TThreadPriority priority) const;
#ifdef THREADS_TEST_SEAMS
    // The priority last set. Test builds only.
    TThreadPriority Priority() const;
#endif
    // The exception that escaped the body, if any; valid once Finished().
    std::exception_ptr FatalException() const;

    // Blocks until the worker has ended. On the UI thread the queued
    // synchronized calls of every worker keep being served while it waits.
    void WaitFor() const
    {
        WaitFor({*this});
    }
    static void WaitFor(std::initializer_list<TThreadRef> workers);

private:
    friend class TThread;
    explicit TThreadRef(std::shared_ptr<platform_detail::ThreadState> state)
        : m_state(std::move(state))
    { }
    std::shared_ptr<platform_detail::ThreadState> m_state;
};

// A worker thread whose body is Execute(). Create one with TThread::Create<T>():
// the thread starts running at once, but only after T is fully constructed.
//
// A worker that sets FreeOnTerminate deletes itself on its own thread when the
// body ends; only its TThreadRef may be kept after that. A worker without it is
// owned by whoever created it, who must stop it and wait for it (Terminate,
// then WaitFor) before deleting it: the derived part is destroyed before
// ~TThread runs, so the body must not be running by then.
class TThread
{
public:
    virtual ~TThread();
    TThread(const TThread &) = delete;
    TThread &operator=(const TThread &) = delete;

    // Builds a T and starts its thread. Throws EThread("Thread creation error: …")
    // when the system refuses the thread, or once the application's close has
    // begun; no T is left behind then.
    template<class T, class... Args>
    static TThreadRef Create(Args &&...args)
    {
        T *worker = new T(std::forward<Args>(args)...);
        return worker->Start();
    }

    TThreadRef Handle() const { return TThreadRef(m_state); }
    void Terminate() { Handle().Terminate(); }
    bool Terminated() const;

    // Wakes every worker waiting in WaitUntil to look at its condition again.
    // Call it after changing something a worker may wait for. Any thread.
    static void WakeWaiters();

    // Read on the worker's own thread when the body ends.
    bool FreeOnTerminate = false;

protected:
    TThread();

    // The body; runs on the worker thread. An exception escaping it ends the
    // worker quietly (kept as FatalException).
    virtual void Execute() = 0;

    // Runs method on the UI thread and blocks until it has run. Calls are run
    // in the order they were queued, across all workers. An exception thrown by
    // method is rethrown here. On the UI thread itself, method runs directly.
    void Synchronize(const std::function<void()> &method);
    template<class D>
    void Synchronize(void (D::*method)())
    {
        D *self = static_cast<D *>(this);
        Synchronize(std::function<void()>([self, method] { (self->*method)(); }));
    }

    // Sleeps ms milliseconds, or less if a stop request comes meanwhile.
    void Pause(uint32_t ms);

    // Blocks until ready() holds or a stop request comes; returns ready().
    // ready() is looked at again, under the waiters' mutex, whenever a thread
    // calls WakeWaiters, a worker ends or a stop request is made; never on a
    // timer. ready() must not block.
    bool WaitUntil(const std::function<bool()> &ready);

private:
    TThreadRef Start();
    static void Run(TThread *self, std::shared_ptr<platform_detail::ThreadState> state);

    std::shared_ptr<platform_detail::ThreadState> m_state;
};

#ifdef THREADS_TEST_SEAMS
namespace platform_testing {
// Makes the k-th thread creation from now (1 = the next one) fail as if the
// system had refused the thread; 0 disarms. Test builds only.
void FailThreadCreation(int k);
// Makes the k-th Synchronize from now (1 = the next one) throw in its worker as
// if the synchronized method had thrown, without running it; 0 disarms.
void FailSynchronize(int k);
// The worker objects alive now: made and not yet deleted, whether or not
// their thread runs. Test builds only.
int LiveWorkerObjects();
// Runs hook on each worker's own thread whenever it comes back from a pause,
// before it looks at its stop request; an empty hook removes it. A hook that
// sleeps makes that worker slow to end. Test builds only.
void OnPauseEnd(std::function<void(const TThread &)> hook);
} // namespace platform_testing
#endif
