#pragma once

#include "Thread.h"

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace platform_detail {

// What a worker and its weak handles share; outlives the TThread object.
struct ThreadState
{
    std::atomic<bool> stop{false};
    std::atomic<bool> started{false}; // the thread was created
    std::mutex pauseMutex; // with wake: the interruptible pause
    std::condition_variable wake;

    std::mutex priorityMutex; // guards tid, baseNice, priority
    pid_t tid = 0; // kernel id of the worker; 0 until it runs
    int baseNice = 0;
    TThreadPriority priority = TThreadPriority::tpNormal;

    std::exception_ptr fatal; // written by the worker before it is marked ended
    bool ended = false; // guarded by the SyncHub mutex
};

} // namespace platform_detail
