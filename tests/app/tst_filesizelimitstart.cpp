// A file size limit (ulimit -f) in the window: a save past it is reported
// in a warning and the program goes on, as on a full disk. The program's
// own start makes it so; this test does not ignore SIGXFSZ itself, so were
// the start not to, the save would end this process (exit 153).
//
// runkarvelo makes its own application object: the test has its own main.
#include "mainwindow.h"
#include "mapengine.h"
#include "modaldriver.h"
#include "startup.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {

QByteArray readfile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writefile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int fail(const char *what)
{
    std::fprintf(stderr, "FAIL: %s\n", what);
    return 1;
}

} // namespace

int main(int, char *argv[])
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return fail("no temporary folder");
    // The program's folder: its settings file (no release-feed lookup) and
    // nothing else; its own data folders, so no recovery copy is offered.
    const QString program = dir.filePath(QStringLiteral("karvelo"));
    if (!writefile(dir.filePath(QStringLiteral("Karvelo.config")), "checkForUpdates: false\n"))
        return fail("no settings file");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // A map file of some 100 kB, written before the limit is set.
    MapEngine map(150, 150, 1, -1, 0, 149);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 150; ++x)
            map.setdata(x, y, 'h', 1 + (x + y) % 3);
    const QString file = dir.filePath(QStringLiteral("map.karvelo"));
    const QByteArray saved = map.savestring().toUtf8();
    if (saved.size() < 64 * 1024 || !writefile(file, saved))
        return fail("no map file");

    std::signal(SIGXFSZ, SIG_DFL);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit lowered = old;
    lowered.rlim_cur = 32 * 1024;
    if (setrlimit(RLIMIT_FSIZE, &lowered) != 0)
        return fail("cannot lower the file size limit");

    QString warning;
    bool stillopen = false;
    QByteArray programname = QFile::encodeName(program);
    QByteArray mapname = QFile::encodeName(file);
    char *arguments[] = {programname.data(), mapname.data(), nullptr};
    const int status = runkarvelo(2, arguments, [&](MainWindow &window) {
        QTimer::singleShot(0, &window, [&] {
            modaldriver::whenmodal<QMessageBox>([&warning](QMessageBox *box) {
                warning = box->text();
                box->accept();
            });
            if (auto *save = window.findChild<QAction *>(QStringLiteral("saveact")))
                save->trigger();
            stillopen = window.isVisible();
            // Asked again until the main loop hears it: the start may still
            // be in a loop of its own (the recovery offer), and a quit
            // there ends that loop only.
            auto *quit = new QTimer(&window);
            QObject::connect(quit, &QTimer::timeout, qApp, &QCoreApplication::quit);
            quit->start(50);
        });
    });
    setrlimit(RLIMIT_FSIZE, &old);
    (void)argv;

    if (status != 0)
        return fail("the program did not end normally");
    if (!stillopen)
        return fail("the window closed");
    if (!warning.contains(file))
        return fail(qPrintable(QStringLiteral("no warning naming the file: ") + warning));
    if (readfile(file) != saved)
        return fail("the map file changed");
    std::printf("PASS: the save past the file size limit was a warning: %s\n",
                qPrintable(warning.section(QLatin1Char('\n'), 0, 0)));
    return 0;
}
