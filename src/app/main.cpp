#include "basedir.h"
#include "filename.h"
#include "mainframe.h"
#include "mainwindow.h"
#include "mapframe.h"
#include "qttranslation.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>
#include <QStringList>

namespace {

// Reads the settings from beside the program, or from the user's
// configuration folder when the program's folder cannot be written; a
// missing or unusable file gives empty settings.
void loadconfig()
{
    const QString userdir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    configfilename() = settingspath(basedir(), userdir);
    // The folder must exist for the settings to be written when the program closes.
    if (QFileInfo(configfilename()).path() == userdir)
        QDir().mkpath(userdir);
    config().load(configfilename());
}

} // namespace

int main(int argc, char *argv[])
{
    setbasedirargv0(argc > 0 ? argv[0] : nullptr);
    // Names the user's folders (data, configuration); set before anything asks for them.
    QCoreApplication::setApplicationName(QStringLiteral("karvelo"));
    loadconfig();
    QApplication app(argc, argv);
    installqttranslation(&app);
    // The desktop matches the window to its entry and icon by this name; the
    // icon comes from the theme where the program is installed.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.karvelo"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.example.karvelo")));

    // Qt has taken its own options (-style, -platform, ...) out of argv by
    // now, so the first one left is the map file. Its bytes are kept as they
    // are: a name that is not UTF-8 still names the file.
    const QString mapfile = argc > 1 ? FileName::decode(QByteArray(argv[1])) : QString();

    MainWindow window(mapfile);
    // The canvas sees the pointer moves the application delivers to it even
    // without mouse tracking.
    app.installEventFilter(window.mainframe->mapframe);
    window.show();
    window.offerrecovery();
    return app.exec();
}
