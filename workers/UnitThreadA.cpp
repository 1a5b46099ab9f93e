/*
 * Allocates the run's array and fills it one element per turn. Each value is stored under the
 * lock, then listed on the UI thread, and only then announced through Listed to waiting workers.
 * Produced moves on after the pause, so meanwhile it is the index of the element just listed.
 */
#include "UnitThreadA.h"

#include "ElementValue.h"
#include "MainUnit.h"
#include "UnitA.h"

#include <cstdlib>
#include <ctime>

void ThreadA::Execute()
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const uint32_t n = Form1->RunN;
    Form1->Elements = std::make_unique<int32_t[]>(n);
    FreeOnTerminate = true;
    Form1->Produced.store(0, std::memory_order_release);

    uint32_t produced;
    while ((produced = Form1->Produced.load(std::memory_order_acquire)) < n) {
        {
            TLockGuard guard(*Form1->ArrayLock);
            const int32_t value = ElementValue(std::rand());
            Form1->Elements[Form1->Produced.load(std::memory_order_relaxed)] = value;
        }
        Synchronize(&ThreadA::AddElementLine);
        // ThreadC waits for this count before ordering: with n = 10 it reaches 10 while Produced
        // is still 9.
        Form1->Listed.store(produced + 1, std::memory_order_release);
        WakeWaiters();
        Pause(Form1->T);
        if (Terminated())
            return;
        Form1->Produced.store(produced + 1, std::memory_order_release);
    }
}

void ThreadA::AddElementLine()
{
    const uint32_t produced = Form1->Produced.load(std::memory_order_acquire);
    Form1->ProgressBarThreads->SetPosition(static_cast<int>(produced + 1));
    Form2->ListBoxA->Items()->Add(ElementLine(produced + 1, Form1->Elements[produced]));
}
