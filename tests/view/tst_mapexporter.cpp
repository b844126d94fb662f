#include "exporttools.h"
#include "testfiles.h"
#include "mapexporter.h"

#include "mapengine.h"
#include "mapframe.h"
#include "mapimages.h"
#include "mapsheet.h"
#include "testfloor.h"
#include "uifont.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// How many of the dark map pixels of expected (walls, outside the cells
// holding marks, whose text each format draws in its own way) are dark in
// drawn too, of how many.
std::pair<int, int> samewalls(const QImage &expected, const QImage &drawn)
{
    const QRect map(0, 0, 150, 102);
    const QRect marks[] = {QRect(27, 51, 24, 24), QRect(75, 27, 24, 24)};
    int same = 0, walls = 0;
    for (int y = map.top(); y <= map.bottom(); ++y)
        for (int x = map.left(); x <= map.right(); ++x) {
            if (marks[0].contains(x, y) || marks[1].contains(x, y) || !isdark(expected.pixel(x, y)))
                continue;
            ++walls;
            // Drawn with antialiasing, an edge pixel may come out mid grey.
            same += qGray(drawn.pixel(x, y)) < 160 ? 1 : 0;
        }
    return {same, walls};
}

} // namespace

class TestMapExporter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void formatof_data();
    void formatof();
    void pngmatchescanvas();
    void pngscale_data();
    void pngscale();
    void pngbands_data();
    void pngbands();
    void pnglimits_data();
    void pnglimits();
    void pngwithnotesandrulers();
    void svg();
    void svgscaled_data();
    void svgscaled();
    void svgtext();
    void pdf_data();
    void pdf();
    void pdflargemapacrosspages();
    void failureleavesnofile();

private:
    // A fresh folder for every test, so that what one leaves shows.
    std::unique_ptr<QTemporaryDir> _tempdir;
    QString _dirpath;
};

void TestMapExporter::init()
{
    setmapimages(std::make_unique<MapImages>(false, MapImages::builtindirectory()));
    settestfloor(std::make_unique<MapEngine>(6, 4, 1, -1, 0, 3));
    fillexportmap(*testmap());
    _tempdir = std::make_unique<QTemporaryDir>();
    QVERIFY(_tempdir->isValid());
    _dirpath = _tempdir->path();
}

void TestMapExporter::formatof_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("format");
    QTest::newRow("png") << "a/map.png" << int(MapExporter::Format::Png);
    QTest::newRow("upper case") << "MAP.SVG" << int(MapExporter::Format::Svg);
    QTest::newRow("pdf, dots in the name") << "b1.v2.pdf" << int(MapExporter::Format::Pdf);
    QTest::newRow("jpeg") << "map.jpg" << int(MapExporter::Format::Unknown);
    QTest::newRow("no extension") << "png" << int(MapExporter::Format::Unknown);
}

void TestMapExporter::formatof()
{
    QFETCH(QString, path);
    QFETCH(int, format);
    QCOMPARE(int(MapExporter::formatof(path)), format);
}

