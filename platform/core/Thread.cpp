#include "Thread.h"

#include "Exception.h"
#include "SyncHub.h"
#include "ThreadState.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

using platform_detail::SyncHub;
using platform_detail::ThreadState;

namespace {

thread_local TThread *currentWorker = nullptr;

#ifdef THREADS_TEST_SEAMS
std::atomic<int> failCountdown{0};
std::atomic<int> failSyncCountdown{0};
std::atomic<int> liveObjects{0};

struct PauseEndHook
{
    std::mutex mutex;
    std::shared_ptr<const std::function<void(const TThread &)>> hook;
};

PauseEndHook &PauseEnd()
{
    static PauseEndHook *const pauseEnd = new PauseEndHook;
    return *pauseEnd;
}

void MaybeHoldAfterPause(const TThread &worker)
{
    std::shared_ptr<const std::function<void(const TThread &)>> hook;
    {
        std::lock_guard lock(PauseEnd().mutex);
        hook = PauseEnd().hook;
    }
    if (hook)
        (*hook)(worker);
}

// Counts countdown down by one; true when this was its k-th call.
bool CountedDown(std::atomic<int> &countdown)
{
    int k = countdown.load();
    while (k > 0 && !countdown.compare_exchange_weak(k, k - 1)) { }
    return k == 1;
}

void MaybeFailCreation()
{
    if (CountedDown(failCountdown))
        throw std::system_error(EAGAIN, std::generic_category());
}

void MaybeFailSynchronize()
{
    if (CountedDown(failSyncCountdown))
        throw Exception(QStringLiteral("Synchronized method failed"));
}
#else
void MaybeFailCreation() { }
void MaybeFailSynchronize() { }
void MaybeHoldAfterPause(const TThread &) { }
#endif

// The workers whose bodies may still run, for the exit handler. Never freed,
// like the hub: a worker leaving its body may reach it during the exit.
struct LiveWorkers
{
    std::mutex mutex;
    std::vector<std::shared_ptr<ThreadState>> states;
};

LiveWorkers &Live()
{
    static LiveWorkers *const live = new LiveWorkers;
    return *live;
}

thread_local ThreadState *currentState = nullptr;

// How long the exit waits for the workers it has stopped; each one needs
// only to come back from a pause or a refused call.
constexpr auto exitBound = std::chrono::seconds(3);

// Runs from exit(), on whichever thread called it (Qt calls it on the UI
// thread when the window-system connection breaks), before the statics made
// until the first worker started are destroyed: stops every worker, refuses
// the calls they wait in or make, and waits for their bodies to end. A worker
// that does not end within the bound would run on into freed memory: the
// process then ends at once, without the rest of the exit.
void StopWorkersAtExit()
{
    SyncHub &hub = SyncHub::Instance();
    hub.RefuseAll();
    std::vector<std::shared_ptr<ThreadState>> states;
    {
        std::lock_guard lock(Live().mutex);
        for (const std::shared_ptr<ThreadState> &state : Live().states) {
            if (state.get() != currentState)
                states.push_back(state);
        }
    }
    for (const std::shared_ptr<ThreadState> &state : states) {
        {
            std::lock_guard lock(state->pauseMutex);
            state->stop = true;
        }
        state->wake.notify_all();
    }
    // Each worker's end wakes the wait (the hub's MarkEnded).
    if (!hub.WaitEndedUntil(states, std::chrono::steady_clock::now() + exitBound)) {
        std::fputs("threads: a worker thread did not stop; ending at once\n", stderr);
        std::fflush(nullptr);
        std::_Exit(EXIT_FAILURE);
    }
}

// Needs state.priorityMutex. Applies the wanted priority to a running worker.
void ApplyPriority(ThreadState &state)
{
    if (state.tid == 0)
        return;
    const int nice = state.priority == TThreadPriority::tpLower ? std::min(state.baseNice + 1, 19)
                                                                : state.baseNice;
    if (getpriority(PRIO_PROCESS, static_cast<id_t>(state.tid)) != nice)
        setpriority(PRIO_PROCESS, static_cast<id_t>(state.tid), nice);
}

// The worker's body has ended, or its thread was never made.
void Forget(const ThreadState &state)
{
    std::lock_guard lock(Live().mutex);
    std::erase_if(Live().states, [&](const auto &live) { return live.get() == &state; });
}

} // namespace

#ifdef THREADS_TEST_SEAMS
void platform_testing::FailThreadCreation(int k)
{
    failCountdown = k;
}

void platform_testing::FailSynchronize(int k)
{
    failSyncCountdown = k;
}

int platform_testing::LiveWorkerObjects()
{
    return liveObjects.load();
}

void platform_testing::OnPauseEnd(std::function<void(const TThread &)> hook)
{
    auto shared = hook
            ? std::make_shared<const std::function<void(const TThread &)>>(std::move(hook))
            : nullptr;
    std::lock_guard lock(PauseEnd().mutex);
    PauseEnd().hook = std::move(shared);
}
#endif

