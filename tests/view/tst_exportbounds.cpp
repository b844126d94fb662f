// Exports and prints that could not be written whole, would replace the map,
// or would grow without bound: each is refused or fails with the reason, and
// what is on disk stays as it was. Text in a PDF is found as written.
//
// As root the test runs in a mount namespace of its own, entered before Qt
// starts any thread, so that its small file systems stay private to it.
#include "exporttools.h"
#include "testfiles.h"
#include "mapengine.h"
#include "mapexporter.h"
#include "mapimages.h"
#include "mapprinter.h"
#include "mapsheet.h"
#include "testfloor.h"
#include "pdfunicodefilter.h"
#include "uifont.h"

#include <QBuffer>
#include <QDir>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <climits>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

bool ownmounts = false;

// A map of width by height cells, a wall on each and a note on some: its
// exports in every format grow with it.
void fillbig(MapEngine &map)
{
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x) {
            map.setdata(x, y, (x + y) % 2 ? 'h' : 'v', 1 + (x * 7 + y) % 9);
            if ((x * 31 + y * 17) % 11 == 0)
                map.setmark(x, y, QString::number(x % 100));
        }
}

// A paint device that counts the text its painter draws, and where.
class TextCounter : public QPaintDevice
{
public:
    explicit TextCounter(const QSize &size) : _engine(this), _size(size) {}
    QPaintEngine *paintEngine() const override { return const_cast<Engine *>(&_engine); }
    QStringList texts;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return _size.width();
        case PdmHeight:
            return _size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmWidthMM:
            return _size.width() * 254 / 960;
        case PdmHeightMM:
            return _size.height() * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(TextCounter *device) : QPaintEngine(AllFeatures), _device(device) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath &) override {}
        void drawTextItem(const QPointF &, const QTextItem &item) override
        {
            _device->texts << item.text();
        }
        Type type() const override { return User; }

    private:
        TextCounter *_device;
    };
    Engine _engine;
    QSize _size;
};

} // namespace

class TestExportBounds : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fullfilesystem_data();
    void fullfilesystem();
    void rulerlabelsofthearea();
    void pdftextofkanji();
    void pdfunicodefilter_data();
    void pdfunicodefilter();
    void pdfpagebounds();
    void printbounds_data();
    void printbounds();
    void outputisthemap();
    void progressstops_data();
    void progressstops();

private:
    // A fresh folder for every test, so that what one leaves shows.
    std::unique_ptr<QTemporaryDir> _tempdir;
    QString _dirpath;
};

void TestExportBounds::init()
{
    setmapimages(std::make_unique<MapImages>(false, MapImages::builtindirectory()));
    settestfloor(std::make_unique<MapEngine>(6, 4, 1, -1, 0, 3));
    _tempdir = std::make_unique<QTemporaryDir>();
    QVERIFY(_tempdir->isValid());
    _dirpath = _tempdir->path();
}

void TestExportBounds::fullfilesystem_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("png") << int(MapExporter::Format::Png);
    QTest::newRow("svg") << int(MapExporter::Format::Svg);
    QTest::newRow("pdf") << int(MapExporter::Format::Pdf);
}

