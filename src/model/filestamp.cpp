#include "filestamp.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

FileStamp FileStamp::of(const QString &path, const QByteArray &bytes)
{
    FileStamp stamp;
    stamp._valid = true;
    stamp._size = bytes.size();
    stamp._modified = QFileInfo(path).lastModified();
    try {
        stamp._pending = std::async(std::launch::async, [bytes] { return hashof(bytes); }).share();
    } catch (const std::system_error &) {
        // No thread to be had: made here, then.
        stamp._hash = hashof(bytes);
    }
    return stamp;
}

QByteArray FileStamp::hash() const
{
    return _pending.valid() ? _pending.get() : _hash;
}

QByteArray FileStamp::hashof(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

bool FileStamp::changed(const QString &path) const
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    if (!_valid || info.size() != _size)
        return true;
    // Same size: only the bytes tell. A time that did not move is no proof,
    // since two writes within the file system's time resolution keep it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads no more than the stamp's size; a file that grew meanwhile differs.
    qint64 left = _size;
    while (left > 0) {
        const QByteArray chunk = file.read(qMin<qint64>(left, 1 << 20));
        if (chunk.isEmpty())
            return true;
        hash.addData(chunk);
        left -= chunk.size();
    }
    return !file.atEnd() || hash.result() != this->hash();
}

qint64 FileStamp::modifiedmsecs() const
{
    return _modified.isValid() ? _modified.toMSecsSinceEpoch() : 0;
}

FileStamp FileStamp::fromfields(qint64 size, qint64 modifiedmsecs, const QByteArray &hexhash)
{
    FileStamp stamp;
    const QByteArray hash = QByteArray::fromHex(hexhash);
    if (size < 0 || hash.size() != 32)
        return stamp;
    stamp._valid = true;
    stamp._size = size;
    stamp._modified = QDateTime::fromMSecsSinceEpoch(modifiedmsecs);
    stamp._hash = hash;
    return stamp;
}
