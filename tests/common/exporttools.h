#pragma once

#include "mapengine.h"

#include <QByteArray>
#include <QProcess>
#include <QRgb>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// What a user sees of an exported file: what a common tool (pdftotext,
// pdfinfo, pdftoppm) reads from it.
inline QString tool(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

inline QByteArray runtool(const QString &name, const QStringList &arguments)
{
    QProcess process;
    process.start(tool(name), arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

inline bool isdark(QRgb c)
{
    return qRed(c) < 90 && qGreen(c) < 90 && qBlue(c) < 90;
}

// Walls of every code, backgrounds, marks in two colours and Japanese text.
inline void fillexportmap(MapEngine &map)
{
    for (int code = 1; code <= 9; ++code) {
        map.setdata(code % 6, code % 4, 'h', code);
        map.setdata((code + 2) % 7, code % 4, 'v', code);
    }
    map.setbackcolor(0, 0, QStringLiteral("#ffff00"));
    map.setbackcolor(4, 2, QStringLiteral("#00ffff"));
    map.setmark(1, 2, QStringLiteral("宝"));
    map.setmark(3, 1, QStringLiteral("B1"));
    map.setforecolor(3, 1, QStringLiteral("#ff0000"));
    map.setdetail(3, 1, QStringLiteral("stairs"));
}

// The text of each page of a PDF, as pdftotext reads it; empty when it
// cannot be read.
inline QStringList pdfpagetexts(const QString &path)
{
    QStringList pages =
        QString::fromUtf8(runtool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}))
            .split(QLatin1Char('\f'));
    // The text ends with a page break.
    if (pages.constLast().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// A floor of a dungeon: 4 x 3 cells, a wall, a mark alone and a note whose
// detail names the floor, so that each floor's text can be told apart.
inline QByteArray floorfile(const QString &name)
{
    MapEngine map(4, 3, 1, -1, 0, 2);
    map.setdata(2, 1, 'h', 1);
    map.setmark(2, 1, QStringLiteral("宝"));
    map.setdetail(2, 1, QStringLiteral("%1 の銀の鍵").arg(name));
    map.setmark(0, 0, QStringLiteral("門"));
    return map.savestring().toUtf8();
}
