#include "regularfile.h"

#include "filename.h"
#include "largebuffer.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

bool fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

QString toolarge(qint64 size, qint64 maxbytes)
{
    return QStringLiteral("ファイルが大きすぎます (%1 バイト、上限は %2 バイトです)")
        .arg(size)
        .arg(maxbytes);
}

const QString notregular =
    QStringLiteral("通常のファイルではありません (FIFO、デバイス、フォルダなどは開けません)");

#ifdef Q_OS_UNIX

QString systemerror(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A read that a signal interrupted is tried again: it is not a failure.
ssize_t readsome(int fd, char *data, size_t size)
{
    for (;;) {
        const ssize_t got = ::read(fd, data, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    const int fd;
};

// Opens path for reading when it is a regular file of at most maxbytes;
// returns the descriptor (-1 on failure, with the reason).
int openregular(const QString &path, qint64 maxbytes, struct stat *info, QString *reason)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never
    // come; the type is checked on the open descriptor, so nothing can swap
    // the file in between.
    const int fd =
        ::open(FileName::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        fail(reason, systemerror(errno));
        return -1;
    }
    QString problem;
    if (::fstat(fd, info) != 0)
        problem = systemerror(errno);
    else if (!S_ISREG(info->st_mode))
        problem = notregular;
    else if (info->st_size > maxbytes)
        problem = toolarge(info->st_size, maxbytes);
    if (!problem.isEmpty()) {
        ::close(fd);
        fail(reason, problem);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

#endif

} // namespace

bool RegularFile::readhead(const QString &path, qint64 maxbytes, int headbytes, QByteArray *head,
                           QString *reason)
{
#ifdef Q_OS_UNIX
    struct stat info
    {
    };
    const Descriptor file(openregular(path, maxbytes, &info, reason));
    if (file.fd < 0)
        return false;
    QByteArray bytes(int(std::min<qint64>(headbytes, info.st_size)), Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = readsome(file.fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0)
            return fail(reason, systemerror(errno));
        if (got == 0)
            break;
        filled += got;
    }
    bytes.resize(int(filled));
    *head = std::move(bytes);
    return true;
#else
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fail(reason, notregular);
    if (info.size() > maxbytes)
        return fail(reason, toolarge(info.size(), maxbytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(reason, file.errorString());
    QByteArray bytes = file.read(headbytes);
    if (file.error() != QFileDevice::NoError)
        return fail(reason, file.errorString());
    *head = std::move(bytes);
    return true;
#endif
}

bool RegularFile::read(const QString &path, qint64 maxbytes, QByteArray *content, QString *reason)
{
#ifdef Q_OS_UNIX
    struct stat info
    {
    };
    const Descriptor file(openregular(path, maxbytes, &info, reason));
    if (file.fd < 0)
        return false;

    // The file may grow while it is read: the bound holds all the same.
    // A byte more than the file holds, so that the read that finds its end
    // needs no larger buffer: growing one of megabytes copies it.
    QByteArray bytes;
    bytes.resize(int(std::min<qint64>(maxbytes, info.st_size) + 1));
    advisefilling(bytes.data(), bytes.size());
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > maxbytes)
                return fail(reason, toolarge(bytes.size(), maxbytes));
            bytes.resize(int(std::min<qint64>(maxbytes + 1, qint64(bytes.size()) + 65536)));
        }
        const ssize_t got = readsome(file.fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0)
            return fail(reason, systemerror(errno));
        if (got == 0)
            break;
        filled += got;
    }
    bytes.resize(int(filled));
    if (bytes.size() > maxbytes)
        return fail(reason, toolarge(bytes.size(), maxbytes));
    *content = std::move(bytes);
    return true;
#else
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fail(reason, notregular);
    if (info.size() > maxbytes)
        return fail(reason, toolarge(info.size(), maxbytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(reason, file.errorString());
    QByteArray bytes = file.read(maxbytes + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(reason, file.errorString());
    if (bytes.size() > maxbytes)
        return fail(reason, toolarge(bytes.size(), maxbytes));
    *content = std::move(bytes);
    return true;
#endif
}
