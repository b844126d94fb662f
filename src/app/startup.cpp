#include "startup.h"

#include "applicationattributes.h"
#include "basedir.h"
#include "commandline.h"
#include "extensioniconstyle.h"
#include "filename.h"
#include "largepageheap.h"
#include "mainframe.h"
#include "mainwindow.h"
#include "mapframe.h"
#include "qttranslation.h"
#include "settings.h"
#include "settingsfile.h"
#include "version.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

#include <cstdio>

namespace {

// Milliseconds after show: past the first paint of a large map.
constexpr int windowicondelay = 500;

// Reads the settings from beside a portable program, or from the user's
// configuration folder; a missing file gives the defaults.
void loadconfig()
{
    SettingsFile::load(basedir(),
                       QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

void print(FILE *stream, const QString &text)
{
    if (text.isEmpty())
        return;
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

int finish(const CommandLine::Request &request)
{
    QString out, err;
    const int status = CommandLine::run(request, &out, &err);
    print(stdout, out);
    print(stderr, err);
    return status;
}

// An export, the help or the version: no window, no settings file, no
// release-feed lookup, and no display needed.
int runheadless(int argc, char *argv[])
{
    CommandLine::chooseplatform(argc, argv);
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("karvelo"));
    QCoreApplication::setApplicationVersion(projectversion);
    return finish(CommandLine::parse(QCoreApplication::arguments()));
}

} // namespace

int runkarvelo(int argc, char *argv[], const std::function<void(MainWindow &)> &shown)
{
    setuplargepageheap();
    setbasedirargv0(argc > 0 ? argv[0] : nullptr);
    if (CommandLine::headless(argc, argv))
        return runheadless(argc, argv);

    // Names the user's folders (data, configuration); set before anything asks for them.
    QCoreApplication::setApplicationName(QStringLiteral("karvelo"));
    QCoreApplication::setApplicationVersion(projectversion);
    loadconfig();
    setapplicationattributes();
    QApplication app(argc, argv);
    installqttranslation(&app);
    ExtensionIconStyle::install();
    // The desktop matches the window to its entry and icon by this name; the
    // icon comes from the theme where the program is installed.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.karvelo"));

    // Qt has taken its own options (-style, -platform, ...) out of the
    // arguments by now; the first one left is the map file.
    const CommandLine::Request request = CommandLine::parse(QApplication::arguments());
    if (request.mode != CommandLine::Mode::Window)
        return finish(request);
    // Its bytes are kept as they are: a name that is not UTF-8 still names the file.
    const QString mapfile =
        request.mapfile.isEmpty() || argc < 2
            ? request.mapfile
            : FileName::decode(QByteArray(argv[argc > 2 && !qstrcmp(argv[1], "--") ? 2 : 1]));

    MainWindow window(mapfile);
    // The canvas sees the pointer moves the application delivers to it even
    // without mouse tracking.
    app.installEventFilter(window.mainframe->mapframe);
    window.show();
    // Looking the icon up in the theme and reading it would hold up the
    // first paint by milliseconds: the window takes it once it is up.
    QTimer::singleShot(windowicondelay, &app, [] {
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.example.karvelo")));
    });
    if (shown)
        shown(window);
    SettingsFile::reportload(&window);
    window.offerrecovery();
    return app.exec();
}
