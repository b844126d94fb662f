#include "notesectioncache.h"

#include "mapengine.h"

#include <cstring>

namespace {

void stamp(NoteSectionCache::Entry &e, const MapEngine &map)
{
    e.map = &map;
    e.noteversion = map.noteversion();
    e.signx = map.signx();
    e.signy = map.signy();
    e.offsetx = map.offsetx();
    e.offsety = map.offsety();
}

} // namespace

// Each map keeps its own entry: with several maps open (the floors of a
// dungeon) one process-wide entry would be thrown away at every switch, and
// a map read on a thread of its own (a recovery copy at start-up) touches
// only its own.
NoteSectionCache::Entry &NoteSectionCache::entry(const MapEngine &map)
{
    return map._notesection;
}

void NoteSectionCache::remember(const MapEngine &map, const QString &text, int begin, int end)
{
    Entry &e = entry(map);
    const int n = end - begin;
    // The part is copied into the buffer of the one before when it fits:
    // a fresh buffer of megabytes costs a page fault every few kilobytes,
    // more than the copy. The old part is no longer read when this is called.
    if (e.notes.isDetached() && e.notes.capacity() >= n && e.notes.capacity() <= 2 * n + 1024) {
        e.notes.resize(n);
    } else {
        QString part;
        // Room for notes that grow a little.
        part.reserve(n + n / 32);
        part.resize(n);
        e.notes.swap(part);
    }
    std::memcpy(e.notes.data(), text.constData() + begin, size_t(n) * sizeof(QChar));
    stamp(e, map);
}

void NoteSectionCache::remember(const MapEngine &map, QString &&text, int begin, int end)
{
    // Shared, the text stays whole for its other holders: copy the part.
    if (!text.isDetached())
        return remember(map, qAsConst(text), begin, end);
    // Cut down where it lies: no second buffer, and the freed tail goes back.
    text.truncate(end);
    text.remove(0, begin);
    text.squeeze();
    Entry &e = entry(map);
    e.notes.swap(text);
    stamp(e, map);
}

void NoteSectionCache::restamp(const MapEngine &map)
{
    Entry &e = entry(map);
    if (e.map == &map)
        stamp(e, map);
}

const NoteSectionCache::Entry *NoteSectionCache::find(const MapEngine &map)
{
    const Entry &e = entry(map);
    if (e.map != &map || e.noteversion != map.noteversion())
        return nullptr;
    return &e;
}

const NoteSectionCache::Entry *NoteSectionCache::last(const MapEngine &map)
{
    const Entry &e = entry(map);
    return e.map == &map ? &e : nullptr;
}

void NoteSectionCache::forget(const MapEngine &map)
{
    entry(map) = Entry();
}

qint64 NoteSectionCache::bytesheld(const MapEngine &map)
{
    return qint64(entry(map).notes.capacity()) * qint64(sizeof(QChar));
}
