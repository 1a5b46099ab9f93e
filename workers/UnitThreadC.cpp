#include "UnitThreadC.h"

#include "MainUnit.h"
#include "ThreePointOrder.h"
#include "Unit4.h"
#include "UnitA.h"

void ThreadC::Execute()
{
    FreeOnTerminate = true;
    const uint32_t n = Form1->RunN;
    while (Form1->Produced.load(std::memory_order_acquire) + 1 < n) {
        // A producer that has ended short of the last element never reaches it.
        if (Form1->WorkerA.Finished() && Form1->Produced.load(std::memory_order_acquire) + 1 < n)
            return;
        Pause(Form1->T);
        if (Terminated())
            return;
    }
    // The producer is at the last element; it stores and lists it within a
    // moment. The ordering must not read it before.
    // A producer that ends first never lists it.
    const auto listed = [n] {
        return Form1->Listed.load(std::memory_order_acquire) >= n;
    };
    WaitUntil([&] { return listed() || Form1->WorkerA.Finished(); });
    if (!listed())
        return;
    MiddleIndex = MiddlePosition(n);
    OrderThreePoints(Form1->Elements.get(), n, *Form1->ArrayLock, MinIndex, Held);
    Synchronize(&ThreadC::ShowOrdering);
}

void ThreadC::ShowOrdering()
{
    const int32_t *E = Form1->Elements.get();
    const uint32_t n = Form1->RunN;
    const int32_t M = MiddleIndex;
    Form4->Labelmin->SetCaption(QStringLiteral("минимальный - A[1]=") + QString::number(E[0]));
    Form4->Labelaverage->SetCaption(QStringLiteral("средний - A[") + QString::number(M + 1)
                                    + QStringLiteral("]=") + QString::number(E[M]));
    Form4->Labelmax->SetCaption(QStringLiteral("максимальный - A[") + QString::number(n)
                                + QStringLiteral("]=") + QString::number(E[n - 1]));
    for (uint32_t i = 0; i < n; ++i)
        Form4->ListBox1->Items()->Add(ElementLine(i + 1, E[i]));
}
