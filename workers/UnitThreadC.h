#pragma once

#include "Thread.h"

#include <cstdint>

// The three-point orderer: once the producer is at the run's last element, it
// orders the first, middle and last elements among themselves and shows them
// and the whole array in "Thread C".
class ThreadC : public TThread
{
public:
    // FreeOnTerminate is set here as well as in Execute: a worker whose stop
    // request comes before its body begins never runs Execute.
    ThreadC() { FreeOnTerminate = true; }

    int32_t MinIndex = 0; // position chosen for the next exchange
    int32_t MiddleIndex = 0; // (N − 1) div 2
    int32_t Held = 0; // the value held during an exchange

protected:
    void Execute() override;

private:
    // UI thread, through Synchronize: the three labels and the whole array.
    void ShowOrdering();
};
