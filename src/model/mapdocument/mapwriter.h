#pragma once

#include "mapengine.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class FastYamlWriter;
struct Note;

// Turns a map into its document text. Two writers: the reference through
// LibYAML's emitter and the fast direct one (FastYamlWriter), held to the
// same bytes by a randomized test.
namespace MapWriter {

// The whole document: map rows, notes by view cell key, offset, sign, size;
// block style, sorted keys, LF line ends and a final line break.
QString savestring(const MapEngine &map);
// The same text written through LibYAML's emitter, event by event: the
// reference the direct writer is held to, and what savestring falls back to
// for texts the direct writer does not handle (characters beyond the basic
// plane, control characters).
QString libyamlsavestring(const MapEngine &map);
// The same text written directly, many times faster; null when a text holds
// a character it leaves to the emitter.
QString directsavestring(const MapEngine &map);
// The 2 x height + 1 map rows.
QStringList mapstring(const MapEngine &map);

// Parts of the direct writer's text, for a document made piece by piece:
// the map rows of grid rows first .. first + count - 1 (the row of
// horizontal walls of each, and the row of vertical walls below it but for
// the last grid row), as "- " items;
void writerows(FastYamlWriter &w, const MapEngine &map, int first, int count);
// characters from .. to - 1 of one of them, the row of horizontal (hrow) or
// vertical walls of grid row y without its quotes (2 x width + 3
// characters), into the same places of row;
void maprow(const MapEngine &map, int y, bool hrow, int from, int to, QChar *row);
// all the characters of one of them, of a grid row whose entries (width + 1)
// are given;
void rowchars(const MapEngine::Edge *entries, int width, bool hrow, QChar *row);
// one note of the notes part at its view key; false when one of its texts
// is left to the emitter;
bool writenote(FastYamlWriter &w, const QChar *key, int keylength, const Note &note);
// and notes (view key, note; in key order) as the emitter writes them in
// the notes part, which they then stand in as they are, without its
// "note:" line.
QString libyamlnotes(const QVector<QPair<QString, const Note *>> &notes);

} // namespace MapWriter
