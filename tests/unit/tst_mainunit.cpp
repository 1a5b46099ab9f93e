/*
 * Works the main window's buttons, up-downs and keys, and checks the numbers, captions, list lines
 * and worker states that follow. N and T come from the two up-downs, Start launches workers A, B
 * and C, and their lines arrive in the lists of Form2, Form3 and Form4. Those lines get in only
 * while events are served, so the tests wait with the QTRY macros or qWaitFor, which keep the
 * event loop running. The forms are globals used by every test, so expected values are counted
 * from the state that defaults() checks. Rows built by a function ending in _data feed the test of
 * the same name.
 */
#include "AppFixture.h"
#include "UnitThreadA.h"
#include "UnitThreadB.h"
#include "UnitThreadC.h"

#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <thread>

// Qt Test runs the private slots in the order they are declared, and a slot with a _data partner
// once for each row. A failed QVERIFY or QCOMPARE returns from the slot at once, so whatever must
// be undone cannot simply stand at its end.
class tst_MainUnit : public AppFixtureTest
{
    Q_OBJECT

private slots:
    void defaults();
    void settings_data();
    void settings();
    void startSetsProgressMaxOnly();
    void stopBeforeStartDoesNothing();
    void keys_data();
    void keys();
    void stepKeys_data();
    void stepKeys();
    void resultWindowKeys_data();
    void resultWindowKeys();
    void startInMidRunBeginsAfresh();
    void runKeepsItsN();
    void closeInPauseEndsWorkers_data();
    void closeInPauseEndsWorkers();
    void workersFreeThemselves_data();
    void workersFreeThemselves();
    void fadeReachesFullOpacityWhileLayered();
};

// The starting point for the rows further down: with N at 10 and T at 100, "N one up" expects 11
// and "T steps by 100" expects 300 after two presses. No run may have begun: there is no array yet
// and nothing has been produced.
void tst_MainUnit::defaults()
{
    QCOMPARE(Form1->N.load(), 10u);
    QCOMPARE(Form1->T.load(), 100u);
    QCOMPARE(Form1->UpDownN->Position(), 10);
    QCOMPARE(Form1->UpDownT->Position(), 100);
    QCOMPARE(Form1->Label2->Caption(), QStringLiteral("N = 10 элемент(ов)"));
    QCOMPARE(Form1->Label4->Caption(), QStringLiteral("T = 100 милисекунд"));
    QCOMPARE(Form1->ProgressBarThreads->Min(), 0);
    QCOMPARE(Form1->ProgressBarThreads->Max(), 100);
    QVERIFY(!Form1->Elements);
    QCOMPARE(Form1->Produced.load(), 0u);
    QVERIFY(Form1->ArrayLock);
    QVERIFY(!Form2->Visible() && !Form3->Visible() && !Form4->Visible());
    // The comparison is exact, so the blanks around the Start caption count as part of it.
    QCOMPARE(Form1->BitBtnStart->text(), QStringLiteral("    Запуск потоков      "));
    QCOMPARE(Form1->BitBtnStop->text(), QStringLiteral("Завершение потоков"));
}

// Each row is a series of presses, +1 for up and -1 for down, with the number and the caption they
// must lead to.
void tst_MainUnit::settings_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QList<int>>("presses");
    QTest::addColumn<uint>("value");
    QTest::addColumn<QString>("label");

    // The round brackets make lists of repeated values; braces would make lists of two numbers.
    // Nine downs take N from 10 to 1, ninety ups take it to 100, and 99 ups take T from 100 to 100
    // + 99 * 100 = 10000.
    const QList<int> down9(9, -1), up90(90, +1), up99(99, +1);
    QTest::newRow("N one up") << "UpDownN" << QList<int>{+1} << 11u << "N = 11 элемент(ов)";
    QTest::newRow("N one down") << "UpDownN" << QList<int>{-1} << 9u << "N = 9 элемент(ов)";
    // Nine presses reach 1 and the two after them must change nothing.
    QTest::newRow("N stays at 1") << "UpDownN" << (down9 + QList<int>{-1, -1}) << 1u
                                  << "N = 1 элемент(ов)";
    QTest::newRow("N stays at 100")
            << "UpDownN" << (up90 + QList<int>{+1}) << 100u << "N = 100 элемент(ов)";
    QTest::newRow("T steps by 100")
            << "UpDownT" << QList<int>{+1, +1} << 300u << "T = 300 милисекунд";
    QTest::newRow("T stays at 100") << "UpDownT" << QList<int>{-1} << 100u << "T = 100 милисекунд";
    QTest::newRow("T stays at 10000")
            << "UpDownT" << (up99 + QList<int>{+1}) << 10000u << "T = 10000 милисекунд";
    // The step back from the upper bound is a full one: 10000 - 100 = 9900.
    QTest::newRow("T down from max")
            << "UpDownT" << (up99 + QList<int>{-1}) << 9900u << "T = 9900 милисекунд";
}

