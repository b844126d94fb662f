// What an autosave of a large map costs the GUI thread: the time the timer's
// handler takes, and the longest gap between the ticks of a 1 ms timer on the
// same thread while the copy is being written, against the time the whole
// write takes on its worker. Prints the figures; never a test.
#include "autosave.h"
#include "benchmaps.h"
#include "floor.h"
#include "largepageheap.h"
#include "mapengine.h"
#include "undomanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

int main(int argc, char *argv[])
{
    setuplargepageheap();
    // The copy goes to a scratch folder, never the user's.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    for (const int size : {200, 600, 1000}) {
        Floor floor(benchmaps::makemap(size));
        floor.map()->setmark(0, 0, QStringLiteral("x"));
        floor.record();
        qint64 bytes = 0;
        for (const QByteArray &piece : floor.history()->currentpieces())
            bytes += piece.size();

        AutoSave autosave;
        autosave.setinterval(60);
        qint64 longestgap = 0;
        QElapsedTimer sincetick;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestgap = qMax(longestgap, sincetick.nsecsElapsed());
            sincetick.restart();
        });
        bool done = false;
        QObject::connect(&autosave, &AutoSave::written, [&] { done = true; });
        QObject::connect(&autosave, &AutoSave::writefailed, [&] { done = true; });

        ticker.start();
        sincetick.start();
        QElapsedTimer total;
        total.start();
        autosave.watch(&floor);
        QElapsedTimer handler;
        handler.start();
        autosave.writenow();
        const qint64 handlerns = handler.nsecsElapsed();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 totalns = total.nsecsElapsed();
        ticker.stop();
        autosave.removeall(true);

        out << QStringLiteral("%1 x %1 map, %2 MB: handler on the GUI thread %3 ms, longest "
                              "gap between 1 ms ticks %4 ms, whole write %5 ms\n")
                   .arg(size)
                   .arg(double(bytes) / 1e6, 0, 'f', 1)
                   .arg(double(handlerns) / 1e6, 0, 'f', 3)
                   .arg(double(longestgap) / 1e6, 0, 'f', 1)
                   .arg(double(totalns) / 1e6, 0, 'f', 1);
        out.flush();
    }
    return 0;
}