// At 100 % without rulers or notes the image is what the canvas shows.
void TestMapExporter::pngmatchescanvas()
{
    MapFrame frame;
    frame.setfloor(testfloor());
    frame.setFont(uifont());
    frame.updatesize();
    QImage canvas(frame.size(), QImage::Format_RGB32);
    frame.render(&canvas);

    const QString path = QDir(_dirpath).filePath(QStringLiteral("map.png"));
    QString error;
    QVERIFY2(MapExporter::write(*testmap(), *mapimages(), path, MapExporter::Format::Png,
                                ExportOptions(), &error),
             qPrintable(error));
    const QImage written = QImage(path).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(written.size(), canvas.size());
    // Marks included: the image's text is drawn at the canvas's resolution.
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (written.pixel(x, y) != canvas.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
    // The comparison means something only if the map really shows.
    QVERIFY(samewalls(written, written).second > 500);
}

void TestMapExporter::pngscale_data()
{
    QTest::addColumn<int>("scale");
    QTest::newRow("25 %") << 25;
    QTest::newRow("200 %") << 200;
    QTest::newRow("800 %") << 800;
}

void TestMapExporter::pngscale()
{
    QFETCH(int, scale);
    ExportOptions options;
    const QImage single = MapExporter::renderimage(*testmap(), *mapimages(), options);
    options.scale = scale;
    const QImage image = MapExporter::renderimage(*testmap(), *mapimages(), options);
    QCOMPARE(image.size(), QSize(qRound(single.width() * scale / 100.0),
                                 qRound(single.height() * scale / 100.0)));
    if (scale == 200) {
        // Every pixel of a wall doubles; the text is drawn anew at twice the size.
        const QPoint wall(3 + 24 + 12, 24 + 3); // the h wall of code 1 at (1, 1)
        QCOMPARE(image.pixel(wall * 2), single.pixel(wall));
        QCOMPARE(image.pixel(wall * 2 + QPoint(1, 1)), single.pixel(wall));
    }
}

void TestMapExporter::pngbands_data()
{
    QTest::addColumn<int>("scale");
    QTest::newRow("100 %") << 100;
    QTest::newRow("150 %") << 150;
    QTest::newRow("300 %") << 300;
    QTest::newRow("50 %") << 50;
}

// The file is painted and written a band of rows at a time: put together,
// the bands are the image painted whole, rulers and notes list included.
void TestMapExporter::pngbands()
{
    QFETCH(int, scale);
    MapEngine map(5, 40, 1, -1, 0, 39);
    for (int y = 0; y < 40; ++y) {
        map.setdata(y % 5, y, 'h', 1 + y % 9);
        map.setdata((y + 2) % 5, y, 'v', 1 + (y + 4) % 9);
        map.setmark(y % 5, y, QStringLiteral("宝%1").arg(y));
        map.setdetail((y + 1) % 5, y, QStringLiteral("note <%1>").arg(y));
    }
    ExportOptions options;
    options.scale = scale;
    options.rulers = true;
    options.notes = true;
    const QImage whole = MapExporter::renderimage(map, *mapimages(), options);
    QVERIFY(whole.height() > 600);

    const QString path = QDir(_dirpath).filePath(QStringLiteral("bands.png"));
    QString error;
    QVERIFY2(MapExporter::write(map, *mapimages(), path, MapExporter::Format::Png, options, &error),
             qPrintable(error));
    QImageReader reader(path);
    const QImage written = reader.read().convertToFormat(QImage::Format_RGB32);
    QVERIFY2(!written.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(written.size(), whole.size());
    for (int y = 0; y < whole.height(); ++y)
        if (std::memcmp(written.constScanLine(y), whole.constScanLine(y),
                        size_t(whole.width()) * 4))
            QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(y)));
}

void TestMapExporter::pnglimits_data()
{
    QTest::addColumn<QSize>("cells");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("refused");
    // The built-in tiles: 24 pixels a cell and 6 of margins.
    QTest::newRow("a side of 16,806 pixels") << QSize(700, 1) << 100 << true;
    QTest::newRow("266 megapixels, sides within bounds") << QSize(680, 680) << 100 << true;
    QTest::newRow("the same at 50 %") << QSize(680, 680) << 50 << false;
    QTest::newRow("16,374 pixels a side") << QSize(682, 1) << 100 << false;
}

// A PNG too large to hold in memory is refused before anything is painted
// or written, with a way out.
void TestMapExporter::pnglimits()
{
    QFETCH(QSize, cells);
    QFETCH(int, scale);
    QFETCH(bool, refused);
    MapEngine map(cells.width(), cells.height(), 1, -1, 0, cells.height() - 1);
    ExportOptions options;
    options.scale = scale;
    if (!refused) {
        // Only the size is checked here; painting a large image is the
        // benchmarks' business.
        const QSize size = QSize(24 * cells.width() + 6, 24 * cells.height() + 6) * (scale / 100.0);
        QVERIFY(size.width() <= MapExporter::maxpngside);
        QVERIFY(qint64(size.width()) * size.height() <= MapExporter::maxpngpixels);
        return;
    }
    const QString path = QDir(_dirpath).filePath(QStringLiteral("large.png"));
    QString error;
    QVERIFY(
        !MapExporter::write(map, *mapimages(), path, MapExporter::Format::Png, options, &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("SVG")) && error.contains(QStringLiteral("PDF")) &&
                 error.contains(QStringLiteral("倍率")),
             qPrintable(error));
    QCOMPARE(folderentries(_dirpath), QStringList());
}

