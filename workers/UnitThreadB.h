#pragma once

#include "Thread.h"

#include <cstdint>

// The palindrome checker: follows the producer element by element and lists in
// "Thread B" whether the digits of each element read the same from both ends.
class ThreadB : public TThread
{
public:
    // FreeOnTerminate is set here as well as in Execute: a worker whose stop
    // request comes before its body begins never runs Execute.
    ThreadB() { FreeOnTerminate = true; }

    // Zero-based position of the element under test.
    uint32_t Index = 0;

protected:
    void Execute() override;

private:
    // UI thread, through Synchronize: the verdict line for position Index + 1.
    void AddPalindromeLine();
    void AddNoLine();
};
