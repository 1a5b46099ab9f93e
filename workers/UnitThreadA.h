#pragma once

#include "Thread.h"

// The producer: fills a fresh array of the run's N elements with random values
// from −999 to 999, one element per pause of T, and lists each in "Thread A".
class ThreadA : public TThread
{
protected:
    void Execute() override;

private:
    // UI thread, through Synchronize: the line and the progress of element Produced.
    void AddElementLine();
};