// A file system too small for the new file: every format fails the same
// way, with the file named, the old file byte for byte as it was and no
// temporary left. The PDF writer closes its device when it ends, so what
// reached the file is checked after it.
void TestExportBounds::fullfilesystem()
{
    QFETCH(int, format);
    const auto f = MapExporter::Format(format);
    const QString dir = QDir(_dirpath).filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(dir));
    if (!ownmounts ||
        mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("a small file system needs root and a mount namespace of the test's own");
    const auto unmount =
        qScopeGuard([&] { umount2(QFile::encodeName(dir).constData(), MNT_DETACH); });
    const QString suffix[] = {QString(), QStringLiteral("png"), QStringLiteral("svg"),
                              QStringLiteral("pdf")};
    const QString path = QDir(dir).filePath(QStringLiteral("x.") + suffix[format]);
    QString error;
    // A valid old file of the small map.
    QVERIFY2(MapExporter::write(*testmap(), *mapimages(), path, f, ExportOptions(), &error),
             qPrintable(error));
    const QByteArray old = readfile(path);
    QVERIFY(old.size() > 100);

    MapEngine big(150, 150, 1, -1, 0, 149);
    fillbig(big);
    ExportOptions options;
    options.notes = true;
    QVERIFY(!MapExporter::write(big, *mapimages(), path, f, options, &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QCOMPARE(readfile(path), old);
    QCOMPARE(folderentries(dir), QStringList{QFileInfo(path).fileName()});
}

// Each part of the sheet painted (a PDF page, a band of the PNG) paints the
// ruler labels of its own area, not every label of the map.
void TestExportBounds::rulerlabelsofthearea()
{
    MapEngine map(2000, 2, 1, -1, 0, 1);
    ExportOptions options;
    options.rulers = true;
    const MapSheet sheet(map, *mapimages(), options, MapRenderer::Tiles::Paths, uifont());
    const QPoint origin = sheet.maporigin();
    const int px = MapRenderer::pitchx(*mapimages());
    // Cells 1000 to 1009 and the rulers beside them.
    const QRect area(origin.x() + 1000 * px, 0, 10 * px, sheet.mapareasize().height());
    TextCounter counter(sheet.mapareasize());
    {
        QPainter painter(&counter);
        sheet.paintmaparea(painter, area);
    }
    QVERIFY2(counter.texts.size() <= 16, qPrintable(QString::number(counter.texts.size())));
    QVERIFY2(counter.texts.contains(QStringLiteral("1004")), qPrintable(counter.texts.join(' ')));
    QVERIFY(!counter.texts.contains(QStringLiteral("0")));
    QVERIFY(!counter.texts.contains(QStringLiteral("1990")));

    // The left ruler's labels on the part that holds them.
    TextCounter left(sheet.mapareasize());
    {
        QPainter painter(&left);
        sheet.paintmaparea(
            painter, QRect(QPoint(0, 0), QSize(origin.x() + 3 * px, sheet.mapareasize().height())));
    }
    QVERIFY2(left.texts.contains(QStringLiteral("1")) && left.texts.contains(QStringLiteral("0")),
             qPrintable(left.texts.join(' ')));
    QVERIFY(left.texts.size() <= 8);
}

// Text in a PDF is found and copied as written, for the kanji that CJK fonts
// draw with the same glyph as a Kangxi radical.
void TestExportBounds::pdftextofkanji()
{
    QVERIFY2(!tool(QStringLiteral("pdftotext")).isEmpty(), "poppler-utils is not installed");
    MapEngine &map = *testmap();
    const QString kanji = QStringLiteral("大日一人門鬼龍山川水火木金土月田目口手子女小力刀入八十");
    map.setdetail(0, 3, kanji);
    map.setmark(1, 3, QStringLiteral("大"));
    map.setmark(2, 3, QStringLiteral("門"));
    ExportOptions options;
    options.notes = true;
    const QString path = QDir(_dirpath).filePath(QStringLiteral("kanji.pdf"));
    QString error;
    QVERIFY2(MapExporter::write(map, *mapimages(), path, MapExporter::Format::Pdf, options, &error),
             qPrintable(error));
    const QString text =
        QString::fromUtf8(runtool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}));
    QVERIFY2(text.contains(kanji), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("大")) && text.contains(QStringLiteral("門")),
             qPrintable(text));
    for (const QChar c : text)
        QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(text));
}

void TestExportBounds::pdfunicodefilter_data()
{
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray head = "/CIDInit /ProcSet findresource begin\nbegincmap\n";
    const QByteArray tail = "endcmap\n";
    QTest::newRow("array of a range")
        << head + "1 beginbfrange\n<0001> <0003> [<2F24> <0041> <2FA8>]\nendbfrange\n" + tail
        << head + "1 beginbfrange\n<0001> <0003> [<5927> <0041> <9580>]\nendbfrange\n" + tail;
    QTest::newRow("a range of one glyph")
        << head + "1 beginbfrange\n<0007> <0007> <2F00>\nendbfrange\n" + tail
        << head + "1 beginbfrange\n<0007> <0007> <4E00>\nendbfrange\n" + tail;
    QTest::newRow("a range counting up is left")
        << head + "1 beginbfrange\n<0007> <0009> <2F00>\nendbfrange\n" + tail
        << head + "1 beginbfrange\n<0007> <0009> <2F00>\nendbfrange\n" + tail;
    QTest::newRow("single characters")
        << head + "2 beginbfchar\n<0005> <2F08>\n<0006> <3042>\nendbfchar\n" + tail
        << head + "2 beginbfchar\n<0005> <4EBA>\n<0006> <3042>\nendbfchar\n" + tail;
    QTest::newRow("no text map") << QByteArray("<2F24> beginbfchar <0005> <2F08>")
                                 << QByteArray("<2F24> beginbfchar <0005> <2F08>");
}

// The text map correction, character by character, keeps every length.
void TestExportBounds::pdfunicodefilter()
{
    QFETCH(QByteArray, map);
    QFETCH(QByteArray, expected);
    QByteArray piece = map;
    PdfUnicodeFilter::correct(piece);
    QCOMPARE(piece, expected);
}

