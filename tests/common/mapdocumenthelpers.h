#pragma once

#include "mapengine.h"

#include <QFile>
#include <QHash>
#include <QString>

// Shared by the document text and map file tests.
namespace MapDocumentHelpers {

inline QString fixturepath(const QString &name)
{
    return QStringLiteral(KARVELO_TEST_DATA "/maps/") + name;
}

inline QByteArray readfixture(const QString &name)
{
    QFile file(fixturepath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Two cells side by side: walls round the left cell, a door above the right
// one, a one-way passage between them, a mark with colours on the left cell
// and a two-line detail on the right one.
inline MapEngine examplemap()
{
    MapEngine map(2, 1, 1, -1, 5, 10);
    map.setdata(0, 0, QLatin1Char('h'), 1);
    map.setdata(0, 0, QLatin1Char('v'), 1);
    map.setdata(0, 1, QLatin1Char('h'), 1);
    map.setdata(1, 0, QLatin1Char('h'), 2);
    map.setdata(2, 0, QLatin1Char('v'), 1);
    map.setdata(1, 0, QLatin1Char('v'), 5);
    map.setmark(0, 0, QStringLiteral("S"));
    map.setforecolor(0, 0, QStringLiteral("#ff0000"));
    map.setbackcolor(0, 0, QStringLiteral("#ffcc00"));
    map.setdetail(1, 0, QStringLiteral("two\nlines"));
    return map;
}

// The notes a document carries, by the cells' own keys (the table's may
// stand shifted after a resize): the others do not survive a reload.
inline QHash<QString, Note> writtennotes(const MapEngine &map)
{
    QHash<QString, Note> out;
    for (auto it = map.notes().cbegin(); it != map.notes().cend(); ++it) {
        const auto cell = map.notecell(it.key());
        if (cell && it.value().written())
            out.insert(MapEngine::coodtokey(cell->x(), cell->y()), it.value());
    }
    return out;
}

// Empty when both maps hold the same document content, else what differs.
inline QString mapdifference(const MapEngine &a, const MapEngine &b)
{
    const auto field = [](const char *name, int x, int y) {
        return QStringLiteral("%1: %2 != %3").arg(QLatin1String(name)).arg(x).arg(y);
    };
    if (a.width() != b.width())
        return field("width", a.width(), b.width());
    if (a.height() != b.height())
        return field("height", a.height(), b.height());
    if (a.signx() != b.signx() || a.signy() != b.signy())
        return field("signx", a.signx(), b.signx()) + QLatin1Char(' ') +
               field("signy", a.signy(), b.signy());
    if (a.offsetx() != b.offsetx() || a.offsety() != b.offsety())
        return field("offsetx", a.offsetx(), b.offsetx()) + QLatin1Char(' ') +
               field("offsety", a.offsety(), b.offsety());
    // Only the edges a document carries: the h codes of the last column and
    // the v codes of the last row belong to no edge of the map.
    for (int y = 0; y <= a.height(); ++y) {
        for (int x = 0; x <= a.width(); ++x) {
            const int ah = x < a.width() ? a.getdata(x, y, QLatin1Char('h')) : 0;
            const int bh = x < b.width() ? b.getdata(x, y, QLatin1Char('h')) : 0;
            const int av = y < a.height() ? a.getdata(x, y, QLatin1Char('v')) : 0;
            const int bv = y < b.height() ? b.getdata(x, y, QLatin1Char('v')) : 0;
            if (ah != bh || av != bv)
                return QStringLiteral("edge %1,%2: h %3/%4 v %5/%6")
                    .arg(x)
                    .arg(y)
                    .arg(ah)
                    .arg(bh)
                    .arg(av)
                    .arg(bv);
        }
    }
    const QHash<QString, Note> an = writtennotes(a);
    const QHash<QString, Note> bn = writtennotes(b);
    if (an != bn) {
        QStringList keys = an.keys() + bn.keys();
        keys.removeDuplicates();
        for (const QString &key : keys) {
            if (an.value(key) != bn.value(key))
                return QStringLiteral("note %1: '%2' '%3' %4 %5 != '%6' '%7' %8 %9")
                    .arg(key, an.value(key).mark, an.value(key).detail, an.value(key).forecolor,
                         an.value(key).backcolor, bn.value(key).mark, bn.value(key).detail,
                         bn.value(key).forecolor)
                    .arg(bn.value(key).backcolor);
        }
    }
    return QString();
}

} // namespace MapDocumentHelpers
