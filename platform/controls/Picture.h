#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Reads a picture whose format is known, as QImage(path) reads it (a name
// ending in "@2x" gives a device pixel ratio of 2), without asking every
// image plugin whether it can read the file: reading the program's pictures
// loads no plugin. A null image where the file cannot be read in that format.
// Any thread.
QImage ReadPicture(const QString &path, const QByteArray &format);
