#pragma once

#include "Thread.h"

// The producer: fills a fresh array of the run's N elements with random values
// from −999 to 999, one element per pause of T, and lists each in "Thread A".
class ThreadA : public TThread
{
public:
    // FreeOnTerminate is set here as well as in Execute: a worker whose stop
    // request comes before its body begins never runs Execute.
    ThreadA() { FreeOnTerminate = true; }

protected:
    void Execute() override;

private:
    // UI thread, through Synchronize: the line and the progress of element Produced.
    void AddElementLine();
};
