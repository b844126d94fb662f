#pragma once

#include <QByteArray>
#include <QString>

class MapEngine;

// Reads a document text into a map. The whole document is checked before
// anything in the map changes: on failure the map is exactly as it was and
// error (Japanese, for the user) names the place and the reason.
namespace MapReader {

bool loadfromstring(const QString &text, MapEngine &map, QString *error = nullptr);
// The bytes of a map file: UTF-8 with an optional byte order mark, LF, CR LF
// or CR line ends. Refuses bytes that are not valid UTF-8.
bool loadfromfile(const QByteArray &bytes, MapEngine &map, QString *error = nullptr);

} // namespace MapReader
