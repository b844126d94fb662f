// Inputs the fuzz targets (fuzz/) found to break a reader or a round trip,
// cut down to what shows the fault. Each row failed before its fix.
#include "mapengine.h"
#include "mapreader.h"
#include "settings.h"
#include "yamlreader.h"
#include "yamlresolver.h"

#include <QtTest>

class TestFuzzFindings : public QObject
{
    Q_OBJECT

private slots:
    void settingsroundtrip_data();
    void settingsroundtrip();
    void scalarkeepsbyteordermark();
    void typedscalarkeepsitstype();
    void mapdocumentroundtrip_data();
    void mapdocumentroundtrip();
};

// The settings written once must come out the same when read and written again.
void TestFuzzFindings::settingsroundtrip_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("written");

    // An empty null key is written "~" and must sort as "~", not as "".
    QTest::newRow("null key") << QByteArray("{b: 1, &x : 2}\n") << QByteArray("b: 1\n~: 2\n");
    // LibYAML cannot write these plain; quoted without their tag they came
    // back as texts.
    QTest::newRow("float that looks like a document end")
        << QByteArray("x: ...700\n") << QByteArray("x: !!float '...700'\n");
    QTest::newRow("timestamp with a tab")
        << QByteArray("y: 2001-12-14\t21:59:43\n")
        << QByteArray("y: !!timestamp \"2001-12-14\\t21:59:43\"\n");
    // A scalar that begins with U+FEFF lost it at every reading.
    QTest::newRow("byte order mark in a scalar")
        << QByteArray("x: \xef\xbb\xbf\xef\xbb\xbf{}\n") << QByteArray("x: \"\\uFEFF\\uFEFF{}\"\n");
}

void TestFuzzFindings::settingsroundtrip()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, written);

    Settings first;
    first.parse(input);
    QCOMPARE(first.serialize(), written);
    Settings second;
    second.parse(first.serialize());
    QCOMPARE(second.serialize(), written);
}

void TestFuzzFindings::scalarkeepsbyteordermark()
{
    const auto result = YamlReader::read("- \"\\uFEFFa\"\n- \xef\xbb\xbf\xef\xbb\xbf"
                                         "b\n");
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(result.root->items.at(0)->value, QStringLiteral("\uFEFFa"));
    QCOMPARE(result.root->items.at(1)->value, QStringLiteral("\uFEFF\uFEFFb"));
}

void TestFuzzFindings::typedscalarkeepsitstype()
{
    Settings settings;
    settings.parse("x: ...700\n");
    Settings back;
    back.parse(settings.serialize());
    QCOMPARE(back.root()->get(QStringLiteral("x"))->resolvedtag(), YamlResolver::floattag);
}

// A document that loads writes a text that reads back to the same text.
void TestFuzzFindings::mapdocumentroundtrip_data()
{
    QTest::addColumn<QByteArray>("input");

    QTest::newRow("mark that begins with a byte order mark")
        << QByteArray("map: [' + ', ' | | ', ' + ']\n"
                      "note: {+0000_+0000: {mark: \"\\uFEFF\\uFEFFS\"}}\n"
                      "offset: {x: 0, y: 0}\nsign: {x: 1, y: 1}\nsize: {x: 1, y: 1}\n");
}

void TestFuzzFindings::mapdocumentroundtrip()
{
    QFETCH(QByteArray, input);

    MapEngine map(20, 20, 1, -1, 0, 19);
    QString error;
    QVERIFY2(MapReader::loadfromfile(input, map, &error), qPrintable(error));
    const QString text = map.savestring();
    MapEngine again(1, 1, 1, 1, 0, 0);
    QVERIFY2(again.loadfromstring(text, &error), qPrintable(error));
    QCOMPARE(again.savestring(), text);
}

QTEST_GUILESS_MAIN(TestFuzzFindings)
#include "tst_fuzzfindings.moc"
