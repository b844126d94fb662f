#include "recoveryfile.h"

#include "filename.h"
#include "regularfile.h"
#include "safefilewriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <limits>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <signal.h>
#include <sys/stat.h>
#endif

const QString RecoveryFile::suffix = QStringLiteral(".recovery");
const QString RecoveryFile::unreadablesuffix = QStringLiteral(".unreadable");

namespace {

const QByteArray magic = QByteArrayLiteral("Karvelo recovery 1\n");

// A whole number from a JSON value; fallback for anything else, so that a
// damaged header never converts an out-of-range double.
qint64 wholenumber(const QJsonValue &value, qint64 fallback)
{
    const double d = value.toDouble(double(fallback));
    if (!(d >= -9.0e15 && d <= 9.0e15) || d != double(qint64(d)))
        return fallback;
    return qint64(d);
}

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

QByteArray RecoveryFile::compose(const Info &info, const QVector<QByteArray> &utf8pieces)
{
    QJsonObject header;
    header.insert(QStringLiteral("pid"), double(info.pid));
    header.insert(QStringLiteral("processStart"), info.processstart);
    header.insert(QStringLiteral("file"), info.mapfile);
    header.insert(QStringLiteral("written"), info.written.toString(Qt::ISODateWithMs));
    if (info.stamp.isvalid()) {
        QJsonObject stamp;
        stamp.insert(QStringLiteral("size"), double(info.stamp.size()));
        stamp.insert(QStringLiteral("modified"), double(info.stamp.modifiedmsecs()));
        stamp.insert(QStringLiteral("sha256"), QString::fromLatin1(info.stamp.hash().toHex()));
        header.insert(QStringLiteral("stamp"), stamp);
    }
    QByteArray bytes = magic;
    bytes += QJsonDocument(header).toJson(QJsonDocument::Compact);
    bytes += '\n';
    qint64 size = bytes.size();
    for (const QByteArray &piece : utf8pieces)
        size += piece.size();
    bytes.reserve(int(qMin<qint64>(size, MAX_BYTES)));
    for (const QByteArray &piece : utf8pieces)
        bytes += piece;
    return bytes;
}

namespace {

// The header of a copy from its first bytes; the offset of the document
// after it in *body.
bool parseheader(const QByteArray &bytes, RecoveryFile::Info *info, int *body, QString *error)
{
    if (!bytes.startsWith(magic))
        return fail(error, QStringLiteral("復元用のファイルではありません"));
    const int end = bytes.indexOf('\n', magic.size());
    if (end < 0 || end - magic.size() > RecoveryFile::MAX_HEADER)
        return fail(error, QStringLiteral("見出しの行が壊れています"));
    QJsonParseError parseerror;
    const QJsonDocument json =
        QJsonDocument::fromJson(bytes.mid(magic.size(), end - magic.size()), &parseerror);
    if (!json.isObject())
        return fail(error,
                    QStringLiteral("見出しの行が壊れています (%1)").arg(parseerror.errorString()));
    const QJsonObject header = json.object();

    RecoveryFile::Info read;
    read.pid = wholenumber(header.value(QStringLiteral("pid")), 0);
    read.processstart = header.value(QStringLiteral("processStart")).toString();
    read.mapfile = header.value(QStringLiteral("file")).toString();
    read.written = QDateTime::fromString(header.value(QStringLiteral("written")).toString(),
                                         Qt::ISODateWithMs);
    const QJsonObject stamp = header.value(QStringLiteral("stamp")).toObject();
    if (!stamp.isEmpty())
        read.stamp =
            FileStamp::fromfields(wholenumber(stamp.value(QStringLiteral("size")), -1),
                                  wholenumber(stamp.value(QStringLiteral("modified")), 0),
                                  stamp.value(QStringLiteral("sha256")).toString().toLatin1());
    if (info)
        *info = read;
    if (body)
        *body = end + 1;
    return true;
}

QString unreadable(const QString &reason)
{
    return QStringLiteral("読み込めません (%1)").arg(reason);
}

} // namespace

bool RecoveryFile::readinfo(const QString &path, Info *info, QString *error)
{
    QByteArray head;
    QString reason;
    if (!RegularFile::readhead(path, MAX_BYTES, magic.size() + MAX_HEADER + 1, &head, &reason))
        return fail(error, unreadable(reason));
    return parseheader(head, info, nullptr, error);
}

bool RecoveryFile::read(const QString &path, Info *info, QByteArray *document, QString *error)
{
    QByteArray bytes;
    QString reason;
    if (!RegularFile::read(path, MAX_BYTES, &bytes, &reason))
        return fail(error, unreadable(reason));
    int body = 0;
    if (!parseheader(bytes, info, &body, error))
        return false;
    if (document) {
        // Moved, not copied: the document is nearly all of the copy.
        bytes.remove(0, body);
        *document = std::move(bytes);
    }
    return true;
}

namespace {

#ifdef Q_OS_UNIX
bool samefile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
#endif

// True when the name path is the file keep, or a link to it.
bool iskept(const QString &path, const QString &keep)
{
#ifdef Q_OS_UNIX
    struct stat kept
    {
    };
    if (keep.isEmpty() || ::stat(FileName::encode(keep).constData(), &kept) != 0)
        return false;
    const QByteArray name = FileName::encode(path);
    struct stat entry
    {
    };
    if (::lstat(name.constData(), &entry) == 0 && samefile(entry, kept))
        return true;
    return ::stat(name.constData(), &entry) == 0 && samefile(entry, kept);
#else
    return !keep.isEmpty() &&
           QFileInfo(path).canonicalFilePath() == QFileInfo(keep).canonicalFilePath();
#endif
}

} // namespace

bool RecoveryFile::write(const QString &path, const QByteArray &bytes, const QString &keep,
                         QString *error)
{
    if (iskept(path, keep))
        return fail(error,
                    QStringLiteral("「%1」は地図のファイル「%2」そのものか、それへのリンクです。"
                                   "地図を守るため、復元用のコピーは書きません")
                        .arg(QDir::toNativeSeparators(FileName::display(path)),
                             QDir::toNativeSeparators(FileName::display(keep))));
    return SafeFileWriter::write(path, bytes, error, SafeFileWriter::Link::Replace);
}

void RecoveryFile::remove(const QString &path)
{
    // A link at the name goes, its target stays; a file that is no copy
    // (a map put at the name) stays too.
    QByteArray head;
    if (QFileInfo(path).isSymLink() ||
        (RegularFile::readhead(path, std::numeric_limits<qint64>::max(), magic.size(), &head) &&
         head == magic))
        QFile::remove(path);
}

QString RecoveryFile::setaside(const QString &path)
{
    QString aside = path + unreadablesuffix;
    for (int n = 2; QFileInfo(aside).exists() || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".%1").arg(n) + unreadablesuffix;
    return QFile::rename(path, aside) ? aside : QString();
}

RecoveryFile::Info RecoveryFile::thisprocess()
{
    Info info;
    info.pid = QCoreApplication::applicationPid();
    info.processstart = processstart(info.pid);
    return info;
}

QString RecoveryFile::filename(const Info &info, const QString &tag)
{
    // The start is part of the name: a process given the id of one that
    // crashed keeps its own copy and leaves the crashed one to be offered.
    QString start = info.processstart;
    static const QRegularExpression unsafe(QStringLiteral("[^0-9A-Za-z]"));
    start.remove(unsafe);
    QString name = QStringLiteral("karvelo-%1-%2").arg(info.pid).arg(start);
    if (!tag.isEmpty())
        name += QLatin1Char('-') + QString(tag).remove(unsafe);
    return name + suffix;
}

QString RecoveryFile::processstart(qint64 pid)
{
#ifdef Q_OS_LINUX
    // Field 22 of /proc/<pid>/stat, counted after the command name, which
    // may itself hold spaces and parentheses.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray line = stat.read(4096);
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return QString();
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // fields[0] is field 3 (the state), so field 22 is fields[19].
    return fields.size() > 19 ? QString::fromLatin1(fields.at(19)) : QString();
#else
    Q_UNUSED(pid);
    return QString();
#endif
}

bool RecoveryFile::running(const Info &info)
{
    if (info.pid <= 0)
        return false;
#ifdef Q_OS_UNIX
    if (info.pid > std::numeric_limits<pid_t>::max())
        return false;
    if (::kill(pid_t(info.pid), 0) != 0 && errno != EPERM)
        return false;
    // The id is taken: by the writer only when it started at the same time.
    // Where the system cannot tell when a process started, a process with
    // the id is taken for the writer.
    const QString start = processstart(info.pid);
    return start.isEmpty() || start == info.processstart;
#else
    return false;
#endif
}
