// Start-up time of the editor: the program's own steps from its first one
// (heap, settings, application, window with the map named on the command
// line, show), timed from the moment the process was launched to the end of
// the canvas's first paint.
// scripts/bench.sh starts it afresh for every sample, passing the launch
// time in KARVELO_LAUNCH_NS (CLOCK_REALTIME, nanoseconds) and a
// Karvelo.config beside it that turns the release-feed lookup off.
//
//   karvelo_startup [map.karvelo]          prints the milliseconds
//   karvelo_startup --make-map SIZE PATH   writes the benchmark map of SIZE

#include "benchmaps.h"
#include "largepageheap.h"
#include "mainframe.h"
#include "mainwindow.h"
#include "mapframe.h"
#include "startup.h"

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
                // The first paint may come in an event loop of the start
                // (the recovery offer's) before the application's own runs,
                // where an exit is lost: asked again until one is heard.
                auto *again = new QTimer(qApp);
                QObject::connect(again, &QTimer::timeout, [] { QCoreApplication::exit(0); });
                again->start(10);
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
    if (argc == 4 && qstrcmp(argv[1], "--make-map") == 0) {
        setuplargepageheap();
        const auto map = benchmaps::makemap(QByteArray(argv[2]).toInt());
        return map->save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    }
    FirstPaint probe;
    return runkarvelo(argc, argv, [&probe](MainWindow &window) {
        window.mainframe->mapframe->installEventFilter(&probe);
    });
}
