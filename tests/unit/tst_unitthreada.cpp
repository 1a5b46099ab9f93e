/*
 * Checks the producer side of the application: the pure functions that format an element line and
 * map a raw draw to a value, then whole runs driven through the forms. The run tests set the
 * inputs on Form1, let the run end, and read the values back from the lines in Form2's list box.
 * They rely on the rules the table tests pin down, since a run's values are replayed here with
 * ElementValue over std::rand().
 */
#include "AppFixture.h"
#include "ElementValue.h"
#include "ThreePointOrder.h"

#include <QtTest>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <set>

class tst_UnitThreadA : public AppFixtureTest
{
    Q_OBJECT

private slots:
    void elementLine_data();
    void elementLine();
    void elementValue_data();
    void elementValue();
    void manyDrawsSpanExactlyTheRange();
    void runDrawsFromTheGeneratorSeededWithTheTime();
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

void tst_UnitThreadA::elementValue_data()
{
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("value");
    QTest::newRow("0 gives the smallest") << 0 << -999;
    // The rows fit r % 1999 - 999: 998 gives 998 - 999 = -1, and 3997 leaves remainder 1998, hence
    // 999.
    QTest::newRow("998") << 998 << -1;
    QTest::newRow("999 gives 0") << 999 << 0;
    QTest::newRow("1998 gives the largest") << 1998 << 999;
    QTest::newRow("1999 wraps to the smallest") << 1999 << -999;
    QTest::newRow("3997") << 3997 << 999;
    QTest::newRow("the largest draw") << INT_MAX << INT_MAX % 1999 - 999;
}

void tst_UnitThreadA::elementValue()
{
    QFETCH(int, r);
    QFETCH(int, value);
    QCOMPARE(ElementValue(r), value);
}

// Over many draws of the generator every value from −999 to 999 comes, and
// no other.
void tst_UnitThreadA::manyDrawsSpanExactlyTheRange()
{
    // A fixed seed makes the draws repeatable; 200000 draws give each of the 1999 values about 100
    // chances to appear.
    std::srand(12345);
    std::set<int> seen;
    for (int i = 0; i < 200000; ++i) {
        const int value = ElementValue(std::rand());
        QVERIFY2(value >= -999 && value <= 999, qPrintable(QString::number(value)));
        seen.insert(value);
    }
    // 999 negative values, zero and 999 positive ones make 1999; the set drops duplicates and is
    // sorted, so its ends are the extremes.
    QCOMPARE(int(seen.size()), 1999);
    QCOMPARE(*seen.begin(), -999);
    QCOMPARE(*seen.rbegin(), 999);
}

// The producer's values are those of the generator seeded with the calendar
// time in seconds at the start of its run, drawn one per element.
void tst_UnitThreadA::runDrawsFromTheGeneratorSeededWithTheTime()
{
    AppFixture::SetUpDown(Form1->UpDownN, 20);
    const std::time_t before = std::time(nullptr);
    QVERIFY(AppFixture::RunToEnd());
    const std::time_t after = std::time(nullptr);
    // Read from the lines, not from the array, where three positions are put in order and may no
    // longer hold the values as drawn.
    const QList<int> made = AppFixture::ValuesOf(Form2->ListBoxA);
    QCOMPARE(made.size(), 20);
    bool matched = false;
    // The seed was taken somewhere between the two clock readings, so each second in that span is
    // tried, both ends included. Readings of 1000 and 1001 mean two candidates.
    for (std::time_t seed = before; seed <= after && !matched; ++seed) {
        // Reseeds the process-wide generator, which is harmless to the run because it has already
        // ended.
        std::srand(static_cast<unsigned>(seed));
        QList<int> drawn;
        for (int i = 0; i < made.size(); ++i)
            drawn.append(ElementValue(std::rand()));
        matched = drawn == made;
    }
    QVERIFY2(matched,
             qPrintable(QStringLiteral("values not drawn from the seeded generator: ")
                        + Form2->ListBoxA->Items()->ToStringList().join(u'|')));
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
    // Samples both counters as each line arrives. With N = 10 the third line must find the bar at
    // 3 and Produced at 2, so moving the count ahead of the line, or the bar behind it, fails the
    // test.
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
        QCOMPARE(progressAtLine[i], i + 1);
        QCOMPARE(producedAtLine[i], uint(i));
    }

    // The array holds the values as made, but for the three ordered positions.
    const QList<int> final = AppFixture::ElementsOf();
    const int m = MiddlePosition(uint(n));
    for (int i = 0; i < n; ++i) {
        // With N = 1 the only element is also the first, so nothing is compared.
        if (i != 0 && i != m && i != n - 1)
            QCOMPARE(final[i], made[i]);
    }
}

void tst_UnitThreadA::stopEndsWithoutFurtherLine()
{
    AppFixture::SetUpDown(Form1->UpDownN, 100);
    AppFixture::SetUpDown(Form1->UpDownT, 500);
    Form1->BitBtnStart->click();
    // The count must be seen at exactly 2, so the poll and the click on stop have to fit in before
    // the third line.
    QTRY_VERIFY_WITH_TIMEOUT(Form2->ListBoxA->Items()->Count() == 2, 5000);
    Form1->BitBtnStop->click();
    QVERIFY(QTest::qWaitFor(AppFixture::RunEnded, 5000));
    QCOMPARE(Form2->ListBoxA->Items()->Count(), 2);
    // The second line is out but its element is not yet counted, the same order run() checks.
    QCOMPARE(Form1->Produced.load(), 1u);
}

void tst_UnitThreadA::sameSecondSameValues()
{
    AppFixture::SetUpDown(Form1->UpDownN, 2);
    // Two runs take 0.4 s; try again when they straddle a second.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        QVERIFY(AppFixture::RunToEnd());
        const QStringList first = Form2->ListBoxA->Items()->ToStringList();
        QVERIFY(AppFixture::RunToEnd());
        const QStringList second = Form2->ListBoxA->Items()->ToStringList();
        // The clock is compared across both runs: from 10.3 s to 10.7 s counts, from 10.8 s to
        // 11.2 s is tried again, as the seeds may differ.
        if (std::time(nullptr) != before)
            continue;
        // Keeps two empty lists from passing as equal.
        QCOMPARE(first.size(), 2);
        QCOMPARE(second, first);
        return;
    }
    QFAIL("no two runs fell within one second");
}

QTEST_MAIN(tst_UnitThreadA)
#include "tst_unitthreada.moc"
