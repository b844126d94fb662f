#include "floorfolder.h"

#include "filename.h"
#include "naturalorder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

// The names of the regular files in folder (links to them too). On Unix the
// bytes are read as they are, so a name that is not UTF-8 names its file
// (Qt's own listing turns such bytes into U+FFFD).
QStringList filenames(const QString &folder)
{
    QStringList names;
#ifdef Q_OS_UNIX
    DIR *dir = ::opendir(FileName::encode(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st;
            regular = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (regular && !name.startsWith('.'))
            names.append(FileName::decode(name));
    }
    ::closedir(dir);
#else
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        it.next();
        names.append(it.fileName());
    }
#endif
    return names;
}

} // namespace

const QString FloorFolder::extension = QStringLiteral(".karvelo");

bool FloorFolder::isfloorname(const QString &name)
{
    return name.size() > extension.size() && name.endsWith(extension, Qt::CaseInsensitive);
}

QStringList FloorFolder::list(const QString &folder)
{
    // Only names and types are read: no file is opened, so a folder of a
    // thousand floors lists in milliseconds.
    QStringList names;
    for (const QString &name : filenames(folder))
        if (isfloorname(name))
            names.append(name);
    std::sort(names.begin(), names.end(), NaturalOrder::less);
    if (names.size() > MAX_FLOORS)
        names.erase(names.begin() + MAX_FLOORS, names.end());
    const QString base = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList paths;
    paths.reserve(names.size());
    for (const QString &name : qAsConst(names))
        paths.append(base + QLatin1Char('/') + name);
    return paths;
}
