/*
 * Converts file names between the bytes the system uses and QString, and asks the system about
 * files by those bytes. decode turns a byte outside valid UTF-8 into one code unit, and
 * encodeplain turns it back. On Unix, a name that holds U+FFFD and does not exist as written goes
 * through resolvereplaced, which reads the folders on disk to find the bytes meant.
 */
#include "filename.h"

#include "validutf8.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {

constexpr ushort escapebase = 0xDC00;

bool isescape(QChar c)
{
    return c.unicode() >= escapebase + 0x80 && c.unicode() <= escapebase + 0xFF;
}

// The escaping assumes file names in UTF-8, as the locale says; with another
// locale (a single-byte one) Qt's own conversion keeps every byte.
bool utf8names()
{
    const QTextCodec *codec = QTextCodec::codecForLocale();
    // 106 is the registered number of UTF-8; without a codec UTF-8 is assumed.
    return !codec || codec->mibEnum() == 106;
}

// Length of the valid UTF-8 sequence at p[i], or 0 when the byte starts none.
int sequencelength(const unsigned char *p, int i, int n)
{
    return p[i] < 0x80 ? 1 : utf8sequence(p + i, n - i);
}

QByteArray encodeplain(const QString &name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    int start = 0;
    for (int i = 0; i < name.size(); ++i) {
        if (!isescape(name.at(i)))
            continue;
        // The text before the escape is converted first, then the escape gives its one byte: a,
        // U+DCE9, b becomes 61 E9 62.
        bytes += name.midRef(start, i - start).toUtf8();
        bytes += char(name.at(i).unicode() - escapebase);
        start = i + 1;
    }
    bytes += name.midRef(start).toUtf8();
    return bytes;
}

#ifdef Q_OS_UNIX

bool exists(const QByteArray &path)
{
    struct stat info
    {
    };
    // lstat does not follow links, so a link whose target is gone still counts as an entry.
    return ::lstat(path.constData(), &info) == 0;
}

// The one entry of folder whose name reads as wanted when every byte that is
// not UTF-8 is taken as U+FFFD; empty when there is none or more than one.
QByteArray matchentry(const QByteArray &folder, const QString &wanted)
{
    DIR *dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir)
        return QByteArray();
    QByteArray found;
    int matches = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (QString::fromUtf8(name) == wanted) {
            found = name;
            ++matches;
        }
    }
    ::closedir(dir);
    // Names of the bytes 61 E8 and 61 E9 both read as a and U+FFFD; with two matches there is no
    // telling which is meant, so neither is taken.
    return matches == 1 ? found : QByteArray();
}

// Resolves the components that hold U+FFFD one by one, from the root down.
QByteArray resolvereplaced(const QString &name)
{
    const QVector<QStringRef> parts = name.splitRef(QLatin1Char('/'));
    QByteArray path;
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            path += '/';
        const QString part = parts.at(i).toString();
        QByteArray bytes = encodeplain(part);
        // A component that exists under its literal bytes keeps them, and so does one without a
        // match, such as a file still to be made. path already holds resolved bytes, so the next
        // folder is opened under its true name.
        if (part.contains(QChar(QChar::ReplacementCharacter)) && !exists(path + bytes)) {
            const QByteArray entry = matchentry(path, part);
            if (!entry.isEmpty())
                bytes = entry;
        }
        path += bytes;
    }
    return path;
}

#endif

} // namespace

namespace FileName {

QString decode(const QByteArray &bytes)
{
    if (!utf8names())
        return QFile::decodeName(bytes);
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const int n = bytes.size();
    QString name;
    name.reserve(n);
    int start = 0;
    int i = 0;
    while (i < n) {
        const int length = sequencelength(p, i, n);
        if (length > 0) {
            i += length;
            continue;
        }
        name += QString::fromUtf8(bytes.constData() + start, i - start);
        name += QChar(ushort(escapebase + p[i]));
        // Steps over one byte only, so the byte after it is judged afresh. For 61 E9 62 the text
        // is a, then U+DCE9, and the append after the loop adds b.
        start = ++i;
    }
    name += QString::fromUtf8(bytes.constData() + start, n - start);
    return name;
}

QByteArray encode(const QString &name)
{
    if (!utf8names())
        return QFile::encodeName(name);
#ifdef Q_OS_UNIX
    if (name.contains(QChar(QChar::ReplacementCharacter))) {
        const QByteArray plain = encodeplain(name);
        return exists(plain) ? plain : resolvereplaced(name);
    }
#endif
    return encodeplain(name);
}

QString display(const QString &name)
{
    QString shown = name;
    for (QChar &c : shown) {
        if (isescape(c))
            c = QChar(QChar::ReplacementCharacter);
    }
    return shown;
}

bool isfile(const QString &name)
{
#ifdef Q_OS_UNIX
    struct stat info
    {
    };
    return ::stat(encode(name).constData(), &info) == 0 && S_ISREG(info.st_mode);
#else
    return QFileInfo(name).isFile();
#endif
}

bool samefile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
#ifdef Q_OS_UNIX
    struct stat first
    {
    };
    struct stat second
    {
    };
    // Inode numbers are unique only within one device, so both are compared; two hard links to a
    // file count as the same file.
    return ::stat(encode(a).constData(), &first) == 0 &&
           ::stat(encode(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
#else
    const QFileInfo first(a), second(b);
    return first.exists() && second.exists() &&
           first.canonicalFilePath() == second.canonicalFilePath();
#endif
}

} // namespace FileName
