#pragma once

#include <QByteArray>
#include <QString>

class MapEngine;

// Reads a map file whole into a map, as Open does: the bytes within the
// reader's size bound (RegularFile), then the map from them
// (MapReader::loadfromfile), with the room for their text made ready while
// the file is read (DecodeBuffer).
class MapFileReader
{
public:
    // False, with error (Japanese, for the user) naming the file and the
    // reason, when it cannot be read or holds no map; map is then as it was.
    // bytes gets the file's bytes, writertext them again when they are the
    // writer's text of the map to the letter (null otherwise).
    static bool read(const QString &path, MapEngine &map, QByteArray *bytes, QString *error,
                     QByteArray *writertext);
};
