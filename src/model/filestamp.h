#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <future>
#include <system_error>

// What a map file held when this editor last read or wrote it: its size, its
// modification time and a hash of its bytes. Lets a save notice that another
// program (or a second editor) wrote the file in the meantime.
class FileStamp
{
public:
    FileStamp() = default;
    // The stamp of the file at path that has just been read or written as
    // bytes. The hash is made on a thread of its own: a map of ten
    // megabytes takes tens of milliseconds, and nothing needs it before the
    // next save or autosave.
    static FileStamp of(const QString &path, const QByteArray &bytes);

    bool isvalid() const { return _valid; }
    qint64 size() const { return _size; }
    QDateTime modified() const { return _modified; }
    // Waits for the hash while it is still being made.
    QByteArray hash() const;

    // True when the file at path no longer holds the bytes of this stamp. A
    // file that is gone has not changed: a save simply writes it again. A file
    // whose bytes are the same is unchanged even when its time moved (touched,
    // or rewritten with the same content). Without a stamp, any file that
    // exists counts as changed: this editor never saw it.
    bool changed(const QString &path) const;

    // The stamp as text fields, for the recovery copy; fromfields gives an
    // invalid stamp for fields that do not fit together.
    qint64 modifiedmsecs() const;
    static FileStamp fromfields(qint64 size, qint64 modifiedmsecs, const QByteArray &hexhash);

    static QByteArray hashof(const QByteArray &bytes);

private:
    bool _valid = false;
    qint64 _size = 0;
    QDateTime _modified;
    QByteArray _hash;
    std::shared_future<QByteArray> _pending; // the hash, while it is made
};