void TThreadRef::Terminate() const
{
    if (!m_state)
        return;
    {
        std::lock_guard lock(m_state->pauseMutex);
        m_state->stop = true;
    }
    m_state->wake.notify_all();
    TThread::WakeWaiters();
}

bool TThreadRef::Finished() const
{
    return !m_state || SyncHub::Instance().Ended(*m_state);
}

void TThreadRef::SetPriority(TThreadPriority priority) const
{
    if (!m_state)
        return;
    std::lock_guard lock(m_state->priorityMutex);
    m_state->priority = priority;
    if (!SyncHub::Instance().Ended(*m_state))
        ApplyPriority(*m_state);
}

#ifdef THREADS_TEST_SEAMS
TThreadPriority TThreadRef::Priority() const
{
    if (!m_state)
        return TThreadPriority::tpNormal;
    std::lock_guard lock(m_state->priorityMutex);
    return m_state->priority;
}
#endif

std::exception_ptr TThreadRef::FatalException() const
{
    if (!Finished())
        return nullptr;
    return m_state->fatal;
}

void TThreadRef::WaitFor(std::initializer_list<TThreadRef> workers)
{
    std::vector<std::shared_ptr<ThreadState>> states;
    for (const TThreadRef &worker : workers)
        states.push_back(worker.m_state);
    SyncHub::Instance().WaitEnded(states);
}

TThread::TThread() : m_state(std::make_shared<ThreadState>())
{
#ifdef THREADS_TEST_SEAMS
    ++liveObjects;
#endif
}

TThread::~TThread()
{
    // A worker deleted by its owner, which has already waited for its body
    // (see Thread.h): stopping and waiting here is only a last guard. A worker
    // that frees itself gets here on its own thread, after its body.
    if (m_state->started.load() && currentWorker != this) {
        Terminate();
        Handle().WaitFor();
    }
#ifdef THREADS_TEST_SEAMS
    --liveObjects;
#endif
}

bool TThread::Terminated() const
{
    return m_state->stop.load();
}

void TThread::Synchronize(const std::function<void()> &method)
{
    MaybeFailSynchronize();
    SyncHub::Instance().Call(method);
}

void TThread::Pause(uint32_t ms)
{
    std::unique_lock lock(m_state->pauseMutex);
    m_state->wake.wait_for(lock, std::chrono::milliseconds(ms),
                           [this] { return m_state->stop.load(); });
    lock.unlock();
    MaybeHoldAfterPause(*this);
}

namespace {

// The workers waiting in WaitUntil, woken together by WakeWaiters. Never
// destroyed: a worker may end after the process has begun its exit.
struct Waiters
{
    std::mutex mutex;
    std::condition_variable wake;
};

Waiters &AllWaiters()
{
    static Waiters *waiters = new Waiters;
    return *waiters;
}

} // namespace

void TThread::WakeWaiters()
{
    Waiters &waiters = AllWaiters();
    // Taken and let go, so that a waiter that has just found its condition
    // false is waiting by now and takes the notification.
    {
        std::lock_guard lock(waiters.mutex);
    }
    waiters.wake.notify_all();
}

bool TThread::WaitUntil(const std::function<bool()> &ready)
{
    Waiters &waiters = AllWaiters();
    std::unique_lock lock(waiters.mutex);
    waiters.wake.wait(lock, [&] { return m_state->stop.load() || ready(); });
    return ready();
}

TThreadRef TThread::Start()
{
    std::shared_ptr<ThreadState> state = m_state;
    if (SyncHub::Instance().Refusing()) {
        // The application is closing: nothing it would start may run.
        delete this;
        throw EThread(QStringLiteral("Thread creation error: the application is closing"));
    }
    // Registered at the first start, so that it runs before the exit
    // destroys anything made until then.
    static const bool exitHandled = std::atexit(StopWorkersAtExit) == 0;
    (void)exitHandled;
    {
        std::lock_guard lock(Live().mutex);
        Live().states.push_back(state);
    }
    try {
        MaybeFailCreation();
        std::thread(&TThread::Run, this, state).detach();
        state->started = true;
    } catch (const std::system_error &error) {
        Forget(*state);
        delete this;
        throw EThread(QStringLiteral("Thread creation error: %1")
                              .arg(QString::fromLocal8Bit(error.code().message())));
    }
    return TThreadRef(state);
}

void TThread::Run(TThread *self, std::shared_ptr<ThreadState> state)
{
    currentWorker = self;
    currentState = state.get();
    // Pauses end on time, not up to the default 50 µs of timer slack later.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    {
        std::lock_guard lock(state->priorityMutex);
        state->tid = static_cast<pid_t>(syscall(SYS_gettid));
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(state->tid));
        state->baseNice = errno == 0 ? nice : 0;
        ApplyPriority(*state);
    }
    if (!state->stop.load()) {
        try {
            self->Execute();
        } catch (...) {
            state->fatal = std::current_exception();
        }
    }
    if (self->FreeOnTerminate)
        delete self;
    Forget(*state);
    SyncHub::Instance().MarkEnded(*state);
    // A worker may wait for this one to end.
    TThread::WakeWaiters();
}
