/*
 * Follows the Produced counter through the array and sends one verdict per element to the UI
 * thread, ending early on a stop or when the producer ends short.
 */
#include "UnitThreadB.h"

#include "MainUnit.h"
#include "Palindrome.h"
#include "UnitB.h"

void ThreadB::Execute()
{
    FreeOnTerminate = true;
    Index = 0;
    const uint32_t n = Form1->RunN;
    while (Index < n) {
        while (Form1->Produced.load(std::memory_order_acquire) <= Index) {
            // A producer that has ended without reaching this element never will.
            if (Form1->WorkerA.Finished()
                && Form1->Produced.load(std::memory_order_acquire) <= Index)
                return;
            Pause(Form1->T);
            if (Terminated())
                return;
        }
        // Declared outside the block so that the lock is released before Synchronize, which blocks
        // until the UI thread has run the call.
        std::string digits;
        {
            TLockGuard guard(*Form1->ArrayLock);
            digits = AbsoluteDigits(Form1->Elements[Index]);
        }
        Synchronize(IsPalindrome(digits) ? &ThreadB::AddPalindromeLine : &ThreadB::AddNoLine);
        // Moves on after Synchronize has returned, because the line methods read Index on the UI
        // thread.
        ++Index;
    }
}

void ThreadB::AddPalindromeLine()
{
    Form3->ListBoxB->Items()->Add(QLatin1String("A[") + QString::number(Index + 1)
                                  + QLatin1String("] - Palindrom"));
}

void ThreadB::AddNoLine()
{
    Form3->ListBoxB->Items()->Add(QLatin1String("A[") + QString::number(Index + 1)
                                  + QLatin1String("] - No"));
}
