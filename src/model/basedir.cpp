#include "basedir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <iterator>
#endif

namespace {

QString &storedargv0()
{
    static QString argv0;
    return argv0;
}

// The path of the running executable as the system knows it, or an empty
// text where it cannot be asked.
QString executablepath()
{
#if defined(Q_OS_LINUX)
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#elif defined(Q_OS_WIN)
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    if (length == 0 || length >= std::size(buffer))
        return QString();
    return QFileInfo(QString::fromWCharArray(buffer, int(length))).canonicalFilePath();
#else
    return QString();
#endif
}

} // namespace

QString basedirfromargv0(const QString &argv0, const QString &workingdir)
{
    if (argv0.isEmpty())
        return QDir::cleanPath(QDir(workingdir).absolutePath());
    const QFileInfo info(QDir(workingdir), argv0);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return QFileInfo(canonical).absolutePath();
    return QDir::cleanPath(info.absolutePath());
}

void setbasedirargv0(const char *argv0)
{
    storedargv0() = argv0 ? QFile::decodeName(argv0) : QString();
}

QString basedir()
{
    // The executable does not move while it runs, and the working directory
    // may change later, so the answer is worked out once.
    static const QString dir = [] {
        const QString exe = executablepath();
        if (!exe.isEmpty())
            return QFileInfo(exe).absolutePath();
        return basedirfromargv0(storedargv0(), QDir::currentPath());
    }();
    return dir;
}

QString datadirfor(const QString &programdir)
{
    if (QFileInfo(programdir + QStringLiteral("/images")).isDir())
        return programdir;
    const QString shared = QDir::cleanPath(programdir + QStringLiteral("/../share/karvelo"));
    if (QFileInfo(shared).isDir())
        return shared;
    return programdir;
}

QString datadir()
{
    static const QString dir = datadirfor(basedir());
    return dir;
}

QString settingspath(const QString &programdir, const QString &userconfigdir)
{
    const QString user = userconfigdir + QStringLiteral("/Karvelo.config");
    // A file beside an installed program would belong to no user and outlive
    // the package, even when the one who runs it (root) may write there.
    if (datadirfor(programdir) != programdir)
        return user;
    // The file is replaced through a new file beside it, so the folder must
    // be writable as well as the file itself.
    const QString beside = programdir + QStringLiteral("/Karvelo.config");
    const QFileInfo file(beside);
    if (QFileInfo(programdir).isWritable() && (!file.exists() || file.isWritable()))
        return beside;
    return user;
}
