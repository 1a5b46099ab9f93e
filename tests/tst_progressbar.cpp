/*
 * Steps the control window's progress bar from position 1 to max and checks that a step which
 * caused no paint would have looked the same anyway. An event filter tells whether the bar
 * painted, and an image grabbed after each step shows how it looks now. Each data row supplies one
 * max.
 */
#include "AppFixture.h"

#include <QtTest>

namespace {

// Counts the paints of one widget.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on to the widget; true would swallow its paints.
        return false;
    }
};

} // namespace

class tst_ProgressBar : public QObject
{
    Q_OBJECT

private slots:
    void repaintsOnlyWhenItsLookChanges_data();
    void repaintsOnlyWhenItsLookChanges();
};

void tst_ProgressBar::repaintsOnlyWhenItsLookChanges_data()
{
    QTest::addColumn<int>("max");
    QTest::newRow("N = 1") << 1;
    QTest::newRow("N = 3") << 3;
    QTest::newRow("N = 7") << 7;
    QTest::newRow("N = 20") << 20;
    QTest::newRow("N = 37") << 37;
    QTest::newRow("N = 100") << 100;
    QTest::newRow("N = 1000, more positions than pixels") << 1000;
}

void tst_ProgressBar::repaintsOnlyWhenItsLookChanges()
{
    QFETCH(int, max);
    AppFixture fixture;
    Form1->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1->Widget()));
    TProgressBar *bar = Form1->ProgressBarThreads;
    bar->SetMax(max);
    QCoreApplication::processEvents();

    PaintCounter counter(bar);
    QImage shown = bar->grab().toImage();
    int repaints = 0;
    for (int position = 1; position <= max; ++position) {
        counter.paints = 0;
        bar->SetPosition(position);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // Read before grab(), which renders the widget and so sends a paint event of its own; the
        // reset at the top of the next pass drops that one.
        const bool repainted = counter.paints > 0;
        const QImage now = bar->grab().toImage();
        // A position left unpainted must look exactly like the one on screen.
        if (!repainted)
            QVERIFY2(now == shown, qPrintable(QStringLiteral("position %1").arg(position)));
        shown = now;
        repaints += repainted;
    }
    QVERIFY(repaints >= 1);
    // Only this row demands a saving: 99 repaints pass, 100 fail.
    if (max == 100)
        QVERIFY2(repaints < max, qPrintable(QString::number(repaints)));
}

QTEST_MAIN(tst_ProgressBar)
#include "tst_progressbar.moc"
