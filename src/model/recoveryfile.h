#pragma once

#include "filestamp.h"
#include "mapreader.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

// A recovery copy of the open document: the text of its last snapshot, kept
// while it has unsaved changes so that a crash or a power cut costs at most
// the last few edits. Each running editor keeps its own copies, one per floor
// with unsaved changes, named after its process; a copy whose process is gone
// was left by a crash.
//
// The file: a first line "Karvelo recovery 1", a second line holding a JSON
// object (process, its start, the map's file, when it was written, the stamp
// of the map's file), then the document text exactly as a map file holds it.
class RecoveryFile
{
public:
    // The header line is small; anything longer is no header of ours.
    static constexpr int MAX_HEADER = 64 * 1024;
    // Largest recovery copy read back: the document within a map file's
    // limit, after the first line and the header. Larger files are refused
    // by their size, unread.
    static constexpr qint64 MAX_BYTES = MapReader::maxfilebytes + MAX_HEADER + 64;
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
    // Reads the header of the copy at path, and no more of it. A copy larger
    // than MAX_BYTES, not a regular file, not a recovery copy or with a
    // damaged header gives false and a Japanese reason in error.
    static bool readinfo(const QString &path, Info *info, QString *error);
    // Reads the whole copy: its header and the document's bytes, as a map
    // file holds them (MapReader::loadfromfile reads and checks them). Refused
    // as readinfo refuses.
    static bool read(const QString &path, Info *info, QByteArray *document, QString *error);

    // Puts bytes at path in one step, through a new file in the same folder:
    // a symbolic link at path is replaced, never written through. Refused,
    // with a Japanese reason, when path is the file keep or leads to it (the
    // open map's file, which a copy must never take the place of).
    static bool write(const QString &path, const QByteArray &bytes, const QString &keep,
                      QString *error);
    // Removes the copy at path; a file there that is not a recovery copy
    // stays (a map must never be lost to a name taken by a copy).
    static void remove(const QString &path);
    // Renames the copy at path to path.unreadable (path.2.unreadable, ... when
    // taken): never deleted, as a damaged copy may still hold what someone
    // needs. The new name, or empty when it could not be renamed.
    static QString setaside(const QString &path);

    // This process as a copy records it.
    static Info thisprocess();
    // The file name of a copy of this process: tag tells its copies apart
    // (one per floor); none, for a single copy.
    static QString filename(const Info &info, const QString &tag = QString());
    // True while the editor that wrote the copy still runs: its process
    // exists and started when the copy says. A copy without a start, on a
    // system that tells the start of a process, was not written by an editor
    // that runs now (each records its start), so it counts as left behind.
    static bool running(const Info &info);
    // The start time of process pid as the system reports it; empty when unknown.
    static QString processstart(qint64 pid);
};
