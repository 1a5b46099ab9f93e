#include "x11/FrameProbe.h"

#include <QtTest>

using namespace platform_detail::x11;

Q_DECLARE_METATYPE(std::optional<QMargins>)

namespace {

QList<int> Numbers(const QString &text)
{
    QList<int> numbers;
    for (const QString &item : text.split(u',', Qt::SkipEmptyParts))
        numbers.append(item.toInt());
    return numbers;
}

WindowGeometry Geometry(const QString &text)
{
    const QList<int> n = Numbers(text);
    return n.size() == 6 ? WindowGeometry{n[0], n[1], n[2], n[3], n[4], n[5]} : WindowGeometry{};
}

// Runs as value*count, as record_frame prints them.
QList<uint8_t> Runs(const QString &text)
{
    QList<uint8_t> line;
    for (const QString &run : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = run.split(u'*');
        for (int i = 0; i < parts[1].toInt(); ++i)
            line.append(uint8_t(parts[0].toInt()));
    }
    return line;
}

// The replies as tests/support/record_frame prints them.
FrameReplies Parse(const QString &recorded)
{
    FrameReplies r;
    for (const QString &field : recorded.split(u' ', Qt::SkipEmptyParts)) {
        const QString key = field.section(u'=', 0, 0);
        const QString value = field.section(u'=', 1);
        if (key == u"viewable")
            r.viewable = value == u"1";
        else if (key == u"extents")
            for (int item : Numbers(value))
                r.extents.append(uint32_t(item));
        else if (key == u"reparented")
            r.reparented = value == u"1";
        else if (key == u"read")
            r.geometryRead = value == u"1";
        else if (key == u"top")
            r.top = Geometry(value);
        else if (key == u"client")
            r.client = Geometry(value);
        else if (key == u"at")
            r.clientInRoot = QPoint(Numbers(value).value(0), Numbers(value).value(1));
        else if (key == u"row")
            r.alphaRow = Runs(value);
        else if (key == u"column")
            r.alphaColumn = Runs(value);
    }
    return r;
}

// Replies recorded with tests/support/record_frame from the program's control window
// (and the narrower last result window, "Thread C"), the row settled, under
// each manager on a 1280x800 screen.
const char Openbox[] = "viewable=1 extents=1,1,20,1 reparented=0 read=0";
const char Fvwm[] = "viewable=1 extents=5,5,23,5 reparented=0 read=0";
const char Fluxbox[] = "viewable=1 extents=1,1,20,1 reparented=0 read=0";
const char Mutter[] = "viewable=1 extents=0,0,37,0 reparented=0 read=0";
// weston's X window manager: no extents, a 32-bit frame window with a
// translucent shadow around the opaque frame.
const char Weston[]
        = "viewable=1 extents= reparented=1 read=1 top=340,384,261,338,0,32 client=38,59,185,241,0,"
          "24 at=378,443 row=0*20,1*1,2*1,3*1,4*1,6*1,9*1,12*1,16*1,20*1,26*1,32*1,38*1,255*197,"
          "108*1,106*1,103*1,99*1,94*1,89*1,83*1,76*1,69*1,61*1,53*1,46*1,38*1,32*1,26*1,20*1,16*1,"
          "12*1,9*1,6*1,4*1,3*1,2*1,1*1,0*8 column=0*20,1*1,2*1,3*1,4*1,6*1,9*1,12*1,15*1,20*1,"
          "26*1,32*1,38*1,255*274,108*1,106*1,103*1,99*1,94*1,89*1,83*1,76*1,69*1,61*1,53*1,46*1,"
          "38*1,32*1,26*1,20*1,15*1,12*1,9*1,6*1,4*1,3*1,2*1,1*1,0*8";
const char WestonThreadC[]
        = "viewable=1 extents= reparented=1 read=1 top=867,384,230,337,0,32 client=38,59,154,240,0,"
          "24 at=905,443 row=0*20,1*1,2*1,3*1,4*1,6*1,9*1,12*1,16*1,20*1,26*1,32*1,38*1,255*166,"
          "108*1,106*1,103*1,99*1,94*1,89*1,83*1,76*1,69*1,61*1,53*1,46*1,38*1,32*1,26*1,20*1,16*1,"
          "12*1,9*1,6*1,4*1,3*1,2*1,1*1,0*8 column=0*20,1*1,2*1,3*1,4*1,6*1,9*1,12*1,15*1,20*1,"
          "26*1,32*1,38*1,255*273,108*1,106*1,103*1,99*1,94*1,89*1,83*1,76*1,69*1,61*1,53*1,46*1,"
          "38*1,32*1,26*1,20*1,15*1,12*1,9*1,6*1,4*1,3*1,2*1,1*1,0*8";
// i3 (a floating window): no extents, a 24-bit frame window.
const char I3[] = "viewable=1 extents= reparented=1 read=1 top=372,416,189,261,0,24 "
                  "client=2,18,185,241,0,24 at=374,434";
// bspwm: no extents and no frame window.
const char Bspwm[] = "viewable=1 extents= reparented=0 read=1";

} // namespace

// The frame finding on the server's replies, without a server: the replies
// recorded under real window managers, and the states they pass through
// before the frame is drawn.
class tst_FrameProbe : public QObject
{
    Q_OBJECT

private slots:
    void frame_data();
    void frame();
    void alphaOfImage_data();
    void alphaOfImage();
    void fullestFrameStands();
};

