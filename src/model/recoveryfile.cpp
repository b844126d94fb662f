#include "recoveryfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <limits>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <signal.h>
#endif

const QString RecoveryFile::suffix = QStringLiteral(".recovery");
const QString RecoveryFile::unreadablesuffix = QStringLiteral(".unreadable");

namespace {

const QByteArray magic = QByteArrayLiteral("Karvelo recovery 1\n");
// The JSON line is small; anything longer is no header of ours.
constexpr int MAX_HEADER = 64 * 1024;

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

bool RecoveryFile::read(const QString &path, Info *info, QString *text, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("読み込めません (%1)").arg(file.errorString()));
    if (file.size() > MAX_BYTES)
        return fail(error, QStringLiteral("大きすぎます (%1 バイト)").arg(file.size()));
    const QByteArray bytes = file.read(MAX_BYTES + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(error, QStringLiteral("読み込めません (%1)").arg(file.errorString()));
    if (!bytes.startsWith(magic))
        return fail(error, QStringLiteral("復元用のファイルではありません"));
    const int end = bytes.indexOf('\n', magic.size());
    if (end < 0 || end - magic.size() > MAX_HEADER)
        return fail(error, QStringLiteral("見出しの行が壊れています"));
    QJsonParseError parseerror;
    const QJsonDocument json =
        QJsonDocument::fromJson(bytes.mid(magic.size(), end - magic.size()), &parseerror);
    if (!json.isObject())
        return fail(error,
                    QStringLiteral("見出しの行が壊れています (%1)").arg(parseerror.errorString()));
    const QJsonObject header = json.object();

    Info read;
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

    const QByteArray body = bytes.mid(end + 1);
    const QString decoded = QString::fromUtf8(body);
    // A copy cut short inside a character, or written over by something else.
    if (decoded.toUtf8() != body)
        return fail(error, QStringLiteral("文書の部分が UTF-8 のテキストではありません"));
    if (info)
        *info = read;
    if (text)
        *text = decoded;
    return true;
}

RecoveryFile::Info RecoveryFile::thisprocess()
{
    Info info;
    info.pid = QCoreApplication::applicationPid();
    info.processstart = processstart(info.pid);
    return info;
}

QString RecoveryFile::filename(const Info &info)
{
    // The start is part of the name: a process given the id of one that
    // crashed keeps its own copy and leaves the crashed one to be offered.
    QString start = info.processstart;
    start.remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z]")));
    return QStringLiteral("karvelo-%1-%2%3").arg(info.pid).arg(start, suffix);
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
    const QString start = processstart(info.pid);
    return start.isEmpty() || info.processstart.isEmpty() || start == info.processstart;
#else
    return false;
#endif
}
