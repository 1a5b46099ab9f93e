#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

// Build tool: writes the application icon, drawn as XPM in resources/, as the
// PNG that icon themes take. Fails unless the picture is SIZE × SIZE.
// Usage: IconToPng INPUT OUTPUT SIZE
int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT SIZE\n", argv[0]);
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    const int size = std::atoi(argv[3]);
    const QImage image(input);
    if (image.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    if (image.width() != size || image.height() != size) {
        std::fprintf(stderr, "%s: %s is %d x %d, not %d x %d\n", argv[0], argv[1], image.width(),
                     image.height(), size, size);
        return 1;
    }
    if (!image.convertToFormat(QImage::Format_ARGB32).save(output, "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
