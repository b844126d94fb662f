/*
 * Field and text hash to one slot for both find() and insert(), and find() compares both in full,
 * so colliding texts miss.
 */
#include "fieldmemo.h"

#include <algorithm>

const QString *FieldMemo::find(int field, QStringView raw) const
{
    const Entry &entry = _entries[size_t(slot(field, raw))];
    // Stored lengths stay within maxraw, so a longer raw fails here before entry.raw is overrun.
    if (entry.field != field || entry.length != raw.size() ||
        !std::equal(raw.begin(), raw.end(), entry.raw))
        return nullptr;
    return &entry.value;
}

void FieldMemo::insert(int field, QStringView raw, const QString &value)
{
    if (raw.size() > maxraw)
        return;
    Entry &entry = _entries[size_t(slot(field, raw))];
    entry.field = field;
    entry.length = int(raw.size());
    std::copy(raw.begin(), raw.end(), entry.raw);
    entry.value = value;
}

int FieldMemo::slot(int field, QStringView raw)
{
    quint32 h = 2166136261u ^ quint32(field);
    for (const QChar c : raw)
        h = (h ^ c.unicode()) * 16777619u;
    // The mask needs slots to be a power of two.
    return int((h ^ (h >> 15)) & (slots - 1));
}
