#include "pngimage.h"

#include <QFile>
#include <QImageReader>

QImage readpng(const QString &path)
{
    // Opened here: a reader given a name that does not exist goes on to
    // look for it under the name with each image format's suffix added.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&file, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
