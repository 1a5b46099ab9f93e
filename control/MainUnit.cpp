#include "MainUnit.h"

#include "Announcer.h"
#include "Application.h"
#include "Unit4.h"
#include "UnitA.h"
#include "UnitB.h"
#include "UnitThreadA.h"
#include "UnitThreadB.h"
#include "UnitThreadC.h"

TForm1 *Form1 = nullptr;

TForm1::TForm1() : TForm(QStringLiteral("Form1"), QStringLiteral("Threads"), 372, 416, 185, 241)
{
    GroupBoxCountThreads
            = new TGroupBox(this, QStringLiteral("GroupBoxCountThreads"),
                            QStringLiteral("Количество элементов массива"), 0, 0, 185, 57);
    UpDownN = new TUpDown(GroupBoxCountThreads, QStringLiteral("UpDownN"), 8, 22, 41, 17);
    UpDownN->SetMin(1);
    UpDownN->SetMax(100);
    UpDownN->SetIncrement(1);
    // OnChanging is still empty here, so this does not reach UpDownNChanging. The caption below
    // and the value in FormCreate have to repeat the 10 themselves; the same holds for T and its
    // 100.
    UpDownN->SetPosition(10);
    UpDownN->OnChanging = [this](TObject *s, bool &a, int v) {
        UpDownNChanging(s, a, v);
    };
    UpDownN->SetAccessibleDescription(QStringLiteral("Клавиши «+» и «−»"));
    Label2 = new TLabel(GroupBoxCountThreads, QStringLiteral("Label2"),
                        QStringLiteral("N = 10 элемент(ов)"), 64, 24, 96, 13);
    UpDownN->SetAccessibleLabel(Label2);

    GroupBoxInterval = new TGroupBox(this, QStringLiteral("GroupBoxInterval"),
                                     QStringLiteral("Интервал создания элементов"), 0, 56, 185, 57);
    UpDownT = new TUpDown(GroupBoxInterval, QStringLiteral("UpDownT"), 8, 22, 41, 17);
    UpDownT->SetMin(100);
    UpDownT->SetMax(10000);
    UpDownT->SetIncrement(100);
    UpDownT->SetPosition(100);
    UpDownT->OnChanging = [this](TObject *s, bool &a, int v) {
        UpDownTChanging(s, a, v);
    };
    UpDownT->SetAccessibleDescription(QStringLiteral("Клавиши Page Up и Page Down"));
    Label4 = new TLabel(GroupBoxInterval, QStringLiteral("Label4"),
                        QStringLiteral("T = 100 милисекунд"), 64, 24, 101, 13);
    UpDownT->SetAccessibleLabel(Label4);

    GroupBoxThreads = new TGroupBox(this, QStringLiteral("GroupBoxThreads"),
                                    QStringLiteral("Управление потоками"), 0, 112, 185, 129);
    ProgressBarThreads = new TProgressBar(GroupBoxThreads, QStringLiteral("ProgressBarThreads"), 16,
                                          28, 150, 17);
    ProgressBarThreads->SetMin(0);
    ProgressBarThreads->SetMax(100);
    ProgressBarThreads->SetAccessibleName(QStringLiteral("Ход заполнения массива"));
    // bkOK also makes Start the form's default button, and bkCancel makes Stop its cancel button,
    // which is how Enter and Esc reach them.
    BitBtnStart = new TBitBtn(GroupBoxThreads, QStringLiteral("BitBtnStart"),
                              QStringLiteral("    Запуск потоков      "), TBitBtnKind::bkOK, 16, 56,
                              153, 25);
    BitBtnStart->OnClick = [this](TObject *s) {
        BitBtnStartClick(s);
    };
    BitBtnStop = new TBitBtn(GroupBoxThreads, QStringLiteral("BitBtnStop"),
                             QStringLiteral("Завершение потоков"), TBitBtnKind::bkCancel, 16, 88,
                             153, 25);
    BitBtnStop->OnClick = [this](TObject *s) {
        BitBtnStopClick(s);
    };
    SetTabOrder(BitBtnStart, BitBtnStop);

    Timer1 = new TTimer(this, QStringLiteral("Timer1"), 200);
    Timer1->OnTimer = [this](TObject *s) {
        Timer1Timer(s);
    };

    OnShow = [this](TObject *s) {
        FormShow(s);
    };
    OnClose = [this](TObject *s, TCloseAction &a) {
        FormClose(s, a);
    };
    OnKeyDown = [this](TObject *s, TKey &k) {
        FormKeyDown(s, k);
    };

    SetAlphaBlend(true);
    SetAlphaBlendValue(0);
    FormCreate(Self());
}

TForm1::~TForm1()
{
    // Covers destruction without a close: the workers use members that are destroyed right after
    // this body.
    StopAndWait();
}

void TForm1::FormCreate(TObject *)
{
    ArrayLock = std::make_unique<TLock>();
    T = 100;
    N = 10;
    AlphaStep = 0;
}

