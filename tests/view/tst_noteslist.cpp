// The notes list of an exported or printed map: wrapped at the sheet's or
// the page's width, each text bounded, a heading naming the map, the mark
// apart from the detail, in reading order.
#include "exporttools.h"
#include "mapengine.h"
#include "mapexporter.h"
#include "mapimages.h"
#include "mapsheet.h"
#include "testfloor.h"
#include "noteslist.h"
#include "uifont.h"

#include <QDir>
#include <QFontMetrics>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

class TestNotesList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void noteslistwrapsandbounds();
    void noteslistorder_data();
    void noteslistorder();
    void noteslistinpdf();

private:
    // A fresh folder for every test, so that what one leaves shows.
    std::unique_ptr<QTemporaryDir> _tempdir;
    QString _dirpath;
};

void TestNotesList::init()
{
    setmapimages(std::make_unique<MapImages>(false, MapImages::builtindirectory()));
    settestfloor(std::make_unique<MapEngine>(6, 4, 1, -1, 0, 3));
    _tempdir = std::make_unique<QTemporaryDir>();
    QVERIFY(_tempdir->isValid());
    _dirpath = _tempdir->path();
}

// The list wraps at the sheet's width instead of widening it, and lists a
// detail up to its first 2,000 characters then "…".
void TestNotesList::noteslistwrapsandbounds()
{
    MapEngine &map = *testmap();
    const QString sentence = QStringLiteral("この部屋の主は一回目の訪問でだけ現れる。");
    map.setdetail(0, 0, sentence.repeated(21)); // 420 characters
    map.setdetail(1, 0, QString(50000, QLatin1Char('a')) + QStringLiteral("END"));
    map.setmark(1, 0, QStringLiteral("長い印のある所"));
    ExportOptions options;
    options.notes = true;
    MapSheet sheet(map, *mapimages(), options, MapRenderer::Tiles::Images, uifont());
    const int width = std::max(sheet.mapareasize().width(), MapSheet::leastnoteswidth);
    QCOMPARE(sheet.size().width(), width);

    const QFontMetrics metrics(uifont());
    QString details, marks;
    for (const MapSheet::NoteLine &line : sheet.noteslines()) {
        QVERIFY2(metrics.horizontalAdvance(line.detail) <= width, qPrintable(line.detail));
        details += line.detail;
        marks += line.mark;
    }
    QVERIFY2(details.contains(sentence.repeated(21)), qPrintable(details));
    QVERIFY(details.contains(QString(NotesList::maxlisted, QLatin1Char('a')) + QChar(0x2026)));
    QVERIFY(!details.contains(QString(NotesList::maxlisted + 1, QLatin1Char('a'))));
    QVERIFY(!details.contains(QStringLiteral("END")));
    QVERIFY2(marks.contains(QStringLiteral("長い印のある所")), qPrintable(marks));

    // The image is as wide as the sheet, whatever the notes' length.
    const QImage image = MapExporter::renderimage(map, *mapimages(), options);
    QCOMPARE(image.width(), width);

    // A cut falls before a character of two UTF-16 units, not inside it.
    const QString wide = QString(NotesList::maxlisted - 1, QLatin1Char('b')) +
                         QString::fromUcs4(U"\U0001F600\U0001F600");
    const QString cut = NotesList::bounded(wide);
    QCOMPARE(cut, QString(NotesList::maxlisted - 1, QLatin1Char('b')) + QChar(0x2026));
}

void TestNotesList::noteslistorder_data()
{
    QTest::addColumn<int>("signx");
    QTest::addColumn<int>("signy");
    QTest::addColumn<QStringList>("order");
    // Marks at world cells (2, 0) "a", (0, 1) "b", (1, 1) "c", (0, 2) "d".
    QTest::newRow("y up, as the default map") << 1 << -1 << QStringList{"a", "b", "c", "d"};
    QTest::newRow("y down") << 1 << 1 << QStringList{"a", "b", "c", "d"};
    QTest::newRow("x to the left") << -1 << 1 << QStringList{"a", "b", "c", "d"};
}

// The list reads as the map is shown: the top row first, each row from
// left to right, with the coordinates the user sees.
void TestNotesList::noteslistorder()
{
    QFETCH(int, signx);
    QFETCH(int, signy);
    QFETCH(QStringList, order);
    MapEngine map(3, 3, signx, signy, 0, 0);
    map.setmark(0, 2, QStringLiteral("d"));
    map.setmark(1, 1, QStringLiteral("c"));
    map.setmark(2, 0, QStringLiteral("a"));
    map.setmark(0, 1, QStringLiteral("b"));
    QStringList marks;
    for (const auto &entry : NotesList::entries(map))
        marks << entry.mark;
    QCOMPARE(marks, order);
    const auto first = NotesList::entries(map).constFirst();
    QCOMPARE(QPoint(first.x, first.y), QPoint(map.viewx(2), map.viewy(0)));
}

// In a PDF the list has a heading naming the map, keeps the mark apart from
// the detail, and a detail longer than the page's width is all there.
void TestNotesList::noteslistinpdf()
{
    QVERIFY2(!tool(QStringLiteral("pdftotext")).isEmpty(), "poppler-utils is not installed");
    MapEngine &map = *testmap();
    map.filename = QDir(_dirpath).filePath(QStringLiteral("迷宮.karvelo"));
    const QString detail = QStringLiteral("宝箱はこの部屋の北東の隅にあって、最初に訪れたとき"
                                          "だけ中身が入っている。二回目以降は空");
    QVERIFY(detail.size() >= 40);
    map.setmark(5, 3, QStringLiteral("ボス"));
    map.setdetail(5, 3, detail);
    ExportOptions options;
    options.notes = true;
    const QString path = QDir(_dirpath).filePath(QStringLiteral("notes.pdf"));
    QString error;
    QVERIFY2(MapExporter::write(map, *mapimages(), path, MapExporter::Format::Pdf, options, &error),
             qPrintable(error));
    const QString text = QString::fromUtf8(
        runtool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"),
                                              QStringLiteral("-raw"), path, QStringLiteral("-")}));
    QVERIFY2(text.contains(QStringLiteral("メモ一覧: 迷宮.karvelo")), qPrintable(text));
    QString joined = text;
    joined.remove(QLatin1Char('\n'));
    QVERIFY2(joined.contains(detail), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("ボス ボス")) &&
                 !text.contains(QStringLiteral("ボス宝")),
             qPrintable(text));
}

QTEST_MAIN(TestNotesList)
#include "tst_noteslist.moc"
