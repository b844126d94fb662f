#include "startup.h"

#include "applicationattributes.h"
#include "basedir.h"
#include "commandline.h"
#include "extensioniconstyle.h"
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

#include <csignal>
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

// A file size limit (ulimit -f) ends a process that writes past it with
// SIGXFSZ unless the signal is ignored: the write then fails with EFBIG and
// is reported like a full disk, and the edit in the window is not lost.
void ignorefilesizelimitsignal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

// The help, the version or a usage error: printed without a display.
int runtext(int argc, char *argv[], const CommandLine::Request &request)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("karvelo"));
    QCoreApplication::setApplicationVersion(projectversion);
    return finish(request);
}

// An export: no window, no settings file, no release-feed lookup, and no
// display needed.
int runexport(int argc, char *argv[], const CommandLine::Request &request)
{
    CommandLine::chooseplatform(argc, argv);
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("karvelo"));
    QCoreApplication::setApplicationVersion(projectversion);
    return finish(request);
}

} // namespace

int runkarvelo(int argc, char *argv[], const std::function<void(MainWindow &)> &shown)
{
    ignorefilesizelimitsignal();
    setuplargepageheap();
    setbasedirargv0(argc > 0 ? argv[0] : nullptr);
    // Read before any application object exists: which one is made depends
    // on it, and only the window needs a display.
    const CommandLine::Request request = CommandLine::parse(argc, argv);
    if (request.mode == CommandLine::Mode::Export)
        return runexport(argc, argv, request);
    if (request.mode != CommandLine::Mode::Window)
        return runtext(argc, argv, request);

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

    MainWindow window(request.mapfile);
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
