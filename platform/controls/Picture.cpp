/*
 * Decodes a picture file with the one named image format.
 */
#include "Picture.h"

#include <QImageReader>

QImage ReadPicture(const QString &path, const QByteArray &format)
{
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