void tst_FrameProbe::frame_data()
{
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<std::optional<QMargins>>("frame");
    // What the replies show the manager does.
    QTest::addColumn<FrameProbe::Framing>("framing");
    using enum FrameProbe::Framing;
    const auto margins = [](int left, int top, int right, int bottom) {
        return std::optional<QMargins>(QMargins(left, top, right, bottom));
    };
    QTest::newRow("openbox") << QString(Openbox) << margins(1, 20, 1, 1) << TellsExtents;
    QTest::newRow("fvwm") << QString(Fvwm) << margins(5, 23, 5, 5) << TellsExtents;
    QTest::newRow("fluxbox") << QString(Fluxbox) << margins(1, 20, 1, 1) << TellsExtents;
    QTest::newRow("mutter") << QString(Mutter) << margins(0, 37, 0, 0) << TellsExtents;
    QTest::newRow("weston 32-bit") << QString(Weston) << margins(6, 27, 6, 6) << TranslucentWindow;
    QTest::newRow("weston 32-bit, Thread C")
            << QString(WestonThreadC) << margins(6, 27, 6, 6) << TranslucentWindow;
    QTest::newRow("i3, no extents") << QString(I3) << margins(2, 18, 2, 2) << OpaqueWindow;
    QTest::newRow("bspwm, no frame window") << QString(Bspwm) << margins(0, 0, 0, 0) << OwnBorder;
    // bspwm's border_width 2, drawn as the client's own X border: on both
    // sides, not once.
    QTest::newRow("bspwm, the client's own border")
            << QString(Bspwm) + " client=372,416,185,241,2,24" << margins(2, 2, 2, 2) << OwnBorder;

    // Before the frame is known.
    QTest::newRow("not yet mapped")
            << QString("viewable=0") << std::optional<QMargins>() << Unknown;
    QTest::newRow("extents of another length")
            << QString("viewable=1 extents=1,1,20 reparented=0 read=1") << margins(0, 0, 0, 0)
            << OwnBorder;
    QTest::newRow("geometry not read")
            << QString(I3).replace("read=1", "read=0") << std::optional<QMargins>() << Unknown;
    // weston's frame at its first drawing, before the window is placed, and
    // while it is drawn again: opaque on one side only, or nowhere.
    QString oneSide = QString(Weston);
    oneSide.replace(",255*197,", ",255*191,0*6,");
    QTest::newRow("weston, right border not drawn")
            << oneSide << std::optional<QMargins>() << TranslucentWindow;
    QString cleared = QString(Weston);
    cleared.replace(",255*197,", ",0*197,").replace(",255*274,", ",0*274,");
    QTest::newRow("weston, cleared") << cleared << std::optional<QMargins>() << TranslucentWindow;
    QString noImage = QString(Weston);
    noImage.replace(QRegularExpression(" row=[^ ]*"), " row=");
    QTest::newRow("weston, no image") << noImage << std::optional<QMargins>() << TranslucentWindow;
}

void tst_FrameProbe::frame()
{
    QFETCH(QString, recorded);
    QFETCH(std::optional<QMargins>, frame);
    QFETCH(FrameProbe::Framing, framing);
    QCOMPARE(FrameProbe::FramingOf(Parse(recorded)), framing);
    QCOMPARE(FrameProbe::Frame(Parse(recorded)), frame);
}

void tst_FrameProbe::alphaOfImage_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("lsbFirst");
    QTest::addColumn<QList<uint8_t>>("alpha");
    // Two pixels, alpha 0x80 then 0xff, colour bytes 0x11..0x33.
    const QByteArray lsb("\x33\x22\x11\x80\x33\x22\x11\xff", 8);
    const QByteArray msb("\x80\x11\x22\x33\xff\x11\x22\x33", 8);
    QTest::newRow("little-endian server") << lsb << 32 << true << QList<uint8_t>{0x80, 0xff};
    QTest::newRow("big-endian server") << msb << 32 << false << QList<uint8_t>{0x80, 0xff};
    QTest::newRow("24-bit window") << lsb << 24 << true << QList<uint8_t>{};
    QTest::newRow("image too short") << lsb.left(7) << 32 << true << QList<uint8_t>{};
}

void tst_FrameProbe::alphaOfImage()
{
    QFETCH(QByteArray, image);
    QFETCH(int, depth);
    QFETCH(bool, lsbFirst);
    QFETCH(QList<uint8_t>, alpha);
    QCOMPARE(FrameProbe::AlphaOfImage(reinterpret_cast<const uint8_t *>(image.constData()),
                                      int(image.size()), depth, 2, lsbFirst),
             alpha);
}

void tst_FrameProbe::fullestFrameStands()
{
    // weston draws its frame again on every change of the active window: a
    // frame seen part drawn lacks pixels, never has more.
    QMargins seen;
    seen = FrameProbe::Fullest(seen, QMargins(6, 27, 6, 6));
    seen = FrameProbe::Fullest(seen, QMargins(6, 3, 6, 6));
    seen = FrameProbe::Fullest(seen, QMargins(0, 27, 1, 6));
    QCOMPARE(seen, QMargins(6, 27, 6, 6));
}

QTEST_GUILESS_MAIN(tst_FrameProbe)
#include "tst_frameprobe.moc"