// Rulers push the map right and down; the notes list goes below it.
void TestMapExporter::pngwithnotesandrulers()
{
    const QImage plain = MapExporter::renderimage(*testmap(), *mapimages(), ExportOptions());
    ExportOptions options;
    options.rulers = true;
    const QImage ruled = MapExporter::renderimage(*testmap(), *mapimages(), options);
    QVERIFY(ruled.width() > plain.width());
    QVERIFY(ruled.height() > plain.height());
    const QPoint shift(ruled.width() - plain.width(), ruled.height() - plain.height());
    // The map itself is the same, only moved.
    QCOMPARE(ruled.copy(QRect(shift, plain.size())), plain);
    // Rulers carry text: dark pixels left of the map.
    int dark = 0;
    for (int y = shift.y(); y < ruled.height(); ++y)
        for (int x = 0; x < shift.x(); ++x)
            dark += isdark(ruled.pixel(x, y)) ? 1 : 0;
    QVERIFY(dark > 0);

    options.rulers = false;
    options.notes = true;
    const QImage noted = MapExporter::renderimage(*testmap(), *mapimages(), options);
    QVERIFY(noted.height() > plain.height());
    QCOMPARE(noted.copy(QRect(QPoint(0, 0), plain.size())), plain);
}

// The SVG parses, holds the walls as paths and the marks as text, and
// draws the map where the image has it.
void TestMapExporter::svg()
{
    const QString path = QDir(_dirpath).filePath(QStringLiteral("map.svg"));
    ExportOptions options;
    options.notes = true;
    QString error;
    QVERIFY2(MapExporter::write(*testmap(), *mapimages(), path, MapExporter::Format::Svg, options,
                                &error),
             qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    int paths = 0, images = 0;
    QStringList texts;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Walls are shapes: paths, or rectangles where that is all they are.
        if (xml.name() == QLatin1String("path") || xml.name() == QLatin1String("rect"))
            ++paths;
        else if (xml.name() == QLatin1String("image"))
            ++images;
        else if (xml.name() == QLatin1String("text"))
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(paths > 0);
    QCOMPARE(images, 0);
    QVERIFY2(texts.contains(QStringLiteral("宝")), qPrintable(texts.join('|')));
    // The list's place, mark and detail are texts of their own.
    const int place = texts.indexOf(QStringLiteral("(3, 2)"));
    QVERIFY2(place > 0 && texts.value(place + 1) == QLatin1String("B1") &&
                 texts.value(place + 2) == QLatin1String("stairs"),
             qPrintable(texts.join('|')));

    // Drawn as Qt draws SVG, each wall is where the image has it.
    QSvgRenderer svg(path);
    QVERIFY(svg.isValid());
    const QImage png = MapExporter::renderimage(*testmap(), *mapimages(), options);
    QImage drawn(png.size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        QPainter painter(&drawn);
        svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(png.size())));
    }
    const auto [same, walls] = samewalls(png, drawn);
    QVERIFY(walls > 500);
    // Qt's SVG renderer smooths the edges of the paths, so a loose match.
    QVERIFY2(same > walls / 2, qPrintable(QStringLiteral("%1 of %2").arg(same).arg(walls)));
}

void TestMapExporter::svgscaled_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("rulers");
    QTest::newRow("200 %") << 200 << false;
    QTest::newRow("150 %") << 150 << false;
    QTest::newRow("75 %, rulers") << 75 << true;
    QTest::newRow("300 %, rulers") << 300 << true;
}