// One setting shows in three places, and all must agree after the last press: the control's
// position, the number the workers' run is set by, and the label.
void tst_MainUnit::settings()
{
    QFETCH(QString, control);
    QFETCH(QList<int>, presses);
    QFETCH(uint, value);
    QFETCH(QString, label);

    auto *upDown = Form1->Widget()->findChild<TUpDown *>(control);
    QVERIFY(upDown);
    for (int direction : presses)
        upDown->Press(direction > 0 ? TUDBtnType::btNext : TUDBtnType::btPrev);
    // Picks the pair to check: N with Label2, or T with Label4.
    const bool isN = control == QLatin1String("UpDownN");
    QCOMPARE(uint(upDown->Position()), value);
    QCOMPARE(isN ? Form1->N.load() : Form1->T.load(), value);
    QCOMPARE((isN ? Form1->Label2 : Form1->Label4)->Caption(), label);
}

// Start sets the maximum of the bar at once but leaves its position alone until the first line
// arrives.
void tst_MainUnit::startSetsProgressMaxOnly()
{
    // A position other than 0 shows whether Start resets it. It is below the new maximum of 25, so
    // the smaller range does not push it down either.
    Form1->ProgressBarThreads->SetPosition(7);
    AppFixture::SetUpDown(Form1->UpDownN, 25);
    Form1->BitBtnStart->click();
    // No event has been served yet, so the producer's first line is not in.
    QCOMPARE(Form1->ProgressBarThreads->Max(), 25);
    QCOMPARE(Form1->ProgressBarThreads->Position(), 7);
    QVERIFY(Form2->Visible() && Form3->Visible() && Form4->Visible());
    // Now events are served: the producer's first line comes in and moves the position from 7 to
    // 1.
    QTRY_COMPARE_WITH_TIMEOUT(Form1->ProgressBarThreads->Position(), 1, 5000);
    Form1->BitBtnStop->click();
    QVERIFY(QTest::qWaitFor(AppFixture::RunEnded, 5000));
}

// Stop, by button and by Esc, must do no harm with no run to end: no error, no worker, no line,
// and no result window shown.
void tst_MainUnit::stopBeforeStartDoesNothing()
{
    Form1->BitBtnStop->click();
    QTest::keyClick(Form1->Widget(), Qt::Key_Escape);
    QVERIFY(m_fixture->errors.isEmpty());
    QVERIFY(Form1->WorkerA.IsNull() && Form1->WorkerB.IsNull() && Form1->WorkerC.IsNull());
    QCOMPARE(Form1->ProgressBarThreads->Position(), 0);
    QCOMPARE(Form2->ListBoxA->Items()->Count(), 0);
    QVERIFY(!Form2->Visible());
}

// Esc has to work wherever the focus is, while the two Enter keys stop the run only with the focus
// on Stop, so those rows move it there first.
void tst_MainUnit::keys_data()
{
    QTest::addColumn<bool>("focusStop");
    QTest::addColumn<int>("stopKey");
    QTest::newRow("Esc stops") << false << int(Qt::Key_Escape);
    QTest::newRow("Enter on focused Stop stops") << true << int(Qt::Key_Return);
    QTest::newRow("keypad Enter on focused Stop stops") << true << int(Qt::Key_Enter);
}

