#include "WindowPlace.h"

#include <QtTest>

using platform_detail::WindowPlace;

// A window's place, kept in device pixels and read in Qt's logical ones: a
// corner asked for comes back as asked at every scale a desktop uses, and a
// place on the screen counts until Qt is told of a newer one.
class tst_WindowPlace : public QObject
{
    Q_OBJECT

private slots:
    void askedCornerComesBack_data();
    void askedCornerComesBack();
    void seenPlaceReadAtTheScale_data();
    void seenPlaceReadAtTheScale();
    void outdatedOnceQtIsToldOfANewerPlace();
};

void tst_WindowPlace::askedCornerComesBack_data()
{
    QTest::addColumn<qreal>("ratio");
    for (const qreal ratio : {1.0, 1.25, 1.5, 1.625, 1.75, 1.875, 2.0, 2.5, 3.0})
        QTest::addRow("%g", ratio) << ratio;
}

// Every logical corner of a screen, the designed ones among them, read back
// unchanged from the device pixel it is kept as.
void tst_WindowPlace::askedCornerComesBack()
{
    QFETCH(qreal, ratio);
    const QMargins frame(1, 20, 1, 1);
    for (int x = -40; x <= 2000; ++x) {
        const QPoint asked(x, 2000 - x);
        const WindowPlace place
                = WindowPlace::FromLogical(asked, ratio, WindowPlace::Source::Asked, frame);
        if (place.LogicalCorner(ratio) != asked)
            QFAIL(qPrintable(QStringLiteral("(%1, %2) came back as (%3, %4)")
                                     .arg(asked.x())
                                     .arg(asked.y())
                                     .arg(place.LogicalCorner(ratio).x())
                                     .arg(place.LogicalCorner(ratio).y())));
        QCOMPARE(place.Frame(), std::optional<QMargins>(frame));
    }
    // Asked on one screen, read before the window is shown on one of
    // another scale: as asked.
    const WindowPlace asked
            = WindowPlace::FromLogical(QPoint(372, 416), ratio, WindowPlace::Source::Asked);
    QCOMPARE(asked.LogicalCorner(ratio == 1.0 ? 2.0 : 1.0), QPoint(372, 416));
}

void tst_WindowPlace::seenPlaceReadAtTheScale_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPoint>("device");
    QTest::addColumn<QPoint>("logical");
    QTest::newRow("scale 1") << 1.0 << QPoint(559, 416) << QPoint(559, 416);
    QTest::newRow("scale 2, odd pixel: to the nearest")
            << 2.0 << QPoint(1119, 833) << QPoint(560, 417);
    QTest::newRow("scale 1.625, the designed corner")
            << 1.625 << QPoint(605, 676) << QPoint(372, 416);
    QTest::newRow("scale 1.25, just below a half") << 1.25 << QPoint(3, 1) << QPoint(2, 1);
    QTest::newRow("left of the screen") << 1.5 << QPoint(-4, -2) << QPoint(-3, -1);
}

void tst_WindowPlace::seenPlaceReadAtTheScale()
{
    QFETCH(qreal, ratio);
    QFETCH(QPoint, device);
    QFETCH(QPoint, logical);
    const QRect outer(device, QSize(304, 426));
    const WindowPlace place = WindowPlace::OnScreen(outer, QMargins(2, 33, 2, 2),
                                                    WindowPlace::Source::Seen, QRect());
    QCOMPARE(place.Outer(), outer);
    QCOMPARE(place.LogicalCorner(ratio), logical);
}

void tst_WindowPlace::outdatedOnceQtIsToldOfANewerPlace()
{
    const QRect qtGeometry(373, 436, 185, 241);
    for (const auto source : {WindowPlace::Source::Placed, WindowPlace::Source::Seen}) {
        const WindowPlace place
                = WindowPlace::OnScreen(QRect(372, 416, 187, 262), QMargins(), source, qtGeometry);
        QVERIFY(!place.OutdatedBy(qtGeometry));
        QVERIFY(place.OutdatedBy(qtGeometry.translated(1, 0)));
    }
    // A place only asked for knows nothing of where the window system put
    // the window.
    for (const auto source : {WindowPlace::Source::Designed, WindowPlace::Source::Asked}) {
        const WindowPlace place = WindowPlace::FromLogical(QPoint(372, 416), 1.0, source);
        QVERIFY(place.OutdatedBy(QRect()));
        QVERIFY(place.OutdatedBy(qtGeometry));
    }
}

QTEST_APPLESS_MAIN(tst_WindowPlace)
#include "tst_windowplace.moc"
