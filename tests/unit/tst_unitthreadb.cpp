/*
 * Checks the digit and palindrome helpers against a table of integers, then compares the verdict
 * lines of a whole run with the values listed as they were made. The run test builds its expected
 * lines with the same two helpers, so only the table test pins down their results. The run test
 * covers the pairing, the numbering and the order of the lines.
 */
#include "AppFixture.h"
#include "Palindrome.h"
#include "ThreePointOrder.h"

#include <QtTest>

class tst_UnitThreadB : public QObject
{
    Q_OBJECT

private slots:
    void palindrome_data();
    void palindrome();
    void runGivesAVerdictPerElement();
};

void tst_UnitThreadB::palindrome_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<bool>("palindrome");
    // A single digit is its own mirror; the negative values show that the sign is dropped, as -7
    // gives "7".
    for (int v = -9; v <= 9; ++v)
        QTest::addRow("%d", v) << v << QString::number(qAbs(v)) << true;
    QTest::newRow("-121") << -121 << "121" << true;
    QTest::newRow("121") << 121 << "121" << true;
    // A trailing zero counts: 10 reads 01 from the other end.
    QTest::newRow("10") << 10 << "10" << false;
    QTest::newRow("-10") << -10 << "10" << false;
    QTest::newRow("100") << 100 << "100" << false;
    QTest::newRow("11") << 11 << "11" << true;
    QTest::newRow("101") << 101 << "101" << true;
    QTest::newRow("-999") << -999 << "999" << true;
    QTest::newRow("-417") << -417 << "417" << false;
    QTest::newRow("991") << 991 << "991" << false;
}

void tst_UnitThreadB::palindrome()
{
    QFETCH(int, value);
    QFETCH(QString, digits);
    QFETCH(bool, palindrome);
    const std::string text = AbsoluteDigits(value);
    QCOMPARE(QString::fromStdString(text), digits);
    QCOMPARE(IsPalindrome(text), palindrome);
}

void tst_UnitThreadB::runGivesAVerdictPerElement()
{
    AppFixture fixture;
    // At each verdict line, how many element lines were in.
    QList<int> elementLinesAtVerdict;
    // Sampled as each verdict arrives, because after the run the count would be 10 for every line.
    connect(Form3->ListBoxB, &TListBox::LineAdded, this,
            [&] { elementLinesAtVerdict.append(Form2->ListBoxA->Items()->Count()); });

    QVERIFY(AppFixture::RunToEnd());
    const QList<int> made = AppFixture::ValuesOf(Form2->ListBoxA);
    const QStringList verdicts = Form3->ListBoxB->Items()->ToStringList();
    QCOMPARE(made.size(), 10);
    QCOMPARE(verdicts.size(), 10);
    const auto verdict = [](int position, int value) {
        return QStringLiteral("A[%1] - %2")
                .arg(position)
                .arg(IsPalindrome(AbsoluteDigits(value)) ? QStringLiteral("Palindrom")
                                                         : QStringLiteral("No"));
    };
    for (int i = 0; i < 10; ++i) {
        // The first, middle and last may be read before, between or after the
        // two exchanges: the verdict must hold for one of their three values.
        const int m = MiddlePosition(10);
        // With 10 elements m is 4. If 7, -2 and 4 were made at 0, 4 and 9, the line for A[1] may
        // judge 7 or -2.
        const bool ordered = i == 0 || i == m || i == 9;
        QVERIFY2(verdicts[i] == verdict(i + 1, made[i])
                         || (ordered
                             && (verdicts[i] == verdict(i + 1, made[0])
                                 || verdicts[i] == verdict(i + 1, made[m])
                                 || verdicts[i] == verdict(i + 1, made[9]))),
                 qPrintable(verdicts[i]));
        // A verdict may not precede the line of its element: the fourth needs at least four lines.
        QVERIFY(elementLinesAtVerdict[i] >= i + 1);
    }
}

QTEST_MAIN(tst_UnitThreadB)
#include "tst_unitthreadb.moc"