void tst_MainUnit::keys()
{
    QFETCH(bool, focusStop);
    QFETCH(int, stopKey);

    // With 100 elements the run is far from its end when the stop key comes, so a count below 100
    // at the end proves that the key ended it.
    AppFixture::SetUpDown(Form1->UpDownN, 100);
    Form1->Show();
    QApplication::setActiveWindow(Form1->Widget());
    // Enter on the main window must act as Start; the worker handle is set by the time the key has
    // been handled.
    QTest::keyClick(Form1->Widget(), Qt::Key_Return);
    QVERIFY(!Form1->WorkerA.IsNull());
    QTRY_VERIFY_WITH_TIMEOUT(Form2->ListBoxA->Items()->Count() >= 2, 5000);
    QVERIFY(!AppFixture::RunEnded());

    if (focusStop)
        Form1->BitBtnStop->setFocus();
    QTest::keyClick(Form1->Widget(), Qt::Key(stopKey));
    QVERIFY(QTest::qWaitFor(AppFixture::RunEnded, 5000));
    QVERIFY(Form2->ListBoxA->Items()->Count() < 100);
}

// Each row gives a key, its modifiers, the number of presses and the result. The rows at a bound
// press more often than needed: N reaches 1 after 9 of 12 presses and 100 after 90 of 95, and T
// reaches 10000 after 99 of 101.
void tst_MainUnit::stepKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("control");
    QTest::addColumn<uint>("value");
    QTest::addColumn<QString>("label");

    // Modifiers travel as plain int, the type of the column, and are turned back into flags when
    // the key is sent.
    const int none = Qt::NoModifier, keypad = Qt::KeypadModifier, shift = Qt::ShiftModifier;
    QTest::newRow("+ steps N up") << int(Qt::Key_Plus) << shift << 1 << "UpDownN" << 11u
                                  << "N = 11 элемент(ов)";
    QTest::newRow("keypad + steps N up")
            << int(Qt::Key_Plus) << keypad << 2 << "UpDownN" << 12u << "N = 12 элемент(ов)";
    QTest::newRow("- steps N down")
            << int(Qt::Key_Minus) << none << 1 << "UpDownN" << 9u << "N = 9 элемент(ов)";
    QTest::newRow("keypad - steps N down")
            << int(Qt::Key_Minus) << keypad << 3 << "UpDownN" << 7u << "N = 7 элемент(ов)";
    QTest::newRow("- stops at 1") << int(Qt::Key_Minus) << none << 12 << "UpDownN" << 1u
                                  << "N = 1 элемент(ов)";
    QTest::newRow("+ stops at 100")
            << int(Qt::Key_Plus) << none << 95 << "UpDownN" << 100u << "N = 100 элемент(ов)";
    QTest::newRow("PageUp steps T up")
            << int(Qt::Key_PageUp) << none << 2 << "UpDownT" << 300u << "T = 300 милисекунд";
    QTest::newRow("keypad PageUp steps T up")
            << int(Qt::Key_PageUp) << keypad << 1 << "UpDownT" << 200u << "T = 200 милисекунд";
    QTest::newRow("PageDown stops at 100")
            << int(Qt::Key_PageDown) << none << 1 << "UpDownT" << 100u << "T = 100 милисекунд";
    QTest::newRow("PageUp stops at 10000")
            << int(Qt::Key_PageUp) << none << 101 << "UpDownT" << 10000u << "T = 10000 милисекунд";
    // A key with a modifier that does not belong to it must leave the value where it started.
    QTest::newRow("Ctrl++ is no step") << int(Qt::Key_Plus) << int(Qt::ControlModifier) << 1
                                       << "UpDownN" << 10u << "N = 10 элемент(ов)";
    QTest::newRow("Shift+PageUp is no step")
            << int(Qt::Key_PageUp) << shift << 1 << "UpDownT" << 100u << "T = 100 милисекунд";
}

