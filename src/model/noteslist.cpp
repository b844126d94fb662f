#include "noteslist.h"

#include "mapengine.h"

#include <algorithm>

QString NotesList::Entry::place() const
{
    return QStringLiteral("(%1, %2)").arg(x).arg(y);
}

QString NotesList::bounded(const QString &text)
{
    if (text.size() <= maxlisted)
        return text;
    int cut = maxlisted;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

QString NotesList::listed(const QString &escaped)
{
    // An escape is two characters for one: this many stored characters
    // give more than are listed.
    constexpr int enough = 2 * maxlisted + 2;
    if (escaped.size() <= enough)
        return bounded(MapEngine::unescape(escaped));
    return bounded(MapEngine::unescape(escaped.left(enough)));
}

QVector<NotesList::Entry> NotesList::entries(const MapEngine &map)
{
    struct Placed
    {
        QPoint world;
        Entry entry;
    };
    QVector<Placed> list;
    const auto &table = map.notes();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it.value().mark.isEmpty() && it.value().detail.isEmpty())
            continue;
        const auto world = map.notecell(it.key());
        if (!world)
            continue;
        Placed placed;
        placed.world = *world;
        placed.entry.x = map.viewx(world->x());
        placed.entry.y = map.viewy(world->y());
        placed.entry.mark = listed(it.value().mark);
        placed.entry.detail = listed(it.value().detail);
        list.append(placed);
    }
    // The map's rows go down the screen and its columns across it in the
    // order of the stored coordinates, whatever way the view counts.
    std::sort(list.begin(), list.end(), [](const Placed &a, const Placed &b) {
        return a.world.y() != b.world.y() ? a.world.y() < b.world.y() : a.world.x() < b.world.x();
    });
    QVector<Entry> entries;
    entries.reserve(list.size());
    for (const Placed &placed : qAsConst(list))
        entries.append(placed.entry);
    return entries;
}
