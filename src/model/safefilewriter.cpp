#include "safefilewriter.h"

#include "filename.h"
#include "filesink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <functional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

bool fail(QString *error, const QString &path, const QString &reason)
{
    if (error)
        *error = QStringLiteral("「%1」に書き込めませんでした: %2")
                     .arg(QDir::toNativeSeparators(FileName::display(path)), reason);
    return false;
}

QString shortwrite(qint64 size)
{
    return QStringLiteral("%1 バイトのうち途中までしか書けませんでした "
                          "(ディスクの空きが足りないか、ファイルの大きさの上限を"
                          "超えています)。元のファイルはそのままです")
        .arg(size);
}

#ifdef Q_OS_UNIX
QString writefailed(int error)
{
    return QStringLiteral("書き込みが途中で失敗しました (%1)。ディスクの空きが足りないか、"
                          "ファイルの大きさの上限を超えています。元のファイルはそのままです")
        .arg(QString::fromLocal8Bit(std::strerror(error)));
}
#endif

QString notreplaced(const QString &reason)
{
    return QStringLiteral("書き込んだ一時ファイルで置き換えられません (%1)。"
                          "元のファイルはそのままです")
        .arg(reason);
}

#ifdef Q_OS_UNIX

QString systemerror(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int fd;
};

// A name for the temporary file beside the target, hidden and unlikely to
// be taken; the caller retries on a clash.
QByteArray temporaryname(const QByteArray &name)
{
    return '.' + name.left(200) + '.' +
           QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
}

// The temporary file in folder: unnamed where the file system can make one,
// so a process killed while writing leaves nothing behind; else named.
// *named receives the name given to it, empty for an unnamed file.
int createtemporary(int folder, const QByteArray &name, mode_t mode, QByteArray *named)
{
    named->clear();
#ifdef O_TMPFILE
    const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = temporaryname(name);
        const int fd = ::openat(folder, candidate.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) {
            if (fd >= 0)
                *named = candidate;
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

bool writeall(int fd, const QByteArray &content)
{
    const char *p = content.constData();
    qint64 left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, p, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        p += written;
        left -= written;
    }
    return true;
}

// Gives the new file the old one's owner (where the system lets this
// process do so: as root, or a group it belongs to) and mode.
void keepownerandmode(int fd, const struct stat &old)
{
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && old.st_gid != ::getegid())
            (void)::fchown(fd, uid_t(-1), old.st_gid);
    }
    // After the owner: changing it may clear the set-id bits.
    (void)::fchmod(fd, old.st_mode & 07777);
}

// Puts the written file in place of name, in one rename.
bool replace(int folder, int fd, const QByteArray &named, const QByteArray &name, QString *reason)
{
    QByteArray temporary = named;
    if (temporary.isEmpty()) {
        // An unnamed file gets a name only now, when it is complete.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        int linked = -1;
        for (int attempt = 0; attempt < 100 && linked != 0; ++attempt) {
            temporary = temporaryname(name);
            linked = ::linkat(AT_FDCWD, self.constData(), folder, temporary.constData(),
                              AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno != EEXIST)
                break;
        }
        if (linked != 0) {
            *reason = systemerror(errno);
            return false;
        }
    }
    if (::renameat(folder, temporary.constData(), folder, name.constData()) != 0) {
        *reason = systemerror(errno);
        ::unlinkat(folder, temporary.constData(), 0);
        return false;
    }
    return true;
}

// Fills the temporary file; false with the reason when it could not.
using Filler = std::function<bool(int fd, QString *reason)>;

