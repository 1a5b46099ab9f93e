#include "AppFixture.h"
#include "SyncHub.h"

#include <QtTest>

#include <functional>

// The close of the main form is final: from the moment it begins, no event
// handler and no synchronized method runs again and no worker is created,
// whatever comes in the same batch of events; a close that comes while a
// handler still runs is made once that handler has returned.
class tst_Application : public AppFixtureTest
{
    Q_OBJECT

private slots:
    void lateEventAfterClose_data();
    void lateEventAfterClose();
    void queuedCallAfterClose();
    void closeDuringHandlerWaitsForIt();
    void secondCloseIsIgnored();

private:
    // Counts the program's handlers as they run, and lets them run.
    void CountHandlers();

    int m_handled = 0;
};

void tst_Application::CountHandlers()
{
    m_handled = 0;
    auto count = [this](std::function<void(TObject *)> &handler) {
        handler = [this, inner = handler](TObject *sender) {
            ++m_handled;
            inner(sender);
        };
    };
    count(Form1->BitBtnStart->OnClick);
    count(Form1->BitBtnStop->OnClick);
    count(Form1->Timer1->OnTimer);
    count(Form1->OnShow);
    for (TUpDown *upDown : {Form1->UpDownN, Form1->UpDownT}) {
        upDown->OnChanging = [this, inner = upDown->OnChanging](TObject *s, bool &a, int v) {
            ++m_handled;
            inner(s, a, v);
        };
    }
}

void tst_Application::lateEventAfterClose_data()
{
    QTest::addColumn<std::function<void()>>("event");

    QTest::newRow("Start clicked") << std::function<void()>([] { Form1->BitBtnStart->click(); });
    QTest::newRow("Enter") << std::function<void()>(
            [] { QTest::keyClick(Form1->Widget(), Qt::Key_Return); });
    QTest::newRow("two Enters") << std::function<void()>([] {
        QTest::keyClick(Form1->Widget(), Qt::Key_Return);
        QTest::keyClick(Form1->Widget(), Qt::Key_Enter, Qt::KeypadModifier);
    });
    QTest::newRow("Stop clicked") << std::function<void()>([] { Form1->BitBtnStop->click(); });
    QTest::newRow("Esc") << std::function<void()>(
            [] { QTest::keyClick(Form1->Widget(), Qt::Key_Escape); });
    QTest::newRow("N arrow") << std::function<void()>(
            [] { Form1->UpDownN->Press(TUDBtnType::btNext); });
    QTest::newRow("T arrow") << std::function<void()>(
            [] { Form1->UpDownT->Press(TUDBtnType::btNext); });
    QTest::newRow("timer tick") << std::function<void()>([] {
        Form1->Timer1->SetEnabled(true);
        // The timer's interval is 200 ms: two ticks would be due meanwhile.
        QTest::qWait(450);
    });
    QTest::newRow("show") << std::function<void()>([] { Form1->Show(); });
}

void tst_Application::lateEventAfterClose()
{
    QFETCH(std::function<void()>, event);

    Form1->Show();
    CountHandlers();
    Form1->Close();
    QVERIFY(TApplication::Closing());
    QVERIFY(!Form1->ArrayLock);

    event();
    QCoreApplication::processEvents();

    QCOMPARE(m_handled, 0);
    QVERIFY(Form1->WorkerA.IsNull() && Form1->WorkerB.IsNull() && Form1->WorkerC.IsNull());
    QCOMPARE(Form1->N.load(), 10u);
    QCOMPARE(Form1->T.load(), 100u);
    QCOMPARE(Form1->UpDownN->Position(), 10);
    QCOMPARE(Form1->Label2->Caption(), QStringLiteral("N = 10 элемент(ов)"));
    QCOMPARE(Form2->ListBoxA->Items()->Count(), 0);
    QCOMPARE(m_fixture->errors, QStringList());
}

void tst_Application::queuedCallAfterClose()
{
    AppFixture::SetUpDown(Form1->UpDownT, 10000);
    Form1->Show();
    Form1->BitBtnStart->click();
    // The producer's first line waits in the queue: no event is processed
    // here, so nothing serves it before the close.
    QDeadlineTimer deadline(5000);
    while (platform_detail::SyncHub::Instance().Pending() == 0 && !deadline.hasExpired())
        QThread::msleep(1);
    QCOMPARE(platform_detail::SyncHub::Instance().Pending(), 1u);

    Form1->Close();
    QVERIFY(AppFixture::RunEnded());
    QCOMPARE(platform_detail::SyncHub::Instance().Pending(), 0u);
    QCOMPARE(Form2->ListBoxA->Items()->Count(), 0);
    QCOMPARE(Form1->ProgressBarThreads->Position(), 0);
    QVERIFY(!Form1->ArrayLock);
}

void tst_Application::closeDuringHandlerWaitsForIt()
{
    Form1->Show();
    bool closingInside = true;
    Form1->BitBtnStart->OnClick = [&, start = Form1->BitBtnStart->OnClick](TObject *s) {
        Form1->Close(); // as from a nested loop, e.g. while an error message is shown
        closingInside = TApplication::Closing();
        start(s);
    };
    Form1->BitBtnStart->click();

    QVERIFY(!closingInside);
    // The Start finished, then the close ended its workers before the lock went.
    QVERIFY(TApplication::Closing());
    QVERIFY(!Form1->WorkerA.IsNull());
    QVERIFY(AppFixture::RunEnded());
    QVERIFY(!Form1->ArrayLock);
    QVERIFY(!Form1->Visible());
}

void tst_Application::secondCloseIsIgnored()
{
    Form1->Show();
    int closes = 0;
    Form1->OnClose = [&, close = Form1->OnClose](TObject *s, TCloseAction &a) {
        ++closes;
        close(s, a);
    };
    Form1->Close();
    Form1->Close();
    QCOMPARE(closes, 1);
}

QTEST_MAIN(tst_Application)
#include "tst_application.moc"
