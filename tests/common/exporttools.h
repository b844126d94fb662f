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
