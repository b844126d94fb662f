#pragma once

#include <QHash>
#include <QString>

class MapEngine;
struct Note;

// The fast path of reading: the reference is MapReader's general reader, and
// a randomized test holds the two to the same map.
//
// Reads the document text exactly as the document writer makes it (the text
// of every snapshot), straight from the characters, with no YAML parser.
// Every scalar is checked by writing it again and comparing, so only the
// writer's very text is taken: anything else, a comment, another quoting, a
// fold elsewhere, another key order, is declined, and so is a text the
// general reader would refuse. Declining leaves the map as it was; the
// caller then reads the text with the general reader, which gives the same
// map for every text taken here.
class CanonicalMapReader
{
public:
    // True when the text was taken and the map now holds it.
    static bool read(const QString &text, MapEngine &map);
    // The same for a text nobody else needs: what the map keeps of it to
    // write its notes again is cut from it in place, not copied.
    static bool read(QString &&text, MapEngine &map);
    // Notes as the notes part of the text holds them, its "note:" line left
    // out, under map's signs and offsets, into notes by world key; the texts
    // of map's own notes are shared where they are the same. False for
    // anything but the writer's very text.
    static bool readnotes(const QString &text, const MapEngine &map, QHash<QString, Note> *notes);
};
