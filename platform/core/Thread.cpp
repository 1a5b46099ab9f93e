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
#endif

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

TThread::TThread() : m_state(std::make_shared<ThreadState>()) { }

TThread::~TThread()
{
    // A worker deleted by its owner, which has already waited for its body
    // (see Thread.h): stopping and waiting here is only a last guard. A worker
    // that frees itself gets here on its own thread, after its body.
    if (m_state->started.load() && currentWorker != this) {
        Terminate();
        Handle().WaitFor();
    }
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
    try {
        MaybeFailCreation();
        std::thread(&TThread::Run, this, state).detach();
        state->started = true;
    } catch (const std::system_error &error) {
        delete this;
        throw EThread(QStringLiteral("Thread creation error: %1")
                              .arg(QString::fromLocal8Bit(error.code().message())));
    }
    return TThreadRef(state);
}

void TThread::Run(TThread *self, std::shared_ptr<ThreadState> state)
{
    currentWorker = self;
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
    SyncHub::Instance().MarkEnded(*state);
    // A worker may wait for this one to end.
    TThread::WakeWaiters();
}
