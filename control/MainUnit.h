#pragma once

#include "BitBtn.h"
#include "Form.h"
#include "GroupBox.h"
#include "Label.h"
#include "Lock.h"
#include "ProgressBar.h"
#include "Thread.h"
#include "Timer.h"
#include "UpDown.h"

#include <atomic>
#include <cstdint>
#include <memory>

// The control window: the settings N and T, Start and Stop, the producer's
// progress, and the run state that the workers share. Its handlers run on the
// UI thread.
class TForm1 : public TForm
{
public:
    TForm1();
    ~TForm1() override;

    TGroupBox *GroupBoxCountThreads;
    TUpDown *UpDownN;
    TLabel *Label2;
    TGroupBox *GroupBoxInterval;
    TUpDown *UpDownT;
    TLabel *Label4;
    TGroupBox *GroupBoxThreads;
    TProgressBar *ProgressBarThreads;
    TBitBtn *BitBtnStart;
    TBitBtn *BitBtnStop;
    TTimer *Timer1;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);
    void FormKeyDown(TObject *Sender, TKey &Key);
    void UpDownNChanging(TObject *Sender, bool &AllowChange, int NewValue);
    void UpDownTChanging(TObject *Sender, bool &AllowChange, int NewValue);
    void BitBtnStartClick(TObject *Sender);
    void BitBtnStopClick(TObject *Sender);
    void Timer1Timer(TObject *Sender);

    // The run state. Weak handles to the latest run's workers; written by Start.
    // The checker and the orderer read WorkerA, written before they are
    // created, to learn that the producer has ended.
    TThreadRef WorkerA;
    TThreadRef WorkerB;
    TThreadRef WorkerC;
    // The settings the next run uses; written by the up-down handlers.
    std::atomic<uint32_t> N{0};
    // Read by every worker at each pause.
    std::atomic<uint32_t> T{0};
    int32_t AlphaStep = 0;
    // Guards every store, exchange and locked read of an element; lives from
    // FormCreate until every worker has ended at the close.
    std::unique_ptr<TLock> ArrayLock;
    // The N of the current run, copied from N by Start while no worker runs;
    // the workers and their synchronized methods read only this one.
    uint32_t RunN = 0;
    // The run's array of RunN elements; set by the producer before its first
    // element, null until the first run. Freed by the next Start.
    std::unique_ptr<int32_t[]> Elements;
    // Elements finished (stored, shown, waited after): release stores by the
    // producer only, acquire loads by the others.
    std::atomic<uint32_t> Produced{0};
    // Elements whose line is in the "Thread A" list: the orderer reads the
    // last element only once it is listed. The producer wakes the waiting
    // workers (TThread::WakeWaiters) after each store.
    std::atomic<uint32_t> Listed{0};

private:
    // Asks the latest workers to stop and waits for them, serving their UI calls.
    void StopAndWait();
};

extern TForm1 *Form1;