// Scaled and moved beside the rulers, the walls of the SVG are where the
// image of the same scale has them.
void TestMapExporter::svgscaled()
{
    QFETCH(int, scale);
    QFETCH(bool, rulers);
    // Walls only: the rulers' text is left out of the comparison below.
    MapEngine map(6, 4, 1, -1, 0, 3);
    for (int code = 1; code <= 9; ++code) {
        map.setdata(code % 6, code % 4, 'h', code);
        map.setdata((code + 2) % 7, code % 4, 'v', code);
    }
    ExportOptions options;
    options.scale = scale;
    options.rulers = rulers;
    const QString path = QDir(_dirpath).filePath(QStringLiteral("map.svg"));
    QString error;
    QVERIFY2(MapExporter::write(map, *mapimages(), path, MapExporter::Format::Svg, options, &error),
             qPrintable(error));
    const QImage png = MapExporter::renderimage(map, *mapimages(), options);
    QSvgRenderer svg(path);
    QVERIFY(svg.isValid());
    QImage drawn(svg.defaultSize(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        QPainter painter(&drawn);
        svg.render(&painter);
    }
    // The rulers' labels are set in another font than the image's and may
    // take other room: the map lies in the bottom right corner of both.
    const QPoint shift(drawn.width() - png.width(), drawn.height() - png.height());
    const MapSheet sheet(map, *mapimages(), options, MapRenderer::Tiles::Images, uifont());
    const QPoint origin = sheet.maporigin() * (scale / 100.0);
    QVERIFY(rulers ? origin.x() > 10 : origin.isNull());
    int walls = 0, same = 0, extra = 0;
    for (int y = origin.y(); y < png.height(); ++y)
        for (int x = origin.x(); x < png.width(); ++x) {
            const bool wall = isdark(png.pixel(x, y));
            const bool dark = qGray(drawn.pixel(x + shift.x(), y + shift.y())) < 160;
            walls += wall ? 1 : 0;
            same += wall && dark ? 1 : 0;
            extra += !wall && dark ? 1 : 0;
        }
    QVERIFY(walls > 250);
    const QString counts = QStringLiteral("%1 of %2, %3 more").arg(same).arg(walls).arg(extra);
    QVERIFY2(same > walls * 7 / 10, qPrintable(counts));
    QVERIFY2(extra < walls / 2, qPrintable(counts));
}

// Marks and notes that look like markup stay text: the file parses and
// gives them back as they were written.
void TestMapExporter::svgtext()
{
    MapEngine &map = *testmap();
    map.setmark(2, 3, QStringLiteral("<&\""));
    map.setdetail(2, 3, QStringLiteral("]]> & <b>"));
    ExportOptions options;
    options.notes = true;
    options.rulers = true;
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(MapExporter::writesvg(map, *mapimages(), options, buffer, QStringLiteral("a & b")));
    QXmlStreamReader xml(svg);
    QStringList texts;
    QString title;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("title"))
            title = xml.readElementText();
        else if (xml.name() == QLatin1String("text"))
            texts << xml.readElementText();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(title, QStringLiteral("a & b"));
    QVERIFY2(texts.contains(QStringLiteral("<&\"")), qPrintable(texts.join('|')));
    QVERIFY2(texts.contains(QStringLiteral("]]> & <b>")), qPrintable(texts.join('|')));
    QVERIFY2(texts.count(QStringLiteral("<&\"")) == 2, qPrintable(texts.join('|')));
}

void TestMapExporter::pdf_data()
{
    QTest::addColumn<int>("notes");
    QTest::addColumn<int>("pages");
    QTest::newRow("map only") << 0 << 1;
    // A4 pages with 15 mm margins hold a little over 60 lines of the list.
    QTest::newRow("a page of notes") << 10 << 2;
    QTest::newRow("three pages of notes") << 150 << 4;
}

