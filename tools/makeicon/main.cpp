// Renders the application icon's SVG into the PNG sizes the desktop's icon
// theme uses; run by hand and commit the output:
//   QT_QPA_PLATFORM=offscreen build/bin/makeicon dist/icons/org.example.karvelo.svg dist/icons
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

// Parses the SVG once, then paints it afresh at each size into a square image saved under its own
// folder, stopping at the first failed save.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: makeicon <icon.svg> <output folder>\n";
        return 2;
    }
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        QTextStream(stderr) << "cannot read " << args.at(1) << '\n';
        return 1;
    }
    // Strips only the last suffix, so org.example.karvelo.svg gives org.example.karvelo;
    // baseName() would cut at the first dot and leave org.
    const QString name = QFileInfo(args.at(1)).completeBaseName();
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would show wherever the drawing leaves
        // gaps.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        // The single size argument fills both %2 places: 48 gives <output folder>/48x48.
        const QString dir = QStringLiteral("%1/%2x%2").arg(args.at(2)).arg(size);
        QDir().mkpath(dir);
        if (!image.save(QStringLiteral("%1/%2.png").arg(dir, name))) {
            QTextStream(stderr) << "cannot write into " << dir << '\n';
            return 1;
        }
    }
    return 0;
}
