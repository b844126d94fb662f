#pragma once

#include <QString>
#include <QStringList>

class MapEngine;

// Turns a map into its document text.
namespace MapWriter {

// The whole document: map rows, notes by view cell key, offset, sign, size;
// block style, sorted keys, LF line ends and a final line break.
QString savestring(const MapEngine &map);
// The 2 x height + 1 map rows.
QStringList mapstring(const MapEngine &map);

} // namespace MapWriter