void TForm1::UpDownNChanging(TObject *, bool &, int NewValue)
{
    N = static_cast<uint32_t>(static_cast<int16_t>(NewValue));
    Label2->SetCaption(QStringLiteral("N = ") + QString::number(N.load())
                       + QStringLiteral(" элемент(ов)"));
    // The arrows never take the focus, so a screen reader tells no change of
    // theirs: the new setting is said in this window.
    AnnounceSetting(Label2, Label2->Caption());
}

void TForm1::UpDownTChanging(TObject *, bool &, int NewValue)
{
    T = static_cast<uint32_t>(static_cast<int16_t>(NewValue));
    Label4->SetCaption(QStringLiteral("T = ") + QString::number(T.load())
                       + QStringLiteral(" милисекунд"));
    AnnounceSetting(Label4, Label4->Caption());
}

void TForm1::StopAndWait()
{
    BitBtnStopClick(Self());
    // All three are told to stop before the wait begins; otherwise it could last until the run
    // finished by itself, with T as long as 10 s.
    TThreadRef::WaitFor({WorkerA, WorkerB, WorkerC});
}

void TForm1::BitBtnStartClick(TObject *)
{
    // A new run never shares the run state with an unfinished one.
    StopAndWait();
    Elements.reset();
    Produced.store(0, std::memory_order_release);
    Listed.store(0, std::memory_order_release);
    RunN = N;

    ProgressBarThreads->SetMax(static_cast<int>(RunN));
    Form2->ListBoxA->Items()->Clear();
    Form3->ListBoxB->Items()->Clear();
    Form4->ListBox1->Items()->Clear();
    // The producer's and the checker's lists get a line per element.
    Form2->ListBoxA->SetExpectedCount(static_cast<int>(RunN));
    Form3->ListBoxB->SetExpectedCount(static_cast<int>(RunN));
    Form2->Show();
    Form3->Show();
    Form4->Show();

    WorkerA = TThread::Create<ThreadA>();
    WorkerA.SetPriority(TThreadPriority::tpNormal);
    WorkerB = TThread::Create<ThreadB>();
    WorkerB.SetPriority(TThreadPriority::tpLower);
    WorkerC = TThread::Create<ThreadC>();
    WorkerC.SetPriority(TThreadPriority::tpLower);
}

void TForm1::BitBtnStopClick(TObject *Sender)
{
    const bool working = !WorkerA.Finished() || !WorkerB.Finished() || !WorkerC.Finished();
    WorkerA.Terminate();
    WorkerB.Terminate();
    WorkerC.Terminate();
    // The user's Stop (the button, or Esc in any window) is told where it was
    // given, when it stopped a run.
    if (Sender == BitBtnStop && working)
        AnnounceInActiveWindow(QStringLiteral("Потоки остановлены"));
}

void TForm1::FormClose(TObject *, TCloseAction &)
{
    // No worker may outlive the lock, the run state or the windows.
    StopAndWait();
    ArrayLock.reset();
}

void TForm1::FormShow(TObject *)
{
    // The result windows in a row to the right of the control window, tops
    // level. Once the real frames are known (and again whenever a window
    // manager that comes later frames them anew), the control window is made
    // the active one if it is not, unless a run has begun meanwhile (Start
    // activates the result windows).
    LineUp({Form1, Form2, Form3, Form4}, [this] {
        if (WorkerA.IsNull() && !Active())
            Show();
    });
    // Each Show also asks for activation, so the callback above is what brings the focus back from
    // the last result window.
    Form2->Show();
    Form3->Show();
    Form4->Show();
    Timer1->SetEnabled(true);
    // Esc in a result window presses Stop, as in this one.
    Form2->SetCancelButton(BitBtnStop);
    Form3->SetCancelButton(BitBtnStop);
    Form4->SetCancelButton(BitBtnStop);
}

void TForm1::FormKeyDown(TObject *, TKey &Key)
{
    // Each key acts as one click on the matching arrow.
    switch (Key) {
    case TKey::Plus:
        UpDownN->Press(TUDBtnType::btNext);
        break;
    case TKey::Minus:
        UpDownN->Press(TUDBtnType::btPrev);
        break;
    case TKey::PageUp:
        UpDownT->Press(TUDBtnType::btNext);
        break;
    case TKey::PageDown:
        UpDownT->Press(TUDBtnType::btPrev);
        break;
    case TKey::None:
        return;
    }
    // Clearing the key tells the caller that it was used.
    Key = TKey::None;
}

void TForm1::Timer1Timer(TObject *)
{
    TForm *forms[] = {Form1, Form2, Form3, Form4};
    AlphaStep = 0;
    // AlphaStep takes the 16 values 0, 17, 34 and so on to 255, then leaves the loop at 272. An
    // 8-bit counter would wrap and never exceed 255.
    while (AlphaStep <= 255) {
        for (TForm *form : forms)
            form->SetAlphaBlendValue(static_cast<uint8_t>(AlphaStep));
        AlphaStep += 17;
    }
    for (TForm *form : forms)
        form->SetAlphaBlend(false);
    Timer1->SetEnabled(false);
}
