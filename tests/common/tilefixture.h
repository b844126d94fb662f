#pragma once

#include "mapimages.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>

// Writes tile files into a directory, to build tile sets of other shapes than
// the built-in one.
namespace tilefixture {

inline QImage solid(int width, int height, const QColor &color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

inline bool write(const QString &directory, int code, QChar direction, const QImage &image)
{
    return image.save(QDir(directory).filePath(MapImages::tilefilename(code, direction)), "PNG");
}

// Copies the built-in tiles of codes first..last into directory.
inline bool copybuiltin(const QString &directory, int first = 0, int last = 9)
{
    for (int code = first; code <= last; ++code)
        for (const QChar d : {QChar('v'), QChar('h')})
            if (!write(directory, code, d,
                       QImage(QDir(MapImages::builtindirectory())
                                  .filePath(MapImages::tilefilename(code, d)))))
                return false;
    return true;
}

} // namespace tilefixture
