#pragma once

#include <QString>
#include <QStringList>

class MapEngine;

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

} // namespace MapWriter
