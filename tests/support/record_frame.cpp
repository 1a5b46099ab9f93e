// Prints what the server tells the frame probes about a client window, in
// the form tst_frameprobe's table reads, and the frame they find in it:
//   record_frame WINDOW   (the id as xdotool prints it, on $DISPLAY)
// For recording a new window manager's frame: start the program under it
// with tests/support/xsession and THREADS_WM=…, let the row settle, and record each
// window (xdotool search --name '^Threads$').

#include "x11/FrameReader.h"

#include <QStringList>

#include <cstdio>
#include <cstdlib>

using namespace platform_detail::x11;

namespace {

QString Numbers(std::initializer_list<int> numbers)
{
    QStringList items;
    for (int n : numbers)
        items.append(QString::number(n));
    return items.join(u',');
}

QString Geometry(const WindowGeometry &g)
{
    return Numbers({g.x, g.y, g.width, g.height, g.border, g.depth});
}

// Runs of equal values as value*count, comma-separated.
QString Runs(const QList<uint8_t> &line)
{
    QStringList runs;
    for (qsizetype i = 0; i < line.size();) {
        qsizetype j = i;
        while (j < line.size() && line[j] == line[i])
            ++j;
        runs.append(QStringLiteral("%1*%2").arg(line[i]).arg(j - i));
        i = j;
    }
    return runs.join(u',');
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: record_frame WINDOW\n");
        return 2;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "record_frame: no X display\n");
        xcb_disconnect(c);
        return 1;
    }
    int status = 0;
    {
        const Connection connection(c);
        const FrameReplies r
                = ReadFrame(connection, xcb_window_t(std::strtoul(argv[1], nullptr, 0)));
        QStringList extents;
        for (uint32_t item : r.extents)
            extents.append(QString::number(item));
        const std::optional<QMargins> frame = FrameProbe::Frame(r);
        const QString line
                = QStringLiteral("viewable=%1 extents=%2 reparented=%3 read=%4 top=%5 client=%6 "
                                 "at=%7 row=%8 column=%9 frame=%10")
                          .arg(int(r.viewable))
                          .arg(extents.join(u','))
                          .arg(int(r.reparented))
                          .arg(int(r.geometryRead))
                          .arg(Geometry(r.top), Geometry(r.client),
                               Numbers({r.clientInRoot.x(), r.clientInRoot.y()}), Runs(r.alphaRow),
                               Runs(r.alphaColumn),
                               frame ? Numbers({frame->left(), frame->top(), frame->right(),
                                                frame->bottom()})
                                     : QStringLiteral("none"));
        std::printf("%s\n", qPrintable(line));
    }
    xcb_disconnect(c);
    return status;
}