void tst_MainUnit::stepKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, presses);
    QFETCH(QString, control);
    QFETCH(uint, value);
    QFETCH(QString, label);

    auto *upDown = Form1->Widget()->findChild<TUpDown *>(control);
    QVERIFY(upDown);
    const bool isN = control == QLatin1String("UpDownN");
    int changings = 0;
    // The program's own handler is copied before it is replaced. The wrapper counts the call and
    // passes it on, so the control behaves as usual; calling upDown->OnChanging from inside it
    // would call the wrapper again without end.
    const auto changing = upDown->OnChanging;
    upDown->OnChanging = [&](TObject *sender, bool &allow, int next) {
        ++changings;
        changing(sender, allow, next);
    };
    Form1->Show();
    QApplication::setActiveWindow(Form1->Widget());
    // Without an active window there is no focus widget, and the keys below are sent to that
    // widget.
    QTRY_VERIFY_WITH_TIMEOUT(Form1->Widget()->isActiveWindow(), 5000);
    QWidget *focused = QApplication::focusWidget();
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
    // One press, one click: the changing handler runs for every press, as a
    // click at a bound runs it too, and the focus stays where it was.
    QCOMPARE(uint(upDown->Position()), value);
    QCOMPARE(isN ? Form1->N.load() : Form1->T.load(), value);
    QCOMPARE((isN ? Form1->Label2 : Form1->Label4)->Caption(), label);
    // Keys with other modifiers are no step at all.
    const bool steps = !(modifiers & ~(Qt::KeypadModifier | Qt::ShiftModifier))
            && (modifiers != Qt::ShiftModifier || key == Qt::Key_Plus);
    // Twelve presses of "-" must give 12 calls although only nine of them move N. Ctrl++ leaves
    // Control after the mask and gives 0; Shift+PageUp passes the mask, but Shift alone counts
    // only with "+", so it gives 0 too.
    QCOMPARE(changings, steps ? presses : 0);
    QCOMPARE(QApplication::focusWidget(), focused);
    // None of these keys may have started a run.
    QVERIFY(Form1->WorkerA.IsNull());
}

// Three rows for each of the windows Form2 to Form4: Esc must end the run from there, while Enter
// and "+" must leave it going.
void tst_MainUnit::resultWindowKeys_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("stops");
    for (int window = 2; window <= 4; ++window) {
        QTest::addRow("Esc in Form%d stops", window) << window << int(Qt::Key_Escape) << true;
        QTest::addRow("Enter in Form%d keeps the run", window)
                << window << int(Qt::Key_Return) << false;
        QTest::addRow("+ in Form%d changes nothing", window)
                << window << int(Qt::Key_Plus) << false;
    }
}

void tst_MainUnit::resultWindowKeys()
{
    QFETCH(int, window);
    QFETCH(int, key);
    QFETCH(bool, stops);

    AppFixture::SetUpDown(Form1->UpDownN, 100);
    Form1->Show();
    Form1->BitBtnStart->click();
    // The window number 2 to 4 becomes the index 0 to 2.
    TForm *form = QList<TForm *>{Form2, Form3, Form4}[window - 2];
    QApplication::setActiveWindow(form->Widget());
    QTRY_VERIFY_WITH_TIMEOUT(Form2->ListBoxA->Items()->Count() >= 2, 5000);
    // The count just before the key, against which the later growth is measured.
    const int listed = Form2->ListBoxA->Items()->Count();

    QWidget *shown = form->Widget();
    // A real key press goes to the child with the focus, so the test sends it there, or to the
    // window if no child has it.
    QTest::keyClick(shown->focusWidget() ? shown->focusWidget() : shown, Qt::Key(key));
    QCOMPARE(Form1->N.load(), 100u);
    if (stops) {
        QVERIFY(QTest::qWaitFor(AppFixture::RunEnded, 5000));
        QVERIFY(Form2->ListBoxA->Items()->Count() < 100);
    } else {
        // The same run goes on: no Start cleared its lines, no Stop ended it.
        QVERIFY(Form2->ListBoxA->Items()->Count() >= listed);
        QTRY_VERIFY_WITH_TIMEOUT(Form2->ListBoxA->Items()->Count() > listed, 5000);
        QVERIFY(!AppFixture::RunEnded());
    }
}

void tst_MainUnit::startInMidRunBeginsAfresh()
{
    // Five elements leave lines still to come after the wait for two, so the second Start falls in
    // the middle of the first run.
    AppFixture::SetUpDown(Form1->UpDownN, 5);
    Form1->BitBtnStart->click();
    QTRY_VERIFY_WITH_TIMEOUT(Form2->ListBoxA->Items()->Count() >= 2, 5000);
    QVERIFY(AppFixture::RunToEnd());

    // Only the second run's lines remain, each once, and they match its array.
    QCOMPARE(Form2->ListBoxA->Items()->Count(), 5);
    QCOMPARE(Form3->ListBoxB->Items()->Count(), 5);
    QCOMPARE(Form4->ListBox1->Items()->Count(), 5);
    // The values read back from the third window's lines must equal those of the array, which a
    // line left over from the first run would upset.
    QCOMPARE(AppFixture::ValuesOf(Form4->ListBox1), AppFixture::ElementsOf());
    QCOMPARE(Form1->Produced.load(), 5u);
}

