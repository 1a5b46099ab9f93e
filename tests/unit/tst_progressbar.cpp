/*
 * Checks that a progress bar repaints whenever a new position alters its picture, and that what it
 * paints then suits its current palette, size and window activation. Both tests build an
 * AppFixture for each data row, show Form1 and compare grabbed images of its bar. The first steps
 * through the positions and counts paint events with an event filter. The second changes the bar's
 * state between two positions and holds the result against a newly made bar.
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
        // False passes the event on; true would swallow the paint and leave the bar undrawn.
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
    void paintsTheStateItIsIn_data();
    void paintsTheStateItIsIn();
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
    // Paints still pending from showing the window and from SetMax are done here, before counting
    // starts.
    QCoreApplication::processEvents();

    PaintCounter counter(bar);
    QImage shown = bar->grab().toImage();
    int repaints = 0;
    for (int position = 1; position <= max; ++position) {
        // grab() also sends the bar a paint event, so the count is cleared after one grab and read
        // before the next.
        counter.paints = 0;
        bar->SetPosition(position);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const bool repainted = counter.paints > 0;
        const QImage now = bar->grab().toImage();
        // A position left unpainted must look exactly like the one on screen.
        if (!repainted)
            QVERIFY2(now == shown, qPrintable(QStringLiteral("position %1").arg(position)));
        shown = now;
        repaints += repainted;
    }
    QVERIFY(repaints >= 1);
    // With 100 positions at least one must pass without a repaint; the other rows need only one
    // repaint in all.
    if (max == 100)
        QVERIFY2(repaints < max, qPrintable(QString::number(repaints)));
}

void tst_ProgressBar::paintsTheStateItIsIn_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("palette") << QStringLiteral("palette");
    QTest::newRow("resized") << QStringLiteral("resized");
    QTest::newRow("window deactivated") << QStringLiteral("deactivated");
}

// After a change of what the bar is painted from, a new position paints as a
// bar made afresh in the same state does: nothing kept from before the change
// shows.
void tst_ProgressBar::paintsTheStateItIsIn()
{
    QFETCH(QString, change);
    AppFixture fixture;
    Form1->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1->Widget()));
    TProgressBar *bar = Form1->ProgressBarThreads;
    bar->SetMax(10);
    bar->SetPosition(3);
    // The bar's colour tells an active window from an inactive one.
    QPalette twoColours = bar->palette();
    twoColours.setColor(QPalette::Active, QPalette::Highlight, Qt::blue);
    twoColours.setColor(QPalette::Inactive, QPalette::Highlight, Qt::red);
    bar->setPalette(twoColours);
    QWidget other;
    if (change == QLatin1String("deactivated")) {
        QApplication::setActiveWindow(Form1->Widget());
        QVERIFY(bar->isActiveWindow());
    }
    // The bar is painted at position 3 in its old state, so that anything it keeps from painting
    // predates the change.
    QCoreApplication::processEvents();
    (void)bar->grab();

    const auto apply = [&](QWidget *widget) {
        if (change == QLatin1String("palette")) {
            QPalette palette = widget->palette();
            palette.setColor(QPalette::Highlight, Qt::green);
            palette.setColor(QPalette::Window, Qt::yellow);
            widget->setPalette(palette);
        } else if (change == QLatin1String("resized")) {
            widget->resize(widget->width() - 40, widget->height() + 4);
        } else {
            widget->setPalette(twoColours);
        }
    };
    apply(bar);
    if (change == QLatin1String("deactivated")) {
        // Here the change is another window taking the activation; apply() only set the same
        // palette again.
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(!bar->isActiveWindow());
    }
    bar->SetPosition(7);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // Sharing the bar's parent gives the new bar the same window, and so the same active or
    // inactive colours.
    TProgressBar fresh(bar->parentWidget(), QStringLiteral("fresh"), bar->x(), bar->y(),
                       bar->width(), bar->height());
    fresh.setPalette(twoColours);
    // The new bar already takes its size from the resized one; apply() would shrink it twice, say
    // from 200 to 160 to 120 wide.
    if (change == QLatin1String("resized"))
        fresh.resize(bar->size());
    else
        apply(&fresh);
    fresh.SetMax(10);
    fresh.SetPosition(7);
    fresh.show();
    QCoreApplication::processEvents();
    QCOMPARE(bar->grab().toImage(), fresh.grab().toImage());
}

QTEST_MAIN(tst_ProgressBar)
#include "tst_progressbar.moc"
