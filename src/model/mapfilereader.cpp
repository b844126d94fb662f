#include "mapfilereader.h"

#include "decodebuffer.h"
#include "filename.h"
#include "mapreader.h"
#include "regularfile.h"

#include <QFileInfo>

bool MapFileReader::read(const QString &path, MapEngine &map, QByteArray *bytes, QString *error,
                         QByteArray *writertext)
{
    // The size as it is now is only a guess for the room: the file is read
    // and bounded as it is when read.
    DecodeBuffer room(QFileInfo(path).size(), MapReader::maxfilebytes);
    QString reason;
    if (!RegularFile::read(path, MapReader::maxfilebytes, bytes, &reason)) {
        if (error)
            *error = QStringLiteral("ファイル %1 を読み込めません: %2")
                         .arg(FileName::display(path), reason);
        return false;
    }
    return MapReader::loadfromfile(*bytes, map, error, writertext, &room);
}
