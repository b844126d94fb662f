#include "notesectioncache.h"

#include "mapengine.h"

#include <cstring>

namespace {

// One per thread: a map read on a thread of its own (a recovery copy at
// start-up) neither races with the window's map nor evicts its part.
NoteSectionCache::Entry &entry()
{
    static thread_local NoteSectionCache::Entry last;
    return last;
}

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

void NoteSectionCache::remember(const MapEngine &map, const QString &text, int begin, int end)
{
    Entry &e = entry();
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
    Entry &e = entry();
    e.notes.swap(text);
    stamp(e, map);
}

void NoteSectionCache::restamp(const MapEngine &map)
{
    Entry &e = entry();
    if (e.map == &map)
        stamp(e, map);
}

const NoteSectionCache::Entry *NoteSectionCache::find(const MapEngine &map)
{
    const Entry &e = entry();
    if (e.map != &map || e.noteversion != map.noteversion())
        return nullptr;
    return &e;
}

const NoteSectionCache::Entry *NoteSectionCache::last(const MapEngine &map)
{
    const Entry &e = entry();
    return e.map == &map ? &e : nullptr;
}

void NoteSectionCache::forget()
{
    entry() = Entry();
}

qint64 NoteSectionCache::bytesheld()
{
    return qint64(entry().notes.capacity()) * qint64(sizeof(QChar));
}
