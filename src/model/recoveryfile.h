#pragma once

#include "filestamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

// A recovery copy of the open document: the text of its last snapshot, kept
// while it has unsaved changes so that a crash or a power cut costs at most
// the last few edits. Each running editor keeps its own copy, named after its
// process; a copy whose process is gone was left by a crash.
//
// The file: a first line "Karvelo recovery 1", a second line holding a JSON
// object (process, its start, the map's file, when it was written, the stamp
// of the map's file), then the document text exactly as a map file holds it.
class RecoveryFile
{
public:
    // Largest recovery copy read back; larger files are refused unread.
    static constexpr qint64 MAX_BYTES = qint64(1) << 30;
    // Ending of the copies' file names, and of a copy set aside as unreadable.
    static const QString suffix;
    static const QString unreadablesuffix;

    struct Info
    {
        qint64 pid = 0;
        // Tells the process from a later one given the same id; empty where
        // the system cannot say.
        QString processstart;
        // The map's file; empty for a map without one.
        QString mapfile;
        QDateTime written;
        // What the map's file held when the editor last read or wrote it.
        FileStamp stamp;
    };

    // The whole copy as bytes, from the document text in UTF-8 (whole or in
    // pieces); safe on any thread.
    static QByteArray compose(const Info &info, const QVector<QByteArray> &utf8pieces);
    // Reads the copy at path. A copy that is too large, not a recovery copy
    // or damaged gives false and a Japanese reason in error.
    static bool read(const QString &path, Info *info, QString *text, QString *error);

    // This process as a copy records it.
    static Info thisprocess();
    // The file name of this process's copy.
    static QString filename(const Info &info);
    // True while the process that wrote the copy still runs.
    static bool running(const Info &info);
    // The start time of process pid as the system reports it; empty when unknown.
    static QString processstart(qint64 pid);
};