// A run goes by the N it was started with. N changes from 3 to 6 during the run: the label follows
// at once, but the lists stop at 3 lines, and only the next run gives 6 and a bar maximum of 6.
void tst_MainUnit::runKeepsItsN()
{
    AppFixture::SetUpDown(Form1->UpDownN, 3);
    Form1->BitBtnStart->click();
    QTRY_VERIFY_WITH_TIMEOUT(Form2->ListBoxA->Items()->Count() >= 1, 5000);
    AppFixture::SetUpDown(Form1->UpDownN, 6);
    QVERIFY(QTest::qWaitFor(AppFixture::RunEnded, 10000));
    QCOMPARE(Form2->ListBoxA->Items()->Count(), 3);
    QCOMPARE(Form3->ListBoxB->Items()->Count(), 3);
    QCOMPARE(Form4->ListBox1->Items()->Count(), 3);
    QCOMPARE(Form1->Label2->Caption(), QStringLiteral("N = 6 элемент(ов)"));

    QVERIFY(AppFixture::RunToEnd());
    QCOMPARE(Form2->ListBoxA->Items()->Count(), 6);
    QCOMPARE(Form1->ProgressBarThreads->Max(), 6);
}

void tst_MainUnit::closeInPauseEndsWorkers_data()
{
    QTest::addColumn<int>(
            "slow"); // the worker slow to come back from its pause: 0 none, 1 A, 2 B, 3 C
    QTest::newRow("every worker quick") << 0;
    QTest::newRow("producer slow to end") << 1;
    QTest::newRow("checker slow to end") << 2;
    QTest::newRow("orderer slow to end") << 3;
}

