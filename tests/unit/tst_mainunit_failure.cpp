#include "AppFixture.h"
#include "Palindrome.h"
#include "ThreePointOrder.h"

#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <cstring>

// The control window when the system refuses a worker thread: Start shows the
// standard error message, the workers made before the refusal run to their
// end, and the next Start works as ever.
class tst_MainUnitFailure : public AppFixtureTest
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        platform_testing::FailThreadCreation(0);
        platform_testing::FailSynchronize(0);
        AppFixtureTest::cleanup();
    }

    void refusedWorker_data();
    void refusedWorker();
    void producerFails_data();
    void producerFails();
};

namespace {

// "Thread B" must hold one verdict line per element "Thread A" lists, in order,
// each right for the value as made; with ordered set, the orderer ran, and a
// verdict on one of its three positions may concern any of their values.
bool VerdictsFit(const QList<int> &made, bool ordered)
{
    const QStringList lines = Form3->ListBoxB->Items()->ToStringList();
    if (lines.size() != made.size())
        return false;
    const int n = int(made.size());
    const int M = MiddlePosition(uint32_t(n)), L = n - 1;
    for (int i = 0; i < n; ++i) {
        QList<int> values{made[i]};
        if (ordered && (i == 0 || i == M || i == L))
            values = {made[0], made[M], made[L]};
        bool right = false;
        for (int v : values) {
            const QString verdict = IsPalindrome(AbsoluteDigits(v)) ? QStringLiteral("Palindrom")
                                                                    : QStringLiteral("No");
            right = right || lines[i] == QStringLiteral("A[%1] - %2").arg(i + 1).arg(verdict);
        }
        if (!right)
            return false;
    }
    return true;
}

} // namespace

void tst_MainUnitFailure::refusedWorker_data()
{
    QTest::addColumn<int>("refused"); // 1 = the producer, 2 = the checker, 3 = the orderer
    QTest::addColumn<bool>("midRun"); // Start pressed while an earlier run still works

    QTest::newRow("producer refused") << 1 << false;
    QTest::newRow("checker refused") << 2 << false;
    QTest::newRow("orderer refused") << 3 << false;
    QTest::newRow("producer refused in mid-run") << 1 << true;
    QTest::newRow("checker refused in mid-run") << 2 << true;
    QTest::newRow("orderer refused in mid-run") << 3 << true;
}

void tst_MainUnitFailure::refusedWorker()
{
    QFETCH(int, refused);
    QFETCH(bool, midRun);

    const int n = 4;
    AppFixture::SetUpDown(Form1->UpDownN, midRun ? 50 : n);
    if (midRun) {
        Form1->BitBtnStart->click();
        QTRY_VERIFY_WITH_TIMEOUT(Form2->ListBoxA->Items()->Count() >= 2, 10000);
        AppFixture::SetUpDown(Form1->UpDownN, n);
    }

    platform_testing::FailThreadCreation(refused);
    Form1->BitBtnStart->click();
    const QString expected = QStringLiteral("Thread creation error: ")
            + QString::fromLocal8Bit(std::strerror(EAGAIN));
    QCOMPARE(m_fixture->errors, QStringList{expected});

    // The workers made before the refusal go on; none of an earlier run is left.
    QVERIFY(QTest::qWaitFor(AppFixture::RunEnded, 20000));
    const QList<int> made = AppFixture::ValuesOf(Form2->ListBoxA);
    QCOMPARE(made.size(), refused > 1 ? n : 0);
    QCOMPARE(Form2->ListBoxA->Items()->Count(), made.size());
    if (refused > 1)
        QCOMPARE(Form1->ProgressBarThreads->Position(), n);
    QCOMPARE(Form3->ListBoxB->Items()->Count(), refused > 2 ? n : 0);
    if (refused > 2)
        QVERIFY(VerdictsFit(made, false));
    QCOMPARE(Form4->ListBox1->Items()->Count(), 0);
    if (refused > 1)
        QCOMPARE(AppFixture::ElementsOf(), made); // no orderer: the array stays as made

    // The program keeps working: the next Start makes all three workers.
    QVERIFY(AppFixture::RunToEnd());
    QCOMPARE(m_fixture->errors.size(), 1);
    const QList<int> again = AppFixture::ValuesOf(Form2->ListBoxA);
    QCOMPARE(again.size(), n);
    QVERIFY(VerdictsFit(again, true));
    const QList<int> ordered = AppFixture::ValuesOf(Form4->ListBox1);
    QCOMPARE(ordered.size(), n);
    QCOMPARE(ordered, AppFixture::ElementsOf());
    const int M = MiddlePosition(uint32_t(n));
    QVERIFY(ordered[0] <= ordered[M] && ordered[M] <= ordered[n - 1]);
}

void tst_MainUnitFailure::producerFails_data()
{
    QTest::addColumn<int>("n");

    QTest::newRow("N = 1") << 1;
    QTest::newRow("N = 2") << 2;
    QTest::newRow("N = 10") << 10;
}

// A producer whose element line fails ends quietly; the checker and the orderer
// end too instead of waiting for elements that will never come.
void tst_MainUnitFailure::producerFails()
{
    QFETCH(int, n);

    AppFixture::SetUpDown(Form1->UpDownN, n);
    // The first synchronized call of a run is the producer's first line.
    platform_testing::FailSynchronize(1);
    Form1->BitBtnStart->click();
    QVERIFY(QTest::qWaitFor(AppFixture::RunEnded, 5000));
    QVERIFY(Form1->WorkerA.FatalException());
    QVERIFY(!Form1->WorkerB.FatalException() && !Form1->WorkerC.FatalException());
    QCOMPARE(Form1->Produced.load(), 0u);
    QCOMPARE(Form2->ListBoxA->Items()->Count(), 0);
    QCOMPARE(Form3->ListBoxB->Items()->Count(), 0);
    QCOMPARE(Form4->ListBox1->Items()->Count(), 0);
    QCOMPARE(m_fixture->errors, QStringList());

    // The next run is whole.
    QVERIFY(AppFixture::RunToEnd());
    QCOMPARE(Form2->ListBoxA->Items()->Count(), n);
    QCOMPARE(Form3->ListBoxB->Items()->Count(), n);
    QCOMPARE(Form4->ListBox1->Items()->Count(), n);
}

QTEST_MAIN(tst_MainUnitFailure)
#include "tst_mainunit_failure.moc"
