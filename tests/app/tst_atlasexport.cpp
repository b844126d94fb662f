#include "exporttools.h"
#include "runprogram.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

// The command line's atlas: several maps to one PDF, as the floors of a
// dungeon, read back as a user would, through pdftotext.
class TestAtlasExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void atlas();
    void atlasfailures_data();
    void atlasfailures();
};

void TestAtlasExport::initTestCase()
{
    QVERIFY2(QFile::exists(binary), qPrintable(binary));
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "poppler-utils is not installed");
}

// Several maps go to one PDF in the order given (not sorted by name): the
// contents first, naming each floor and its first page, then each floor
// under its heading with its notes list after it.
void TestAtlasExport::atlas()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList names{"b2f", "b10f", "b1f"};
    QStringList maps;
    for (const QString &name : names) {
        maps += dir.filePath(name + QStringLiteral(".karvelo"));
        QVERIFY(writefile(maps.constLast(), floorfile(name)));
    }
    const QString output = dir.filePath(QStringLiteral("dungeon.pdf"));
    const Run result = run(QStringList{"--export", output, "--notes", "--rulers"} + maps);
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(result.err, QString());

    // Each small floor takes a map page and a notes page.
    const QStringList pages = pdfpagetexts(output);
    QCOMPARE(pages.size(), 7);
    const QString contents = pages.at(0);
    QVERIFY2(contents.contains(QStringLiteral("目次")), qPrintable(contents));
    int at = 0;
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        // Its line in the contents, in order, with the page it starts on.
        const QRegularExpression line(QStringLiteral("\\b%1\\b\\s+%2\\b").arg(name).arg(2 + 2 * i));
        const QRegularExpressionMatch match = line.match(contents, at);
        QVERIFY2(match.hasMatch(), qPrintable(name + QLatin1Char('\n') + contents));
        at = match.capturedEnd();
        // The page the contents name starts with the floor's heading; its
        // notes list follows on the next page.
        const QString first = pages.at(1 + 2 * i).trimmed();
        QVERIFY2(first.startsWith(name), qPrintable(first));
        const QString notes = pages.at(2 + 2 * i);
        QVERIFY2(notes.contains(QStringLiteral("メモ一覧: %1.karvelo").arg(name)),
                 qPrintable(notes));
        QVERIFY2(notes.contains(QStringLiteral("%1 の銀の鍵").arg(name)), qPrintable(notes));
        QVERIFY2(notes.contains(QStringLiteral("門")), qPrintable(notes));
        for (const QString &other : names)
            if (other != name)
                QVERIFY2(!notes.contains(QStringLiteral("%1 の").arg(other)), qPrintable(notes));
    }
}

void TestAtlasExport::atlasfailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("floor"); // which of the three maps has it
    QTest::newRow("a missing floor") << "missing" << 1;
    QTest::newRow("a floor that is not a map") << "refused" << 2;
    QTest::newRow("the output is a floor's own file") << "output" << 0;
}

// Any floor that cannot be read, or an output that is a floor's own file,
// fails the whole atlas: status 1, the file named, the old output and every
// map as they were, nothing left beside them.
void TestAtlasExport::atlasfailures()
{
    QFETCH(QString, fault);
    QFETCH(int, floor);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList maps;
    for (const QString &name : {"b1f", "b2f", "b10f"}) {
        // A map may be saved under any name, a PDF's too.
        const bool output = maps.size() == floor && fault == QLatin1String("output");
        maps += dir.filePath(name + QLatin1String(output ? ".pdf" : ".karvelo"));
        QByteArray content = floorfile(name);
        if (maps.size() - 1 == floor && fault == QLatin1String("refused"))
            content = "map: [1, 2\n";
        if (maps.size() - 1 != floor || fault != QLatin1String("missing"))
            QVERIFY(writefile(maps.constLast(), content));
    }
    QString output = dir.filePath(QStringLiteral("dungeon.pdf"));
    const QByteArray old = "the old atlas";
    QVERIFY(writefile(output, old));
    if (fault == QLatin1String("output"))
        output = maps.at(floor);
    const QByteArray mapbefore = readfile(maps.at(floor));
    const QStringList before = folderentries(dir.path());
    const Run result = run(QStringList{"--export", output, "--notes"} + maps);
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(maps.at(floor)), qPrintable(result.err));
    QCOMPARE(result.out, QString());
    QCOMPARE(folderentries(dir.path()), before);
    QCOMPARE(readfile(dir.filePath(QStringLiteral("dungeon.pdf"))), old);
    QCOMPARE(readfile(maps.at(floor)), mapbefore);
}

QTEST_GUILESS_MAIN(TestAtlasExport)
#include "tst_atlasexport.moc"
