#include "notesectioncache.h"

#include "mapengine.h"

namespace {

// Used from the GUI thread only, like the maps themselves.
NoteSectionCache::Entry &entry()
{
    static NoteSectionCache::Entry last;
    return last;
}

} // namespace

void NoteSectionCache::remember(const MapEngine &map, const QString &text, int begin, int end)
{
    Entry &e = entry();
    e.map = &map;
    e.noteversion = map.noteversion();
    e.signx = map.signx();
    e.signy = map.signy();
    e.offsetx = map.offsetx();
    e.offsety = map.offsety();
    e.text = text;
    e.begin = begin;
    e.end = end;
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
