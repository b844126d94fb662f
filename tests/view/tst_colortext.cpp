/*
 * Checks the conversions between colours and "#rrggbb" text, with Qt Test running each test slot
 * once per row of its _data slot. Reading is lenient: it takes six digits after the first
 * character and falls back to opaque white. Writing gives lower-case digits and no alpha, while
 * the yes-or-no check is strict about the hash and the length.
 */
#include "colortext.h"

#include <QtTest>

class TestColorText : public QObject
{
    Q_OBJECT

private slots:
    void fromstring_data();
    void fromstring();
    void tostring_data();
    void tostring();
    void iscolortext_data();
    void iscolortext();
};

void TestColorText::fromstring_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRgb>("rgb");

    QTest::newRow("lower case") << "#a0b1c2" << qRgb(0xa0, 0xb1, 0xc2);
    QTest::newRow("upper case") << "#A0B1C2" << qRgb(0xa0, 0xb1, 0xc2);
    QTest::newRow("mixed case") << "#fF00aB" << qRgb(0xff, 0x00, 0xab);
    QTest::newRow("black") << "#000000" << qRgb(0, 0, 0);
    QTest::newRow("red") << "#ff0000" << qRgb(255, 0, 0);
    QTest::newRow("first character not examined") << "x123456" << qRgb(0x12, 0x34, 0x56);
    QTest::newRow("characters after the seventh ignored") << "#123456zz" << qRgb(0x12, 0x34, 0x56);
    QTest::newRow("empty reads as white") << "" << qRgb(255, 255, 255);
    QTest::newRow("five digits read as white") << "#12345" << qRgb(255, 255, 255);
    QTest::newRow("no hash, six digits read as white") << "123456" << qRgb(255, 255, 255);
    QTest::newRow("bad red digit") << "#g23456" << qRgb(255, 255, 255);
    QTest::newRow("bad blue digit") << "#12345g" << qRgb(255, 255, 255);
    // A number parser that skips leading blanks would read the green pair " 4" as 4; this row
    // demands white instead.
    QTest::newRow("space for a digit") << "#12 456" << qRgb(255, 255, 255);
    // Seven characters long, so the length passes, but the "g" in a digit place makes it white.
    QTest::newRow("colour name") << "magenta" << qRgb(255, 255, 255);
}

void TestColorText::fromstring()
{
    QFETCH(QString, text);
    QFETCH(QRgb, rgb);
    const QColor color = getcolorfromstring(text);
    // An invalid QColor also reports opaque black, so without this check the "black" row could
    // pass on a failed read.
    QVERIFY(color.isValid());
    QCOMPARE(color.rgba(), rgb);
    QCOMPARE(color.alpha(), 255);
}

void TestColorText::tostring_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("text");

    QTest::newRow("lower-case digits") << QColor(0xab, 0xcd, 0xef) << "#abcdef";
    QTest::newRow("leading zeros") << QColor(1, 2, 3) << "#010203";
    QTest::newRow("alpha dropped") << QColor(255, 0, 0, 10) << "#ff0000";
    QTest::newRow("white") << QColor(Qt::white) << "#ffffff";
}

void TestColorText::tostring()
{
    QFETCH(QColor, color);
    QFETCH(QString, text);
    QCOMPARE(getcolorstring(color), text);
    // The round trip starts from the text, since a colour with alpha 10 would come back with 255.
    QCOMPARE(getcolorstring(getcolorfromstring(text)), text);
}

void TestColorText::iscolortext_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    QTest::newRow("lower case") << "#abcdef" << true;
    QTest::newRow("upper case") << "#ABCDEF" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("no hash") << "abcdef" << false;
    QTest::newRow("other first character") << "xabcdef" << false;
    QTest::newRow("too short") << "#abcde" << false;
    QTest::newRow("too long") << "#abcdef0" << false;
    QTest::newRow("not hexadecimal") << "#abcdeg" << false;
}

void TestColorText::iscolortext()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    // The :: is needed because the slot of the same name hides the function inside the class.
    QCOMPARE(::iscolortext(text), expected);
}

QTEST_GUILESS_MAIN(TestColorText)
#include "tst_colortext.moc"
