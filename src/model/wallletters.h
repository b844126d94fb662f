#pragma once

#include "mapengine.h"

#include <QChar>
#include <QString>

#include <array>

// Wall letter -> code lookups shared by the map readers.
namespace WallLetters {

// Wall letter -> code for one alphabet; -1 for a character that is no letter.
using LetterTable = std::array<qint8, 128>;

inline LetterTable lettertable(const QString &alphabet)
{
    LetterTable table;
    table.fill(-1);
    for (int code = 0; code < alphabet.size(); ++code)
        table[alphabet.at(code).unicode()] = static_cast<qint8>(code);
    return table;
}

inline int lettercode(const LetterTable &table, QChar c)
{
    return c.unicode() < table.size() ? table[c.unicode()] : -1;
}

// The letters of MapEngine::hwall, made once on first use.
inline const LetterTable &hletters()
{
    static const LetterTable table = lettertable(MapEngine::hwall);
    return table;
}

// The letters of MapEngine::vwall, made once on first use.
inline const LetterTable &vletters()
{
    static const LetterTable table = lettertable(MapEngine::vwall);
    return table;
}

} // namespace WallLetters
