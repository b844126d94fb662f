#pragma once

#include "mapengine.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

// Seeded random maps for the document text tests: walls of every code, notes
// inside and outside the grid whose texts mix every indicator YAML knows,
// texts it would type as something else, quotes, runs of spaces, long texts
// that fold and characters outside ASCII; signs and offsets of every size.
namespace randommaps {

// Pieces that stress the emitter's choices: indicators at the start, in the
// middle and at the end, texts YAML 1.1 types as something else, quotes,
// runs of spaces and characters outside ASCII.
inline const QStringList &pieces()
{
    static const QStringList list = {
        QStringLiteral(" "),    QStringLiteral("  "),         QStringLiteral("a"),
        QStringLiteral("word"), QStringLiteral("#"),          QStringLiteral(":"),
        QStringLiteral("-"),    QStringLiteral("?"),          QStringLiteral(","),
        QStringLiteral("["),    QStringLiteral("]"),          QStringLiteral("{"),
        QStringLiteral("}"),    QStringLiteral("&"),          QStringLiteral("*"),
        QStringLiteral("!"),    QStringLiteral("|"),          QStringLiteral(">"),
        QStringLiteral("'"),    QStringLiteral("\""),         QStringLiteral("%"),
        QStringLiteral("@"),    QStringLiteral("`"),          QStringLiteral("."),
        QStringLiteral("~"),    QStringLiteral("="),          QStringLiteral("<<"),
        QStringLiteral("yes"),  QStringLiteral("No"),         QStringLiteral("ON"),
        QStringLiteral("null"), QStringLiteral("1"),          QStringLiteral("07"),
        QStringLiteral("0x1F"), QStringLiteral("1.5"),        QStringLiteral(".inf"),
        QStringLiteral("1:30"), QStringLiteral("2020-01-01"), QStringLiteral("\\n"),
        QStringLiteral("\\\\"), QStringLiteral("宝箱"),       QStringLiteral("é"),
        QStringLiteral("↑"),    QStringLiteral("\u00a0"),     QStringLiteral("\ue000"),
        QStringLiteral("---"),  QStringLiteral("..."),        QStringLiteral("+0001_+0002"),
        QStringLiteral("_"),    QStringLiteral("y"),          QStringLiteral("N"),
    };
    return list;
}

inline QString randomtext(QRandomGenerator &rng)
{
    QString text;
    const int count = rng.bounded(8) == 0 ? 20 + rng.bounded(60) : rng.bounded(6);
    for (int i = 0; i < count; ++i)
        text += pieces().at(rng.bounded(pieces().size()));
    return text;
}

inline QString randomcolor(QRandomGenerator &rng)
{
    return QStringLiteral("#%1").arg(rng.bounded(0x1000000), 6, 16, QLatin1Char('0'));
}

// Coordinates from small to the ten-digit ones a hand-made file may carry.
inline int randomcoordinate(QRandomGenerator &rng)
{
    switch (rng.bounded(4)) {
    case 0:
        return rng.bounded(-30, 30);
    case 1:
        return rng.bounded(-20000, 20000);
    case 2:
        return rng.bounded(-1000000000, 1000000000);
    default:
        return 0;
    }
}

inline MapEngine randommap(QRandomGenerator &rng)
{
    const int width = 1 + rng.bounded(rng.bounded(3) == 0 ? 60 : 12);
    const int height = 1 + rng.bounded(12);
    MapEngine map(width, height, rng.bounded(2) ? 1 : -1, rng.bounded(2) ? 1 : -1,
                  randomcoordinate(rng), randomcoordinate(rng));
    for (int y = 0; y <= height; ++y)
        for (int x = 0; x <= width; ++x)
            for (const QChar d : {QChar('h'), QChar('v')})
                if (rng.bounded(3) == 0)
                    map.setdata(x, y, d, rng.bounded(10));
    const int notes = rng.bounded(12);
    for (int i = 0; i < notes; ++i) {
        // Cells outside the grid carry notes too.
        const int x = rng.bounded(-3, width + 3);
        const int y = rng.bounded(-3, height + 3);
        Note note;
        if (rng.bounded(3))
            note.mark = randomtext(rng);
        if (rng.bounded(3))
            note.detail = MapEngine::escape(randomtext(rng) + QLatin1Char('\n') + randomtext(rng));
        if (rng.bounded(4) == 0)
            note.forecolor = randomcolor(rng);
        if (rng.bounded(2))
            note.backcolor = randomcolor(rng);
        map.setnote(x, y, note);
    }
    return map;
}

// One random edit of any kind: walls, notes (some of them carrying nothing
// but a text colour, which no document holds), a background fill, signs,
// offsets and the size; or the map read back from one of the texts given.
inline void randomedit(QRandomGenerator &rng, MapEngine &map, const QStringList &texts)
{
    const int x = rng.bounded(-2, map.width() + 2);
    const int y = rng.bounded(-2, map.height() + 2);
    switch (rng.bounded(9)) {
    case 0:
        map.setdata(x, y, rng.bounded(2) ? QLatin1Char('h') : QLatin1Char('v'), rng.bounded(10));
        break;
    case 1:
        map.setmark(x, y, randomtext(rng));
        break;
    case 2:
        map.setdetail(x, y, randomtext(rng) + QLatin1Char('\n') + randomtext(rng));
        break;
    case 3:
        map.setforecolor(x, y, randomcolor(rng));
        break;
    case 4:
        map.fillbackcolor(x, y, x + rng.bounded(3), y + rng.bounded(3),
                          rng.bounded(3) ? randomcolor(rng) : QString());
        break;
    case 5:
        if (rng.bounded(2))
            map.setoffset(randomcoordinate(rng) % 1000, randomcoordinate(rng) % 1000);
        else
            map.setsign(rng.bounded(2) ? 1 : -1, rng.bounded(2) ? 1 : -1);
        break;
    case 6: {
        const int rows = rng.bounded(2) ? rng.bounded(-1, 3) : 0;
        const int columns = rng.bounded(2) ? rng.bounded(-1, 3) : 0;
        const bool top = rng.bounded(2);
        const bool left = rng.bounded(2);
        map.changesize(top ? rows : 0, top ? 0 : rows, left ? columns : 0, left ? 0 : columns);
        break;
    }
    case 7:
        if (!texts.isEmpty())
            map.loadfromstring(texts.at(rng.bounded(texts.size())));
        break;
    default:
        map.growwall(0, 0, rng.bounded(map.width()), rng.bounded(map.height()), rng.bounded(4) == 0,
                     rng.bounded(2));
        break;
    }
}

} // namespace randommaps
