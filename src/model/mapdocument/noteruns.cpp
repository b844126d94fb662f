#include "noteruns.h"

#include "fastyamlwriter.h"
#include "mapwriter.h"
#include "piecetext.h"

#include <cstring>

namespace NoteRuns {

namespace {

// A note of the new runs: its lines copied from an old run, or its note
// written anew.
struct Item
{
    NoteKey key;
    const char *lines = nullptr;
    int bytes = 0;
    const Note *note = nullptr;
};

void appendtext(QByteArray &utf8, const QChar *text, int n)
{
    const int at = utf8.size();
    utf8.resize(at + 3 * n);
    utf8.resize(at + PieceText::encode(text, n, utf8.data() + at));
}

void appendcopies(QVector<Item> &items, const QByteArray &run)
{
    for (const NoteLines &note : linesof(run.constData(), run.size()))
        items.append({note.key, run.constData() + note.begin, note.end - note.begin, nullptr});
}

// The note's lines in UTF-8, as the notes part holds them.
void appendnote(QByteArray &utf8, FastYamlWriter &w, const NoteKey &key, const Note &note)
{
    QChar text[24];
    const int n = key.text(text);
    w.restart(0);
    if (MapWriter::writenote(w, text, n, note)) {
        appendtext(utf8, w.data(), w.size());
        return;
    }
    // A text the direct writer leaves to the emitter, which writes a note's
    // lines from that note alone, as it does within the whole part.
    const QString lines = MapWriter::libyamlnotes({{QString(text, n), &note}});
    appendtext(utf8, lines.constData(), lines.size());
}

qint64 estimate(const Item &item)
{
    if (item.lines)
        return item.bytes;
    const Note &note = *item.note;
    return 3 * qint64(note.mark.size() + note.detail.size() + note.forecolor.size() +
                      note.backcolor.size()) +
           96;
}

} // namespace

QVector<NoteLines> linesof(const char *utf8, int size)
{
    QVector<NoteLines> notes;
    const char *p = utf8;
    const char *end = utf8 + size;
    while (p < end) {
        // A key line: two spaces and a sign; fields and their folds lie deeper.
        if (end - p > 3 && p[0] == ' ' && p[1] == ' ' && (p[2] == '+' || p[2] == '-')) {
            const auto *colon = static_cast<const char *>(std::memchr(p, ':', size_t(end - p)));
            if (colon) {
                if (!notes.isEmpty())
                    notes.last().end = int(p - utf8);
                notes.append({NoteKey::oftext(p + 2, int(colon - p - 2)), int(p - utf8), size});
            }
        }
        const auto *newline = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        p = newline ? newline + 1 : end;
    }
    return notes;
}

QVector<Run> rewrite(const MapEngine &map, const QVector<const QByteArray *> &old,
                     const QByteArray *previous, const ChangedNote *changed, int count,
                     bool *tookprevious)
{
    const QHash<QString, Note> &table = map.notes();
    QVector<Item> items;
    int c = 0;
    // A note that changed is written from the table, or left out when it
    // went or carries nothing any more.
    const auto takechanged = [&] {
        const ChangedNote &note = changed[c++];
        const auto it = table.constFind(note.worldkey);
        if (it != table.cend() && it.value().written())
            items.append({note.key, nullptr, 0, &it.value()});
    };
    for (const QByteArray *run : old) {
        for (const NoteLines &note : linesof(run->constData(), run->size())) {
            while (c < count && changed[c].key < note.key)
                takechanged();
            if (c < count && changed[c].key == note.key) {
                takechanged();
                continue;
            }
            items.append({note.key, run->constData() + note.begin, note.end - note.begin, nullptr});
        }
    }
    while (c < count)
        takechanged();
    *tookprevious = false;
    if (!items.isEmpty() && !items.first().key.startspiece() && previous) {
        QVector<Item> before;
        appendcopies(before, *previous);
        items = before + items;
        *tookprevious = true;
    }

    QVector<Run> runs;
    FastYamlWriter w(4096);
    for (int start = 0; start < items.size();) {
        int end = start + 1;
        qint64 bytes = estimate(items.at(start));
        for (; end < items.size() && !items.at(end).key.startspiece(); ++end)
            bytes += estimate(items.at(end));
        Run run{QByteArray(), items.at(start).key};
        run.utf8.reserve(int(std::min<qint64>(bytes, 1 << 30)));
        for (int i = start; i < end; ++i) {
            const Item &item = items.at(i);
            if (item.lines)
                run.utf8.append(item.lines, item.bytes);
            else
                appendnote(run.utf8, w, item.key, *item.note);
        }
        if (run.utf8.capacity() - run.utf8.size() > run.utf8.size() / 8)
            run.utf8.squeeze();
        runs.append(run);
        start = end;
    }
    return runs;
}

} // namespace NoteRuns
