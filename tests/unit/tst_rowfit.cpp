#include "RowFit.h"

#include <QtTest>

namespace RowFit = platform_detail::RowFit;

// The row of windows kept on the screen: where it fits as asked it stays,
// where it does not it moves into the work area, and where it is wider than
// that its windows overlap evenly, in order, tops level.
class tst_RowFit : public QObject
{
    Q_OBJECT

private slots:
    void place_data();
    void place();
    void deviceArea_data();
    void deviceArea();
};

namespace {

// The outer sizes of the control window and the three result windows under
// openbox on a screen of scale 1, and of scale 2.
const QList<QSize> Row{{187, 262}, {155, 262}, {155, 262}, {156, 261}};
const QList<QSize> Row2{{374, 524}, {310, 524}, {310, 524}, {312, 522}};

} // namespace

void tst_RowFit::place_data()
{
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QPoint>("first");
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<QList<QPoint>>("corners");
    QTest::newRow("fits as designed: unchanged")
            << QRect(0, 0, 1280, 800) << QPoint(372, 416) << Row
            << QList<QPoint>{{372, 416}, {559, 416}, {714, 416}, {869, 416}};
    QTest::newRow("a panel that leaves room: unchanged")
            << QRect(0, 30, 1280, 740) << QPoint(372, 416) << Row
            << QList<QPoint>{{372, 416}, {559, 416}, {714, 416}, {869, 416}};
    QTest::newRow("800x600: left and up, just enough")
            << QRect(0, 0, 800, 600) << QPoint(372, 416) << Row
            << QList<QPoint>{{147, 338}, {334, 338}, {489, 338}, {644, 338}};
    QTest::newRow("above a top panel: down to it")
            << QRect(0, 30, 1280, 770) << QPoint(372, 10) << Row
            << QList<QPoint>{{372, 30}, {559, 30}, {714, 30}, {869, 30}};
    QTest::newRow("left of a left panel: right to it")
            << QRect(48, 0, 1232, 800) << QPoint(0, 416) << Row
            << QList<QPoint>{{48, 416}, {235, 416}, {390, 416}, {545, 416}};
    QTest::newRow("scale 2 on 1920x1080")
            << QRect(0, 0, 1920, 1080) << QPoint(744, 832) << Row2
            << QList<QPoint>{{614, 556}, {988, 556}, {1298, 556}, {1608, 556}};
    // 53 pixels too wide: overlaps of 18, 18 and 17, the last window's right
    // edge on the work area's.
    QTest::newRow("wider than the work area: even overlaps")
            << QRect(0, 0, 600, 400) << QPoint(372, 416) << Row
            << QList<QPoint>{{0, 138}, {169, 138}, {306, 138}, {444, 138}};
    QTest::newRow("taller than the work area: tops at its top")
            << QRect(0, 20, 1280, 200) << QPoint(372, 416) << Row
            << QList<QPoint>{{372, 20}, {559, 20}, {714, 20}, {869, 20}};
    QTest::newRow("one window") << QRect(0, 0, 800, 600) << QPoint(700, 500)
                                << QList<QSize>{{187, 262}} << QList<QPoint>{{613, 338}};
    QTest::newRow("no window") << QRect(0, 0, 800, 600) << QPoint(0, 0) << QList<QSize>{}
                               << QList<QPoint>{};
}

void tst_RowFit::place()
{
    QFETCH(QRect, workArea);
    QFETCH(QPoint, first);
    QFETCH(QList<QSize>, sizes);
    QFETCH(QList<QPoint>, corners);
    QCOMPARE(RowFit::Place(workArea, first, sizes), corners);
}

Q_DECLARE_METATYPE(std::optional<QRect>)

void tst_RowFit::deviceArea_data()
{
    QTest::addColumn<QRect>("logical");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<std::optional<QRect>>("screen");
    QTest::addColumn<QRect>("area");
    QTest::newRow("scale 1") << QRect(0, 0, 1280, 800) << 1.0
                             << std::optional<QRect>({0, 0, 1280, 800}) << QRect(0, 0, 1280, 800);
    QTest::newRow("scale 2") << QRect(0, 0, 960, 540) << 2.0
                             << std::optional<QRect>({0, 0, 1920, 1080}) << QRect(0, 0, 1920, 1080);
    // 1280x800 is 787.7x492.3 logical pixels, which Qt tells as 788x492:
    // scaled back, 1280.5 would end the row a pixel past the screen.
    QTest::newRow("scale 1.625: not past the screen's edge")
            << QRect(0, 0, 788, 492) << 1.625 << std::optional<QRect>({0, 0, 1280, 800})
            << QRect(0, 0, 1280, 800);
    QTest::newRow("scale 1.875") << QRect(0, 0, 683, 427) << 1.875
                                 << std::optional<QRect>({0, 0, 1280, 800})
                                 << QRect(0, 0, 1280, 800);
    QTest::newRow("a top panel at scale 1.25")
            << QRect(0, 24, 1024, 616) << 1.25 << std::optional<QRect>({0, 0, 1280, 800})
            << QRect(0, 30, 1280, 770);
    QTest::newRow("screen not told: as scaled")
            << QRect(0, 0, 788, 492) << 1.625 << std::optional<QRect>() << QRect(0, 0, 1281, 800);
}

void tst_RowFit::deviceArea()
{
    QFETCH(QRect, logical);
    QFETCH(qreal, ratio);
    QFETCH(std::optional<QRect>, screen);
    QFETCH(QRect, area);
    QCOMPARE(RowFit::DeviceArea(logical, ratio, screen), area);
}

QTEST_MAIN(tst_RowFit)
#include "tst_rowfit.moc"
