#include "RowMemory.h"

#include <QtTest>

using platform_detail::RowMemory;

Q_DECLARE_METATYPE(RowMemory::Row)
Q_DECLARE_METATYPE(std::optional<RowMemory::Row>)
Q_DECLARE_METATYPE(std::optional<QPoint>)

// The lined-up row kept in line when the window manager frames it anew, and
// never again once the user has moved one of its windows.
class tst_RowMemory : public QObject
{
    Q_OBJECT

private slots:
    void managerChange_data();
    void managerChange();
    void settledAfterLineUp_data();
    void settledAfterLineUp();
};

namespace {

// The row as it stood lined up under a manager (check window 0x100), each
// frame in a holder of its own; the same row framed by another manager, as
// it first puts the windows (each corner moved by the new frame); the row
// with its second window moved by the user.
RowMemory::Row Lined(quint32 manager = 0x100, int top = 20, quint32 holders = 0x200)
{
    RowMemory::Row row{manager, {}};
    const QList<int> widths{187, 155, 155, 156};
    int x = 372;
    for (int i = 0; i < widths.size(); ++i) {
        row.windows.append({QRect(x, 416, widths[i], 242 + top), QMargins(1, top, 1, 1),
                            holders + quint32(i)});
        x += widths[i];
    }
    return row;
}

RowMemory::Row Reframed()
{
    RowMemory::Row row = Lined(0x300, 23, 0x400);
    for (RowMemory::Window &window : row.windows)
        window.outer->translate(4, 3);
    return row;
}

// The row lined up before any manager runs: no frames, each window its own
// holder.
RowMemory::Row Bare()
{
    RowMemory::Row row = Lined(0, 0, 0x800005);
    for (RowMemory::Window &window : row.windows)
        window.frame = QMargins();
    return row;
}

QList<QRect> Outers(const RowMemory::Row &row)
{
    QList<QRect> outers;
    for (const RowMemory::Window &window : row.windows)
        outers.append(*window.outer);
    return outers;
}

RowMemory::Row MovedByUser(RowMemory::Row row)
{
    row.windows[1].outer->moveTopLeft(QPoint(100, 100));
    return row;
}

} // namespace

void tst_RowMemory::managerChange_data()
{
    QTest::addColumn<RowMemory::Row>("remembered");
    // Frames moved with no change of manager, before the manager changes.
    QTest::addColumn<std::optional<RowMemory::Row>>("framesMoved");
    QTest::addColumn<RowMemory::Row>("afterChange");
    QTest::addColumn<std::optional<QPoint>>("lineUpAt");
    QTest::addColumn<bool>("userMoved");

    QTest::newRow("framed anew: lined up where the first stood")
            << Lined() << std::optional<RowMemory::Row>() << Reframed()
            << std::optional<QPoint>(QPoint(372, 416)) << false;
    QTest::newRow("same frames again (extents set as it moves): left alone")
            << Lined() << std::optional<RowMemory::Row>(Lined()) << Lined()
            << std::optional<QPoint>() << false;
    QTest::newRow("only new frame windows: lined up")
            << Lined() << std::optional<RowMemory::Row>() << Lined(0x100, 20, 0x500)
            << std::optional<QPoint>(QPoint(372, 416)) << false;
    QTest::newRow("the user moved a window, then the manager changed: never undone")
            << Lined() << std::optional<RowMemory::Row>(MovedByUser(Lined())) << Reframed()
            << std::optional<QPoint>() << true;
    QTest::newRow("moved by the user in the same frames during the wait")
            << Lined() << std::optional<RowMemory::Row>() << MovedByUser(Lined())
            << std::optional<QPoint>() << true;
    QTest::newRow("moved while another manager framed it: not the user")
            << Lined() << std::optional<RowMemory::Row>(MovedByUser(Reframed())) << Reframed()
            << std::optional<QPoint>(QPoint(372, 416)) << false;
    RowMemory::Row unframed = Lined();
    unframed.windows[0].outer.reset();
    QTest::newRow("the first window's place never known: not kept")
            << unframed << std::optional<RowMemory::Row>() << Reframed() << std::optional<QPoint>()
            << false;
}

void tst_RowMemory::managerChange()
{
    QFETCH(RowMemory::Row, remembered);
    QFETCH(std::optional<RowMemory::Row>, framesMoved);
    QFETCH(RowMemory::Row, afterChange);
    QFETCH(std::optional<QPoint>, lineUpAt);
    QFETCH(bool, userMoved);

    RowMemory memory;
    memory.Remember(remembered);
    if (framesMoved)
        memory.FramesMoved(*framesMoved);
    QCOMPARE(memory.LineUpAgainAt(afterChange), lineUpAt);
    QCOMPARE(memory.UserMoved(), userMoved);
    // Once the user has moved a window, no later change lines the row up.
    if (userMoved)
        QCOMPARE(memory.LineUpAgainAt(Reframed()), std::optional<QPoint>());
}

void tst_RowMemory::settledAfterLineUp_data()
{
    QTest::addColumn<RowMemory::Row>("linedUpBy");
    QTest::addColumn<QList<QRect>>("placed");
    QTest::addColumn<RowMemory::Row>("standing");
    QTest::addColumn<bool>("settled");
    // Where the row is lined up again once it stands in other frames.
    QTest::addColumn<std::optional<QPoint>>("lineUpAt");

    // A manager that shows its check window before it reparents the windows
    // (e.g. fvwm): the row lined up under it, still unframed, and framed
    // during the wait that follows.
    RowMemory::Row checkWindowOnly = Bare();
    checkWindowOnly.manager = 0x300;
    QTest::newRow("lined up with no manager, framed meanwhile: lined up again where put")
            << Bare() << Outers(Bare()) << Reframed() << false
            << std::optional<QPoint>(QPoint(372, 416));
    QTest::newRow("lined up before the manager framed it: lined up again where put")
            << checkWindowOnly << Outers(Bare()) << Reframed() << false
            << std::optional<QPoint>(QPoint(372, 416));
    RowMemory::Row offByOne = Lined();
    offByOne.windows[0].outer->translate(1, 0);
    QTest::newRow("stands in its frames, a pixel from where put: remembered so")
            << Lined() << Outers(Lined()) << offByOne << true << std::optional<QPoint>();
    QTest::newRow("placed by the estimate only, framed meanwhile: lined up again")
            << Lined() << QList<QRect>() << Reframed() << false
            << std::optional<QPoint>(QPoint(372, 416));
    QList<QRect> putBack = Outers(Reframed());
    for (QRect &outer : putBack)
        outer.translate(-4, -3);
    QTest::newRow("lined up again, framed anew once more: where it was put, not where it stood")
            << Reframed() << putBack << Lined(0x500, 20, 0x600) << false
            << std::optional<QPoint>(QPoint(372, 416));
}

void tst_RowMemory::settledAfterLineUp()
{
    QFETCH(RowMemory::Row, linedUpBy);
    QFETCH(QList<QRect>, placed);
    QFETCH(RowMemory::Row, standing);
    QFETCH(bool, settled);
    QFETCH(std::optional<QPoint>, lineUpAt);

    RowMemory memory;
    memory.LinedUp(linedUpBy, placed);
    QCOMPARE(memory.Settled(standing), settled);
    QCOMPARE(memory.LineUpAgainAt(standing), lineUpAt);
    // The row standing in its frames is remembered as it stands: the
    // manager's own pixel is no user's move.
    if (settled) {
        memory.FramesMoved(standing);
        QVERIFY(!memory.UserMoved());
    }
}

QTEST_APPLESS_MAIN(tst_RowMemory)
#include "tst_rowmemory.moc"
