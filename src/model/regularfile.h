#pragma once

#include <QByteArray>
#include <QString>

// Reads whole files that come from outside (map files, the settings file, a
// local release feed). Only a regular file is opened for reading: a FIFO or a
// device would block the program in open() or never end, so it is refused
// without waiting. A file larger than the caller's bound is refused before a
// byte of it is read.
class RegularFile
{
public:
    // The content of the file at path, at most maxbytes long. False, with
    // reason (Japanese, for the user) saying why, when it is missing,
    // unreadable, not a regular file or too large.
    static bool read(const QString &path, qint64 maxbytes, QByteArray *content,
                     QString *reason = nullptr);
    // The first headbytes bytes (fewer when the file is shorter) of the file
    // at path, refused as read() refuses it, by its size included: a file
    // larger than maxbytes gives false without a byte read.
    static bool readhead(const QString &path, qint64 maxbytes, int headbytes, QByteArray *head,
                         QString *reason = nullptr);
};
