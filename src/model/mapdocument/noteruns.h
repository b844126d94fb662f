#pragma once

#include "documentpieces.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// Runs of notes written again from the runs they replace: a note that did
// not change since the old runs were written keeps its very lines (the
// writer writes each note's lines from that note alone), and only the notes
// that changed are written anew. A paste over a wide region changes a
// quarter of the notes of the runs it falls in; the other three quarters are
// copied. DocumentPieces::notes writes a run whole and stays the reference:
// the randomized history tests hold the two to the emitter's text.
namespace NoteRuns {

using DocumentPieces::NoteKey;

// A note of a run's UTF-8: its view key and the bytes of its lines.
struct NoteLines
{
    NoteKey key;
    int begin = 0;
    int end = 0;
};
// The notes of a run, in order.
QVector<NoteLines> linesof(const char *utf8, int size);

// A note set or removed since the old runs were written: its view key and
// the world key of map's table it stands under.
struct ChangedNote
{
    NoteKey key;
    QString worldkey;
    bool operator<(const ChangedNote &o) const { return key < o.key; }
};

// A run's UTF-8 and the key of its first note.
struct Run
{
    QByteArray utf8;
    NoteKey first;
};

// The runs that replace old (runs that follow one another, their UTF-8 in
// order) now that the notes at changed (count of them, sorted, none before
// the first old run's first key unless it is the first run) are as map has
// them. When the first note left does not begin a run and there is a run
// before old (previous, or null), that one is written again with them, since
// the runs always cut where their notes say: *tookprevious then says so.
QVector<Run> rewrite(const MapEngine &map, const QVector<const QByteArray *> &old,
                     const QByteArray *previous, const ChangedNote *changed, int count,
                     bool *tookprevious);

} // namespace NoteRuns
