/*
 * Checks the producer, from the text of one line to whole runs driven through the main form. The
 * run tests compare three views of the same progress: the lines in ListBoxA, the progress bar and
 * the Produced counter. Their order matters, because ThreadA lists an element first and raises
 * Produced after the pause that follows. The last test relies on the generator being seeded with
 * the time in whole seconds.
 */
#include "AppFixture.h"
#include "ThreePointOrder.h"

#include <QtTest>

#include <ctime>

class tst_UnitThreadA : public AppFixtureTest
{
    Q_OBJECT

private slots:
    void elementLine_data();
    void elementLine();
    void run_data();
    void run();
    void stopEndsWithoutFurtherLine();
    void sameSecondSameValues();
};

void tst_UnitThreadA::elementLine_data()
{
    QTest::addColumn<uint>("position");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("line");
    QTest::newRow("negative") << 3u << -417 << "A[3] = -417";
    QTest::newRow("zero") << 1u << 0 << "A[1] = 0";
    QTest::newRow("largest") << 100u << 999 << "A[100] = 999";
    QTest::newRow("smallest") << 10u << -999 << "A[10] = -999";
}

void tst_UnitThreadA::elementLine()
{
    QFETCH(uint, position);
    QFETCH(int, value);
    QFETCH(QString, line);
    QCOMPARE(ElementLine(position, value), line);
}

void tst_UnitThreadA::run_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("N = 1") << 1;
    QTest::newRow("N = 10") << 10;
}

void tst_UnitThreadA::run()
{
    QFETCH(int, n);
    AppFixture::SetUpDown(Form1->UpDownN, n);

    // At each new line: the progress bar already shows it, and the count of
    // finished elements has not passed it yet.
    QList<int> progressAtLine;
    QList<uint> producedAtLine;
    // Looks at the form while the line is being added, a moment that cannot be reconstructed once
    // the run is over.
    connect(Form2->ListBoxA, &TListBox::LineAdded, this, [&] {
        progressAtLine.append(Form1->ProgressBarThreads->Position());
        producedAtLine.append(Form1->Produced.load());
    });

    QVERIFY(AppFixture::RunToEnd());
    const QList<int> made = AppFixture::ValuesOf(Form2->ListBoxA);
    QCOMPARE(made.size(), n);
    for (int value : made)
        QVERIFY2(value >= -999 && value <= 999, qPrintable(QString::number(value)));
    QCOMPARE(Form1->ProgressBarThreads->Position(), n);
    QCOMPARE(Form1->ProgressBarThreads->Max(), n);
    QCOMPARE(Form1->Produced.load(), uint(n));
    for (int i = 0; i < n; ++i) {
        // For n = 10 the bar must read 1 to 10 and Produced 0 to 9 at the successive lines.
        QCOMPARE(progressAtLine[i], i + 1);
        QCOMPARE(producedAtLine[i], uint(i));
    }

    // The array holds the values as made, but for the three ordered positions.
    const QList<int> final = AppFixture::ElementsOf();
    // For n = 10 this is 4, so positions 0, 4 and 9 are left out below: the ordering may have
    // exchanged them after they were listed.
    const int m = MiddlePosition(uint(n));
    for (int i = 0; i < n; ++i) {
        if (i != 0 && i != m && i != n - 1)
            QCOMPARE(final[i], made[i]);
    }
}

void tst_UnitThreadA::stopEndsWithoutFurtherLine()
{
    AppFixture::SetUpDown(Form1->UpDownN, 100);
    // A long pause leaves time for the stop to arrive between the second line and a third.
    AppFixture::SetUpDown(Form1->UpDownT, 500);
    Form1->BitBtnStart->click();
    QTRY_VERIFY_WITH_TIMEOUT(Form2->ListBoxA->Items()->Count() == 2, 5000);
    Form1->BitBtnStop->click();
    QVERIFY(QTest::qWaitFor(AppFixture::RunEnded, 5000));
    QCOMPARE(Form2->ListBoxA->Items()->Count(), 2);
    // The second element was stored and listed, but the stop during its pause makes ThreadA return
    // before counting it.
    QCOMPARE(Form1->Produced.load(), 1u);
}

void tst_UnitThreadA::sameSecondSameValues()
{
    AppFixture::SetUpDown(Form1->UpDownN, 2);
    // Two runs take 0.4 s; try again when they straddle a second.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Taken before the first run so that one comparison after the second covers both seeds.
        const std::time_t before = std::time(nullptr);
        QVERIFY(AppFixture::RunToEnd());
        const QStringList first = Form2->ListBoxA->Items()->ToStringList();
        QVERIFY(AppFixture::RunToEnd());
        const QStringList second = Form2->ListBoxA->Items()->ToStringList();
        // The second changed during the attempt, so the seeds may differ and the lists prove
        // nothing.
        if (std::time(nullptr) != before)
            continue;
        QCOMPARE(first.size(), 2);
        QCOMPARE(second, first);
        return;
    }
    QFAIL("no two runs fell within one second");
}

QTEST_MAIN(tst_UnitThreadA)
#include "tst_unitthreada.moc"
