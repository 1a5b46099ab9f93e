#include "ThreePointOrder.h"

int32_t MiddlePosition(uint32_t n)
{
    return static_cast<int32_t>(n % 2 == 1 ? n / 2 : n / 2 - 1);
}

void OrderThreePoints(int32_t *E, uint32_t n, TLock &lock, int32_t &minIndex, int32_t &held)
{
    const int32_t M = MiddlePosition(n);
    const int32_t L = static_cast<int32_t>(n) - 1;

    // The first choice: the position of the smallest of the three; when it
    // stands at more than one of them, the first of those.
    minIndex = 0;
    if (E[M] < E[minIndex])
        minIndex = M;
    if (E[L] < E[minIndex])
        minIndex = L;
    {
        TLockGuard guard(lock);
        held = E[0];
        E[0] = E[minIndex];
        E[minIndex] = held;
    }

    minIndex = E[L] < E[M] ? L : M;
    {
        TLockGuard guard(lock);
        held = E[M];
        E[M] = E[minIndex];
        E[minIndex] = held;
    }
}
