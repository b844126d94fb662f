#pragma once

#include "note.h"
#include "notequery.h"

#include <QHash>
#include <QMetaType>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class MapEngine;

// The search over one map's notes: the notes that hold every word of a query
// (every note with a mark or a detail for an empty query), in reading order,
// each with the line of its detail to show and where the words are in it.
class NoteSearch
{
public:
    // What a search needs of a map: its note table and how world cells become
    // view coordinates. Copying it shares the table, so a copy can be
    // searched on another thread while the map goes on being edited.
    struct Notes
    {
        QHash<QString, Note> table;
        int signx = 1;
        int signy = 1;
        int offsetx = 0;
        int offsety = 0;
        // The table's keys name the cells shifted by this (MapEngine::keyshift).
        int shiftx = 0;
        int shifty = 0;
        static Notes of(const MapEngine &map);
    };

    // One note found.
    struct Hit
    {
        int x = 0; // world cell
        int y = 0;
        int viewx = 0; // as the user sees the cell
        int viewy = 0;
        // The mark and the detail's line, unescaped and cut to the shown
        // bounds (a cut end shown as "…"); the spans say where the words are.
        QString mark;
        QString line;
        QVector<NoteQuery::Span> markspans;
        QVector<NoteQuery::Span> linespans;
    };

    // Longest mark and detail line a hit shows; the search reads them whole.
    static constexpr int MAX_SHOWN_MARK = 40;
    static constexpr int MAX_SHOWN_LINE = 160;

    // The notes that match, top row first and left to right within a row,
    // as the map is shown. stop is asked now and then; when it says yes the
    // search ends at once with nothing.
    static std::optional<QVector<Hit>> search(const Notes &notes, const NoteQuery &query,
                                              const std::function<bool()> &stop = {});
    static QVector<Hit> search(const MapEngine &map, const NoteQuery &query);

    // The hit of one note: its mark and the first line of its detail that
    // holds a word (the first line when none does), bounded for showing.
    static Hit hitof(int x, int y, const Notes &notes, const Note &note, const NoteQuery &query);

    // text cut to at most max units around its first span, with "…" where
    // it was cut; spans are moved and clipped to the cut text.
    static QString bounded(const QString &text, int max, QVector<NoteQuery::Span> *spans);
};

Q_DECLARE_METATYPE(NoteSearch::Hit)
Q_DECLARE_METATYPE(QVector<NoteSearch::Hit>)
