#include "noteslist.h"

#include "mapengine.h"

#include <algorithm>

QString NotesList::Entry::text() const
{
    QString line = QStringLiteral("(%1, %2)").arg(x).arg(y);
    if (!mark.isEmpty())
        line += QLatin1Char(' ') + mark;
    if (!detail.isEmpty()) {
        QString flat = detail;
        flat.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        line += QLatin1Char(' ') + flat.split(QLatin1Char('\n')).join(QLatin1String(" / "));
    }
    return line;
}

QVector<NotesList::Entry> NotesList::entries(const MapEngine &map)
{
    QVector<Entry> list;
    const auto &table = map.notes();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it.value().mark.isEmpty() && it.value().detail.isEmpty())
            continue;
        const auto world = MapEngine::keytocood(it.key());
        if (!world)
            continue;
        Entry entry;
        entry.x = map.viewx(world->x());
        entry.y = map.viewy(world->y());
        entry.mark = MapEngine::unescape(it.value().mark);
        entry.detail = MapEngine::unescape(it.value().detail);
        list.append(entry);
    }
    std::sort(list.begin(), list.end(),
              [](const Entry &a, const Entry &b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return list;
}
