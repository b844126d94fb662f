#pragma once

#include <QString>
#include <QStringView>

class MapEngine;

// The notes part of a map's document text last written or read directly, with
// the note table and the signs and offsets it stands for. An edit that
// leaves the notes alone, and an Undo or Redo of one, then reuse that text
// or that table instead of making it again from tens of thousands of notes.
//
// The part is remembered only when every note of the table is in it, so the
// table and the text stand for each other both ways. Only the part is kept,
// not the whole text: the history keeps the texts, in its own form.
class NoteSectionCache
{
public:
    struct Entry
    {
        const MapEngine *map = nullptr;
        quint64 noteversion = 0;
        int signx = 0;
        int signy = 0;
        int offsetx = 0;
        int offsety = 0;
        QString notes; // "note:" up to the line before "offset:"
        QStringView section() const { return QStringView(notes); }
    };

    // map's note table, at its present version, is exactly the notes part
    // text[begin, end) under map's present signs and offsets. The part is
    // copied; a text nobody else holds is cut down to it in place.
    static void remember(const MapEngine &map, const QString &text, int begin, int end);
    static void remember(const MapEngine &map, QString &&text, int begin, int end);
    // map's note table, at its present version, is still the part remembered
    // for it: only the version moved on (the table was handed over whole).
    static void restamp(const MapEngine &map);
    // The entry while map's notes are still those it was remembered with;
    // null otherwise. The caller compares the signs and offsets it needs.
    static const Entry *find(const MapEngine &map);
    // The entry remembered for map, whatever its notes have become since.
    static const Entry *last(const MapEngine &map);
    static void forget(const MapEngine &map);
    // Memory the part remembered for map takes.
    static qint64 bytesheld(const MapEngine &map);

private:
    static Entry &entry(const MapEngine &map);
};
