// MapEngine: the escaped texts of notes, as the document carries them.

#include "mapengine.h"

#include <algorithm>

// Stores a line feed as backslash n and doubles each backslash, so unescape restores exactly what
// escape was given. unescapehead decodes by the same rules but stops early, keeping only the first
// lines, each cut to maxchars.
QString MapEngine::escape(const QString &s)
{
    QString out = s;
    // Backslashes go first: done second, this would also double those that mark line breaks.
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return out;
}

QString MapEngine::unescape(const QString &s)
{
    // Most texts hold no escape: they are shared, not copied.
    if (!s.contains(QLatin1Char('\\')))
        return s;
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // A backslash at the end or before any other character stays as it is.
        if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar next = s.at(i + 1);
            if (next == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (next == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QStringList MapEngine::unescapehead(const QString &s, int maxlines, int maxchars)
{
    QStringList lines;
    if (maxlines <= 0)
        return lines;
    // An escaped character takes at most two characters of s.
    const qint64 budget = 2 * qint64(maxlines) * (qint64(qMax(maxchars, 0)) + 1);
    // With maxlines 2 and maxchars 3 the loop ends by index 16, however long s is.
    const int end = int(qMin<qint64>(s.size(), budget));
    QString line;
    bool full = false;
    for (int i = 0; i < end; ++i) {
        QChar c = s.at(i);
        // Tested against s.size(), not end, so an escape straddling end is read whole.
        if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar next = s.at(i + 1);
            if (next == QLatin1Char('n')) {
                lines << line;
                if (lines.size() == maxlines)
                    return lines;
                line.clear();
                full = false;
                ++i;
                continue;
            }
            if (next == QLatin1Char('\\'))
                ++i;
        }
        if (!full && line.size() < maxchars)
            line += c;
        else
            full = true;
    }
    // What follows the last break counts even when empty: an empty s gives one empty line.
    lines << line;
    return lines;
}
