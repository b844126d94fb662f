#pragma once

#include <QImage>
#include <QString>

// The PNG file at path, read as the PNG it is: with format detection on, Qt
// loads every image plugin (the SVG one with the whole SVG module) to ask
// each first whether it can read the file. A file that cannot be read gives
// a null image.
QImage readpng(const QString &path);