// A page holds at most so many cells a side, and a PDF beyond so many
// pages is refused with what to do instead.
void TestExportBounds::pdfpagebounds()
{
    QVERIFY2(!tool(QStringLiteral("pdfinfo")).isEmpty(), "poppler-utils is not installed");
    MapEngine strip(MapExporter::maxpdfpagecells + 100, 2, 1, -1, 0, 1);
    ExportOptions options;
    options.scale = 25; // 520 cells are 3,380 pixels: far below 200 inches
    const QString path = QDir(_dirpath).filePath(QStringLiteral("strip.pdf"));
    QString error;
    QVERIFY2(
        MapExporter::write(strip, *mapimages(), path, MapExporter::Format::Pdf, options, &error),
        qPrintable(error));
    const QString info = QString::fromUtf8(runtool(QStringLiteral("pdfinfo"), {path}));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(info));

    // 100,000 cells at 800 % and the rulers are 1,001 pages of 200 inches.
    MapEngine longer(100000, 1, 1, -1, 0, 0);
    options.scale = 800;
    options.rulers = true;
    const QString refused = QDir(_dirpath).filePath(QStringLiteral("long.pdf"));
    QVERIFY(!MapExporter::write(longer, *mapimages(), refused, MapExporter::Format::Pdf, options,
                                &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(refused)) &&
                 error.contains(QStringLiteral("1001")) && error.contains(QStringLiteral("倍率")),
             qPrintable(error));
    QVERIFY(!QFile::exists(refused));
}

void TestExportBounds::printbounds_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<QString>("refusal"); // empty: printed
    QTest::newRow("fitted, small") << 20 << 100 << true << "";
    QTest::newRow("at 100 %, a few pages") << 40 << 100 << false << "";
    QTest::newRow("fitted, too many cells on the page") << 600 << 100 << true << "250000";
    QTest::newRow("at 800 %, too many pages") << 100 << 800 << false << "ページに合わせる";
}

// A print (and its preview) is refused beyond a count of pages, or of cells
// on one page, with what to do instead.
void TestExportBounds::printbounds()
{
    QFETCH(int, side);
    QFETCH(int, scale);
    QFETCH(bool, fit);
    QFETCH(QString, refusal);
    MapEngine map(side, side, 1, -1, 0, side - 1);
    ExportOptions options;
    options.scale = scale;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter printer(&buffer);
    printer.setPageSize(QPageSize(QPageSize::A4));
    const QString reason = MapPrinter::refusal(map, *mapimages(), options, fit, printer);
    if (refusal.isEmpty()) {
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
        QVERIFY(MapPrinter::print(map, *mapimages(), options, fit, printer));
        return;
    }
    QVERIFY2(reason.contains(refusal), qPrintable(reason));
    QVERIFY(!MapPrinter::print(map, *mapimages(), options, fit, printer));
}

// The map's own file, by its name or a link, is never an export's output.
void TestExportBounds::outputisthemap()
{
    MapEngine &map = *testmap();
    const QString file = QDir(_dirpath).filePath(QStringLiteral("m.karvelo"));
    QVERIFY(map.save(file));
    const QByteArray saved = readfile(file);
    const QString link = QDir(_dirpath).filePath(QStringLiteral("m.png"));
    QVERIFY(QFile::link(file, link));
    for (const QString &path : {file, link}) {
        QString error;
        QVERIFY(!MapExporter::write(map, *mapimages(), path, MapExporter::formatof(path),
                                    ExportOptions(), &error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    }
    QCOMPARE(readfile(file), saved);
    QVERIFY(QFileInfo(link).isSymLink());
}

void TestExportBounds::progressstops_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("png") << int(MapExporter::Format::Png);
    QTest::newRow("svg") << int(MapExporter::Format::Svg);
    QTest::newRow("pdf") << int(MapExporter::Format::Pdf);
}

// Progress is told along the way; stopping it ends the export with nothing
// written and no message.
void TestExportBounds::progressstops()
{
    QFETCH(int, format);
    MapEngine big(200, 200, 1, -1, 0, 199);
    const QString path = QDir(_dirpath).filePath(QStringLiteral("stopped.x"));
    QString error = QStringLiteral("untouched");
    int calls = 0;
    QVERIFY(!MapExporter::write(big, *mapimages(), path, MapExporter::Format(format),
                                ExportOptions(), &error, [&](int done, int total) {
                                    ++calls;
                                    return done * 4 < total;
                                }));
    QVERIFY(calls > 1);
    QCOMPARE(error, QString());
    QCOMPARE(folderentries(_dirpath), QStringList());
}

int main(int argc, char *argv[])
{
    // Before QApplication: a process with threads cannot take a mount
    // namespace of its own.
    ownmounts = enterprivatemounts();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestExportBounds test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exportbounds.moc"
