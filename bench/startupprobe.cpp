// Start-up time of the editor: the steps of main() (heap, settings,
// application attributes and object, Qt's translation, main window with the
// map named on the command line, event filter, show), timed from the moment
// the process was launched to the end of the canvas's first paint.
// scripts/bench.sh starts it afresh for every sample, passing the launch
// time in KARVELO_LAUNCH_NS (CLOCK_REALTIME, nanoseconds) and a
// Karvelo.config beside it that turns the release-feed lookup off.
//
//   karvelo_startup [map.karvelo]          prints the milliseconds
//   karvelo_startup --make-map SIZE PATH   writes the benchmark map of SIZE

#include "applicationattributes.h"
#include "basedir.h"
#include "benchmaps.h"
#include "largepageheap.h"
#include "mainframe.h"
#include "mainwindow.h"
#include "mapframe.h"
#include "qttranslation.h"
#include "settings.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

qint64 nowns()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Ends the run once the canvas has painted for the first time.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !_seen) {
            _seen = true;
            // Runs after the paint event has been handled.
            QTimer::singleShot(0, [] {
                const qint64 launch = qEnvironmentVariable("KARVELO_LAUNCH_NS").toLongLong();
                std::printf("%.1f\n", double(nowns() - launch) / 1e6);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool _seen = false;
};

} // namespace

int main(int argc, char *argv[])
{
    setuplargepageheap();
    if (argc == 4 && qstrcmp(argv[1], "--make-map") == 0) {
        const auto map = benchmaps::makemap(QByteArray(argv[2]).toInt());
        return map->save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    }
    setbasedirargv0(argc > 0 ? argv[0] : nullptr);
    configfilename() = basedir() + QStringLiteral("/Karvelo.config");
    config().load(configfilename());
    setapplicationattributes();
    QApplication app(argc, argv);
    installqttranslation(&app);
    const QStringList arguments = QApplication::arguments();
    const QString mapfile = arguments.size() > 1 ? arguments.at(1) : QString();

    MainWindow window(mapfile);
    app.installEventFilter(window.mainframe->mapframe);
    FirstPaint probe;
    window.mainframe->mapframe->installEventFilter(&probe);
    window.show();
    return app.exec();
}