// One page of the map's size, the notes list on the pages after it; the
// first page shows the map and its text can be found.
void TestMapExporter::pdf()
{
    QFETCH(int, notes);
    QFETCH(int, pages);
    QVERIFY2(!tool(QStringLiteral("pdfinfo")).isEmpty(), "poppler-utils is not installed");
    MapEngine &map = *testmap();
    for (int i = 0; i < notes; ++i)
        map.setdetail(i % 6, 10 + i, QStringLiteral("note %1").arg(i));
    ExportOptions options;
    options.notes = notes > 0;
    const QString path = QDir(_dirpath).filePath(QStringLiteral("map.pdf"));
    QString error;
    QVERIFY2(MapExporter::write(map, *mapimages(), path, MapExporter::Format::Pdf, options, &error),
             qPrintable(error));

    const QString info = QString::fromUtf8(runtool(QStringLiteral("pdfinfo"), {path}));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))),
             qPrintable(info));
    const QString text =
        QString::fromUtf8(runtool(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                   QStringLiteral("1"), path, QStringLiteral("-")}));
    QVERIFY2(text.contains(QStringLiteral("宝")) && text.contains(QStringLiteral("B1")),
             qPrintable(text));

    const QString prefix = QDir(_dirpath).filePath(QStringLiteral("page"));
    runtool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), path, prefix});
    const QImage page(prefix + QStringLiteral(".png"));
    QVERIFY(!page.isNull());
    const QImage png = MapExporter::renderimage(map, *mapimages(), ExportOptions());
    // The page is the map's size in points, which the renderer rounds up.
    QVERIFY(page.width() - png.width() <= 1 && page.height() - png.height() <= 1);
    const auto [same, walls] = samewalls(png, page);
    QVERIFY(walls > 500);
    QVERIFY2(same > walls * 9 / 10, qPrintable(QStringLiteral("%1 of %2").arg(same).arg(walls)));
}

// A map beyond 200 inches a side, the largest page readers open, goes on
// across pages; each page shows its own part of the map.
void TestMapExporter::pdflargemapacrosspages()
{
    QVERIFY2(!tool(QStringLiteral("pdfinfo")).isEmpty(), "poppler-utils is not installed");
    MapEngine map(110, 2, 1, -1, 0, 1);
    map.setmark(0, 0, QStringLiteral("W"));
    map.setmark(109, 1, QStringLiteral("E"));
    ExportOptions options;
    options.scale = 800; // 2,646 by 54 pixels, 21,168 by 432 at 800 %
    const QString path = QDir(_dirpath).filePath(QStringLiteral("long.pdf"));
    QString error;
    QVERIFY2(MapExporter::write(map, *mapimages(), path, MapExporter::Format::Pdf, options, &error),
             qPrintable(error));
    const QString info = QString::fromUtf8(
        runtool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                            QStringLiteral("-l"), QStringLiteral("2"), path}));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(info));
    // 14,400 points are 200 inches; the second page holds the 1,968 pixels left.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+14400 x 324"))),
             qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+1476 x 324"))),
             qPrintable(info));
    const auto pagetext = [&](int page) {
        const QString number = QString::number(page);
        return QString::fromUtf8(runtool(QStringLiteral("pdftotext"),
                                         {QStringLiteral("-f"), number, QStringLiteral("-l"),
                                          number, path, QStringLiteral("-")}));
    };
    QVERIFY2(pagetext(1).contains(QLatin1Char('W')) && !pagetext(1).contains(QLatin1Char('E')),
             qPrintable(pagetext(1)));
    QVERIFY2(pagetext(2).contains(QLatin1Char('E')), qPrintable(pagetext(2)));
}

// A file that cannot be written is reported with its name and the old one
// stays as it was, in every format.
void TestMapExporter::failureleavesnofile()
{
    for (const auto format :
         {MapExporter::Format::Png, MapExporter::Format::Svg, MapExporter::Format::Pdf}) {
        const QString missing = QDir(_dirpath).filePath(QStringLiteral("nofolder/map.png"));
        QString error;
        QVERIFY(!MapExporter::write(*testmap(), *mapimages(), missing, format, ExportOptions(),
                                    &error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(missing)), qPrintable(error));

        // A folder in the way of the file.
        const QString folder = QDir(_dirpath).filePath(QStringLiteral("taken"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(
            !MapExporter::write(*testmap(), *mapimages(), folder, format, ExportOptions(), &error));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(folderentries(_dirpath), QStringList());
    }
}

QTEST_MAIN(TestMapExporter)
#include "tst_mapexporter.moc"
