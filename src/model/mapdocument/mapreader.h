#pragma once

#include "mapengine.h"

#include <QByteArray>
#include <QString>

class DecodeBuffer;

// The reference reader of the map document (the general reader, over LibYAML)
// and the entry points that try the fast one (CanonicalMapReader) first.
//
// Reads a document text into a map. The whole document is checked before
// anything in the map changes: on failure the map is exactly as it was and
// error (Japanese, for the user) names the place and the reason.
namespace MapReader {

// Beyond the coordinate limit the editor's arithmetic could overflow an int:
// world = (view - offset) x sign must fit, and so must view = world x sign +
// offset for every cell of the grid. A side beyond the size limit could not
// be shown whole on the canvas.
constexpr qint64 maxsize = MapEngine::MAX_SIDE;
constexpr qint64 maxcoordinate = 1000000000;
// A map file larger than this is refused before it is read: a map of the
// largest grid with a note in every twentieth cell stays far below it, and
// the text of a larger one would come close to Qt's limit for one string.
constexpr qint64 maxfilebytes = qint64(256) << 20;

// The text the document writer makes is read directly; any other through
// LibYAML and the general reader, which reads the writer's text the same way.
bool loadfromstring(const QString &text, MapEngine &map, QString *error = nullptr);
// The general reader alone, whatever the text.
bool loadfromstringgeneral(const QString &text, MapEngine &map, QString *error = nullptr);
// The bytes of a map file: UTF-8 with an optional byte order mark, LF, CR LF
// or CR line ends. Refuses bytes that are not valid UTF-8. writertext gets
// the bytes when they are exactly the UTF-8 of the text the writer makes of
// the map read (null otherwise): a history can start from them. room, when
// given, is where the text of bytes in the writer's form is decoded.
bool loadfromfile(const QByteArray &bytes, MapEngine &map, QString *error = nullptr,
                  QByteArray *writertext = nullptr, DecodeBuffer *room = nullptr);

} // namespace MapReader