bool writeunix(const QString &path, const Filler &fill, QString *error,
               SafeFileWriter::Link link = SafeFileWriter::Link::Follow)
{
    QByteArray target = FileName::encode(path);
    const bool follow = link == SafeFileWriter::Link::Follow;
    struct stat old
    {
    };
    bool exists =
        (follow ? ::stat(target.constData(), &old) : ::lstat(target.constData(), &old)) == 0;
    // A link that is not followed is a name to take, like a missing file.
    if (exists && S_ISLNK(old.st_mode))
        exists = false;
    // A link followed: the file it points to is replaced, the link stays.
    if (exists && follow) {
        char resolved[PATH_MAX];
        if (::realpath(target.constData(), resolved))
            target = resolved;
    }
    const int slash = target.lastIndexOf('/');
    const QByteArray folderpath =
        slash < 0 ? QByteArray(".") : (slash == 0 ? QByteArray("/") : target.left(slash));
    const QByteArray name = target.mid(slash + 1);

    const Descriptor folder(::open(folderpath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return fail(error, path,
                        QStringLiteral("フォルダ「%1」がありません")
                            .arg(QDir::toNativeSeparators(
                                FileName::display(FileName::decode(folderpath)))));
        return fail(error, path,
                    QStringLiteral("一時ファイルを作れません (%1)").arg(systemerror(errno)));
    }
    if (exists && S_ISDIR(old.st_mode))
        return fail(error, path, QStringLiteral("同じ名前のフォルダがあります"));
    if (exists && !S_ISREG(old.st_mode))
        return fail(
            error, path,
            QStringLiteral("通常のファイルではありません (FIFO やデバイスには保存できません)"));
    // A file the user may not write stays as it is, as it would without
    // the replacement.
    if (exists && ::faccessat(folder.fd, name.constData(), W_OK, AT_EACCESS) != 0 &&
        errno == EACCES)
        return fail(error, path, QStringLiteral("ファイルに書き込む権限がありません"));

    QByteArray named;
    const Descriptor file(createtemporary(folder.fd, name, exists ? 0600 : 0666, &named));
    if (file.fd < 0)
        return fail(error, path,
                    QStringLiteral("一時ファイルを作れません (%1)").arg(systemerror(errno)));
    const auto discard = [&] {
        if (!named.isEmpty())
            ::unlinkat(folder.fd, named.constData(), 0);
    };
    QString reason;
    if (!fill(file.fd, &reason) || ::fsync(file.fd) != 0) {
        discard();
        return fail(error, path, reason.isEmpty() ? systemerror(errno) : reason);
    }
    if (exists)
        keepownerandmode(file.fd, old);
    if (!replace(folder.fd, file.fd, named, name, &reason))
        return fail(error, path, notreplaced(reason));
    return true;
}

#endif

} // namespace

bool SafeFileWriter::write(const QString &path, const QByteArray &content, QString *error,
                           Link link)
{
#ifdef Q_OS_UNIX
    return writeunix(
        path,
        [&content](int fd, QString *reason) {
            if (writeall(fd, content))
                return true;
            *reason = shortwrite(content.size());
            return false;
        },
        error, link);
#else
    Q_UNUSED(link);
    return write(
        path,
        [&content](QIODevice &device, QString *reason) {
            if (device.write(content) == content.size())
                return true;
            *reason = shortwrite(content.size());
            return false;
        },
        error);
#endif
}

bool SafeFileWriter::write(const QString &path, const Producer &produce, QString *error)
{
#ifdef Q_OS_UNIX
    return writeunix(
        path,
        [&produce](int fd, QString *reason) {
            FileSink device(fd);
            device.open(QIODevice::WriteOnly);
            const bool produced = produce(device, reason);
            // The writer may have closed the device by now (the PDF writer
            // does): what counts is what the system took, and that the
            // file holds it all.
            device.drain();
            struct stat written
            {
            };
            int failure = device.failure();
            if (!failure && ::fstat(fd, &written) != 0)
                failure = errno;
            else if (!failure && written.st_size != device.written())
                failure = EIO;
            if (failure) {
                *reason = writefailed(failure);
                return false;
            }
            return produced;
        },
        error);
#else
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        return fail(error, path,
                    QStringLiteral("フォルダ「%1」がありません")
                        .arg(QDir::toNativeSeparators(info.absolutePath())));
    if (info.isDir())
        return fail(error, path, QStringLiteral("同じ名前のフォルダがあります"));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, path,
                    QStringLiteral("一時ファイルを作れません (%1)").arg(file.errorString()));
    QString reason;
    if (!produce(file, &reason)) {
        file.cancelWriting();
        return fail(error, path, reason);
    }
    // A write the device refused part of leaves its error set, and its commit
    // would then put a truncated file in the old one's place (full disk,
    // file size limit).
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return fail(error, path, shortwrite(file.size()));
    }
    if (!file.commit())
        return fail(error, path, notreplaced(file.errorString()));
    return true;
#endif
}
