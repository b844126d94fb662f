#pragma once

#include "mapengine.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <memory>

// The maps the benchmarks run on, made the same way on every run: about a
// third of the edges carry a wall of a random code 1 to 9, and one cell in
// twenty has a note with a mark, a two-line detail and a background colour.
namespace benchmaps {

inline QString randomcolor(QRandomGenerator &rng)
{
    return QStringLiteral("#%1").arg(rng.bounded(0x1000000), 6, 16, QLatin1Char('0'));
}

inline QString pick(QRandomGenerator &rng, const QStringList &from)
{
    return from.at(rng.bounded(from.size()));
}

inline QString randommark(QRandomGenerator &rng)
{
    static const QStringList marks = {
        QStringLiteral("宝"), QStringLiteral("扉"), QStringLiteral("B1"), QStringLiteral("↑"),
        QStringLiteral("E"),  QStringLiteral("no"), QStringLiteral("1"),  QStringLiteral("鍵"),
        QStringLiteral("#"),  QStringLiteral("罠"), QStringLiteral("St"), QStringLiteral("×")};
    return pick(rng, marks);
}

inline QString randomdetail(QRandomGenerator &rng)
{
    static const QStringList first = {
        QStringLiteral("宝箱"),         QStringLiteral("回転床"),
        QStringLiteral("ダークゾーン"), QStringLiteral("Chest: key"),
        QStringLiteral("一方通行の扉"), QStringLiteral("Stairs down to B2"),
        QStringLiteral("落とし穴 #3")};
    static const QStringList second = {
        QStringLiteral("銀の鍵で開く"),          QStringLiteral("north wall is fake"),
        QStringLiteral("ここで 100 G を拾った"), QStringLiteral("HP が回復する泉"),
        QStringLiteral("teleports to (12, 7)"),  QStringLiteral("yes")};
    return pick(rng, first) + QLatin1Char('\n') + pick(rng, second);
}

// A size x size map; sign and offset as a new map has them (y upward).
inline std::unique_ptr<MapEngine> makemap(int size, quint32 seed = 20240601)
{
    QRandomGenerator rng(seed + quint32(size));
    auto map = std::make_unique<MapEngine>(size, size, 1, -1, 0, size - 1);
    for (int y = 0; y <= size; ++y) {
        for (int x = 0; x <= size; ++x) {
            if (x < size && rng.bounded(3) == 0)
                map->setdata(x, y, QLatin1Char('h'), 1 + rng.bounded(9));
            if (y < size && rng.bounded(3) == 0)
                map->setdata(x, y, QLatin1Char('v'), 1 + rng.bounded(9));
        }
    }
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (rng.bounded(20) != 0)
                continue;
            map->setmark(x, y, randommark(rng));
            map->setdetail(x, y, randomdetail(rng));
            map->setforecolor(x, y,
                              rng.bounded(4) == 0 ? randomcolor(rng) : QStringLiteral("#000000"));
            map->setbackcolor(x, y, randomcolor(rng));
        }
    }
    return map;
}

} // namespace benchmaps
