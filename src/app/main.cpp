#include "basedir.h"
#include "filename.h"
#include "mainframe.h"
#include "mainwindow.h"
#include "mapframe.h"
#include "qttranslation.h"
#include "settings.h"

#include <QApplication>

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

    // Qt has taken its own options (-style, -platform, ...) out of argv by
    // now, so the first one left is the map file. Its bytes are kept as they
    // are: a name that is not UTF-8 still names the file.
    const QString mapfile = argc > 1 ? FileName::decode(QByteArray(argv[1])) : QString();

    MainWindow window(mapfile);
    // The canvas sees the pointer moves the application delivers to it even
    // without mouse tracking.
    app.installEventFilter(window.mainframe->mapframe);
    window.show();
    return app.exec();
}
