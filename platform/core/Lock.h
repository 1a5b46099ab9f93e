#pragma once

#include <mutex>

// A plain mutual-exclusion lock. Hold it only around short critical sections;
// never across a pause or a synchronized call.
class TLock
{
public:
    TLock() = default;
    TLock(const TLock &) = delete;
    TLock &operator=(const TLock &) = delete;

    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }

private:
    std::mutex m_mutex;
};

// Holds a TLock for the lifetime of the guard.
class TLockGuard
{
public:
    explicit TLockGuard(TLock &lock) : m_lock(lock) { m_lock.Enter(); }
    ~TLockGuard() { m_lock.Leave(); }
    TLockGuard(const TLockGuard &) = delete;
    TLockGuard &operator=(const TLockGuard &) = delete;

private:
    TLock &m_lock;
};
