#include "settingsfile.h"

#include "basedir.h"
#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// What reading the file found wrong, until it is shown.
QString &loadproblem()
{
    static QString problem;
    return problem;
}

} // namespace

void SettingsFile::load(const QString &programdir, const QString &userconfigdir)
{
    const QString path = settingspath(programdir, userconfigdir);
    const QString beside = programdir + QStringLiteral("/Karvelo.config");
    // The folder must exist for the settings to be written when the program closes.
    if (path != beside)
        QDir().mkpath(userconfigdir);
    const bool portable = datadirfor(programdir) == programdir;
    loadfrom(path, portable && path != beside ? beside : QString());
}

void SettingsFile::loadfrom(const QString &path, const QString &seed)
{
    configfilename() = path;
    QString problem;
    if (!seed.isEmpty() && !QFileInfo::exists(path) && QFileInfo::exists(seed))
        config().load(seed, &problem, false);
    else
        config().load(path, &problem);
    loadproblem() = problem;
}

void SettingsFile::reportload(QWidget *window)
{
    if (loadproblem().isEmpty())
        return;
    const QString problem = loadproblem();
    loadproblem().clear();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("設定"), problem, QMessageBox::Ok, window);
    box.setObjectName(QStringLiteral("settingswarning"));
    box.exec();
}

void SettingsFile::save(QWidget *window)
{
    if (configfilename().isEmpty() || !config().savable())
        return;
    QString error;
    if (config().save(configfilename(), &error))
        return;
    // The program ends all the same; the settings of this run are lost.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("設定"),
                    QStringLiteral("設定を保存できませんでした。\n%1").arg(error), QMessageBox::Ok,
                    window);
    box.setObjectName(QStringLiteral("settingswarning"));
    box.exec();
}
