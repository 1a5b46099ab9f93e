/*
 * Tests the three-point ordering at two levels: directly on small arrays, and through runs started
 * from Form1. A finished run is checked by comparing ListBoxA, which keeps the values as made,
 * with ListBox1, which shows the array after the exchanges. The last test stops a run early and
 * checks that no ordering took place.
 */
#include "AppFixture.h"
#include "Lock.h"
#include "ThreePointOrder.h"

#include <QtTest>

#include <algorithm>

class tst_UnitThreadC : public QObject
{
    Q_OBJECT

private slots:
    void order_data();
    void order();
    void run_data();
    void run();
    void stopWhileWaitingKeepsEverything();
};

void tst_UnitThreadC::order_data()
{
    QTest::addColumn<QList<int>>("array");
    QTest::addColumn<int>("middle");
    QTest::addColumn<QList<int>>("ordered");

    // The smallest, -2 at position 4, changes places with 7; then 4 at the end is less than 7 in
    // the middle, and those two are exchanged.
    QTest::newRow("N = 10, 7 -2 4") << QList<int>{7, 1, 2, 3, -2, 5, 6, 8, 9, 4} << 4
                                    << QList<int>{-2, 1, 2, 3, 4, 5, 6, 8, 9, 7};
    QTest::newRow("N = 11") << QList<int>{9, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1} << 5
                            << QList<int>{1, 0, 0, 0, 0, 5, 0, 0, 0, 0, 9};
    // First and middle are both position 0, so the first exchange does all the work and the second
    // swaps position 0 with itself.
    QTest::newRow("N = 2, middle is first") << QList<int>{8, -3} << 0 << QList<int>{-3, 8};
    QTest::newRow("N = 2, already ordered") << QList<int>{-3, 8} << 0 << QList<int>{-3, 8};
    QTest::newRow("N = 1") << QList<int>{42} << 0 << QList<int>{42};
    // On a tie the earlier position wins: the first exchange gives 1 0 5 0 1, the second 1 0 1 0
    // 5.
    QTest::newRow("5 1 1") << QList<int>{5, 0, 1, 0, 1} << 2 << QList<int>{1, 0, 1, 0, 5};
    QTest::newRow("1 5 5 stay") << QList<int>{1, 7, 5, 7, 5} << 2 << QList<int>{1, 7, 5, 7, 5};
    QTest::newRow("3 3 3 stay") << QList<int>{3, 2, 3, 4, 3} << 2 << QList<int>{3, 2, 3, 4, 3};
    QTest::newRow("max first") << QList<int>{9, 5, 1} << 1 << QList<int>{1, 5, 9};
    QTest::newRow("descending, N = 4") << QList<int>{4, 3, 2, 1} << 1 << QList<int>{1, 3, 2, 4};
    QTest::newRow("extremes") << QList<int>{999, 0, -999} << 1 << QList<int>{-999, 0, 999};
}

void tst_UnitThreadC::order()
{
    QFETCH(QList<int>, array);
    QFETCH(int, middle);
    QFETCH(QList<int>, ordered);

    const uint32_t n = uint32_t(array.size());
    QCOMPARE(MiddlePosition(n), middle);
    std::vector<int32_t> E(array.begin(), array.end());
    TLock lock;
    // Scratch variables for the exchanges; their final values are not part of the result checked
    // here.
    int32_t minIndex = 0;
    int32_t held = 0;
    OrderThreePoints(E.data(), n, lock, minIndex, held);
    QCOMPARE(QList<int>(E.begin(), E.end()), ordered);
}

void tst_UnitThreadC::run_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("N = 1") << 1;
    QTest::newRow("N = 2") << 2;
    QTest::newRow("N = 10") << 10;
    QTest::newRow("N = 11") << 11;
}

void tst_UnitThreadC::run()
{
    QFETCH(int, n);
    AppFixture fixture;
    AppFixture::SetUpDown(Form1->UpDownN, n);
    QVERIFY(AppFixture::RunToEnd());

    const QList<int> made = AppFixture::ValuesOf(Form2->ListBoxA);
    const QList<int> shown = AppFixture::ValuesOf(Form4->ListBox1);
    QCOMPARE(made.size(), n);
    QCOMPARE(shown, AppFixture::ElementsOf());

    // "Thread C" is "Thread A" with only the first, middle and last ordered.
    const int m = MiddlePosition(uint(n));
    const int l = n - 1;
    QList<int> expected = made;
    QList<int> three{made[0], made[m], made[l]};
    std::sort(three.begin(), three.end());
    expected[0] = three[0];
    expected[l] = three[2];
    // For n = 2, m is 0 and the first value is in the list twice. From 8 and -3 the sorted three
    // are -3, 8, 8, and taking three[1] would overwrite the minimum at position 0.
    expected[m] = n == 1 ? three[0] : (n == 2 ? three[0] : three[1]);
    QCOMPARE(shown, expected);

    QCOMPARE(Form4->Labelmin->Caption(), QStringLiteral("минимальный - A[1]=%1").arg(shown[0]));
    QCOMPARE(Form4->Labelaverage->Caption(),
             QStringLiteral("средний - A[%1]=%2").arg(m + 1).arg(shown[m]));
    QCOMPARE(Form4->Labelmax->Caption(),
             QStringLiteral("максимальный - A[%1]=%2").arg(n).arg(shown[l]));
}

void tst_UnitThreadC::stopWhileWaitingKeepsEverything()
{
    AppFixture fixture;
    // A short complete run first, so that the labels hold real results which the stopped run could
    // disturb.
    AppFixture::SetUpDown(Form1->UpDownN, 2);
    QVERIFY(AppFixture::RunToEnd());
    const QString min = Form4->Labelmin->Caption();
    const QString average = Form4->Labelaverage->Caption();
    const QString max = Form4->Labelmax->Caption();

    AppFixture::SetUpDown(Form1->UpDownN, 100);
    Form1->BitBtnStart->click();
    // Three lines of 100 put the stop well before the last element, while the orderer is still
    // waiting.
    QTRY_VERIFY_WITH_TIMEOUT(Form2->ListBoxA->Items()->Count() >= 3, 5000);
    Form1->BitBtnStop->click();
    QVERIFY(QTest::qWaitFor(AppFixture::RunEnded, 5000));

    // Start does not reset the labels, and an orderer stopped in its wait
    // neither exchanges nor shows anything.
    QCOMPARE(Form4->Labelmin->Caption(), min);
    QCOMPARE(Form4->Labelaverage->Caption(), average);
    QCOMPARE(Form4->Labelmax->Caption(), max);
    // The finished run had put two lines here, so zero also shows that the list was emptied since.
    QCOMPARE(Form4->ListBox1->Items()->Count(), 0);
    const QList<int> made = AppFixture::ValuesOf(Form2->ListBoxA);
    // Only the listed part is compared, as the array is sized for all 100 elements.
    QCOMPARE(AppFixture::ElementsOf().mid(0, made.size()), made);
}

QTEST_MAIN(tst_UnitThreadC)
#include "tst_unitthreadc.moc"