// When the close handler returns, every worker of the run has ended, however
// late one of them comes back from its pause: only then may the lock go.
void tst_MainUnit::closeInPauseEndsWorkers()
{
    QFETCH(int, slow);

    // The cast gives null for a worker of another type, so just the chosen one matches. With slow
    // at 0 no case applies and no worker is held up.
    const auto isSlow = [slow](const TThread &worker) {
        switch (slow) {
        case 1:
            return dynamic_cast<const ThreadA *>(&worker) != nullptr;
        case 2:
            return dynamic_cast<const ThreadB *>(&worker) != nullptr;
        case 3:
            return dynamic_cast<const ThreadC *>(&worker) != nullptr;
        }
        return false;
    };
    // The delay makes the chosen worker end clearly later than the others, so a close handler that
    // did not wait for it would return with that worker unfinished. The test for slowness is
    // captured by value, as the hook is kept beyond this call.
    platform_testing::OnPauseEnd([isSlow](const TThread &worker) {
        if (isSlow(worker))
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    // Removes the hook on every way out, including an early return from a failed check, so that
    // later tests run without the delay.
    const auto cleanup = qScopeGuard([] { platform_testing::OnPauseEnd({}); });

    // A pause of ten seconds outlasts the wait for the first line, so the workers are still
    // pausing when the window is closed.
    AppFixture::SetUpDown(Form1->UpDownT, 10000);
    Form1->Show();
    Form1->BitBtnStart->click();
    QTRY_VERIFY_WITH_TIMEOUT(Form2->ListBoxA->Items()->Count() == 1, 5000);
    // Every worker is now in a pause of ten seconds.
    bool endedAtReturn = false;
    bool lockGoneAtReturn = false;
    // The program's handler is kept and called first, and the state is read the moment it returns,
    // before the rest of the closing can change it. Both flags start as false, so a handler that
    // is never called fails the test as well.
    const auto close = Form1->OnClose;
    Form1->OnClose = [&](TObject *sender, TCloseAction &action) {
        close(sender, action);
        endedAtReturn = Form1->WorkerA.Finished() && Form1->WorkerB.Finished()
                && Form1->WorkerC.Finished();
        lockGoneAtReturn = !Form1->ArrayLock;
    };
    Form1->Close();
    QVERIFY(endedAtReturn);
    QVERIFY(lockGoneAtReturn);
    // Workers woken by the close must add nothing: the producer's single line stays alone and the
    // other two lists stay empty.
    QCOMPARE(Form2->ListBoxA->Items()->Count(), 1);
    QCOMPARE(Form3->ListBoxB->Items()->Count(), 0);
    QCOMPARE(Form4->ListBox1->Items()->Count(), 0);
}

// The ways a run can end. A stopAfterLines of 0 clicks Stop straight after Start, before events
// are served; 2 waits for two lines first. With startAgain, the second Start takes the place of
// Stop.
void tst_MainUnit::workersFreeThemselves_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("stopAfterLines"); // -1: the run goes to its end
    QTest::addColumn<bool>("startAgain"); // a second Start replaces the unfinished run
    QTest::newRow("finished run") << 3 << -1 << false;
    QTest::newRow("N = 1") << 1 << -1 << false;
    QTest::newRow("stopped before any line") << 50 << 0 << false;
    QTest::newRow("stopped in mid-run") << 50 << 2 << false;
    QTest::newRow("replaced in mid-run") << 50 << 2 << true;
}

// Every worker frees itself once its body has ended, whichever way the run
// ends: no worker object is left once the run's workers have ended.
void tst_MainUnit::workersFreeThemselves()
{
    QFETCH(int, n);
    QFETCH(int, stopAfterLines);
    QFETCH(bool, startAgain);

    // None left by an earlier test.
    QTRY_COMPARE_WITH_TIMEOUT(platform_testing::LiveWorkerObjects(), 0, 5000);
    AppFixture::SetUpDown(Form1->UpDownN, n);
    Form1->BitBtnStart->click();
    // Only a positive count needs a wait: 0 is met at once, and -1 means the run is not cut short.
    if (stopAfterLines > 0)
        QTRY_VERIFY_WITH_TIMEOUT(Form2->ListBoxA->Items()->Count() >= stopAfterLines, 5000);
    // The replacing run has just 2 elements, so it comes to its end by itself and no Stop is
    // needed.
    if (startAgain) {
        AppFixture::SetUpDown(Form1->UpDownN, 2);
        Form1->BitBtnStart->click();
    } else if (stopAfterLines >= 0) {
        Form1->BitBtnStop->click();
    }
    QVERIFY(QTest::qWaitFor(AppFixture::RunEnded, 20000));
    // Checked without a further wait: the worker objects must already be gone when the run counts
    // as ended.
    QCOMPARE(platform_testing::LiveWorkerObjects(), 0);
}

// The fade as each window's own opacity shows it: rising in steps while the
// window is layered, the last step fully opaque, and only then the layering
// switched off.
void tst_MainUnit::fadeReachesFullOpacityWhileLayered()
{
    const QList<TForm *> forms{Form1, Form2, Form3, Form4};
    QList<QList<qreal>> layered(forms.size());
    // An opacity lies between 0 and 1, so -1 marks a window that sent no change after its layering
    // was switched off.
    QList<qreal> afterLayering(forms.size(), -1);
    for (int i = 0; i < forms.size(); ++i) {
        TForm *form = forms[i];
        // Asking for the id creates the native window; before that, windowHandle() can be null and
        // there would be nothing to connect to.
        form->Widget()->winId(); // the window the opacity is applied to
        QWindow *window = form->Widget()->windowHandle();
        QVERIFY(window);
        // Each change is sorted by whether the form is layered at that moment. The form and its
        // index are captured by value, since both differ from one pass of the loop to the next.
        connect(window, &QWindow::opacityChanged, this, [&, form, i](qreal opacity) {
            if (form->AlphaBlend())
                layered[i].append(opacity);
            else
                afterLayering[i] = opacity;
        });
    }
    Form1->Show();
    // The fade is over when the timer has switched itself off.
    QTRY_VERIFY_WITH_TIMEOUT(!Form1->Timer1->Enabled(), 5000);
    for (int i = 0; i < forms.size(); ++i) {
        const QString name = forms[i]->Widget()->objectName();
        // A jump straight to full opacity would leave a single entry, so two are the least that
        // show a fade.
        QVERIFY2(layered[i].size() >= 2, qPrintable(name));
        // Equal neighbours pass; only a step back down fails.
        QVERIFY2(std::is_sorted(layered[i].begin(), layered[i].end()), qPrintable(name));
        QVERIFY2(
                qFuzzyCompare(layered[i].last(), 1.0),
                qPrintable(name + QStringLiteral(": the fade ended at %1").arg(layered[i].last())));
        QVERIFY2(!forms[i]->AlphaBlend(), qPrintable(name));
        QCOMPARE(forms[i]->Widget()->windowOpacity(), 1.0);
        // Nothing left to change once the fade is at full opacity.
        QCOMPARE(afterLayering[i], -1.0);
    }
}

QTEST_MAIN(tst_MainUnit)
#include "tst_mainunit.moc"
