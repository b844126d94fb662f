#include "basedir.h"
#include "mainframe.h"
#include "mainwindow.h"
#include "mapframe.h"
#include "qttranslation.h"
#include "settings.h"

#include <QApplication>
#include <QStringList>

namespace {

// Reads the settings from the program directory; a missing or unusable file
// gives empty settings.
void loadconfig()
{
    configfilename() = basedir() + QStringLiteral("/Karvelo.config");
    config().load(configfilename());
}

} // namespace

int main(int argc, char *argv[])
{
    setbasedirargv0(argc > 0 ? argv[0] : nullptr);
    loadconfig();
    QApplication app(argc, argv);
    installqttranslation(&app);

    // Qt has taken its own options (-style, -platform, ...) out of the
    // arguments by now, so the first one left is the map file.
    const QStringList arguments = QApplication::arguments();
    const QString mapfile = arguments.size() > 1 ? arguments.at(1) : QString();

    MainWindow window(mapfile);
    // The canvas sees the pointer moves the application delivers to it even
    // without mouse tracking.
    app.installEventFilter(window.mainframe->mapframe);
    window.show();
    return app.exec();
}
