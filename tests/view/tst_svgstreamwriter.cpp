#include "svgstreamwriter.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QtTest>

#include <functional>

namespace {

using Scene = std::function<void(QPainter &)>;

const QSize canvas(160, 120);

// The scene as QPainter draws it on an image, and as Qt's SVG renderer
// draws the written file; both smoothed.
QImage direct(const Scene &scene)
{
    QImage image(canvas, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene(painter);
    return image;
}

QByteArray written(const Scene &scene, bool *ended = nullptr)
{
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    SvgStreamWriter writer(&buffer, canvas, QStringLiteral("scene"));
    QPainter painter;
    if (!painter.begin(&writer))
        return QByteArray();
    painter.fillRect(QRect(QPoint(0, 0), canvas), Qt::white);
    scene(painter);
    const bool ok = painter.end();
    if (ended)
        *ended = ok;
    return svg;
}

// Qt's SVG renderer knows no clip paths: clipped scenes are drawn by the
// common command-line tool.
QImage renderedbytool(const QByteArray &svg)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("rsvg-convert")),
                  {QStringLiteral("--background-color=white")});
    process.write(svg);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QImage();
    return QImage::fromData(process.readAllStandardOutput(), "PNG")
        .convertToFormat(QImage::Format_RGB32);
}

QImage rendered(const QByteArray &svg)
{
    QImage image(canvas, QImage::Format_RGB32);
    image.fill(Qt::white);
    QSvgRenderer renderer(svg);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(canvas)));
    return image;
}

// Pixels whose grey differs by more than half the range: a shape in the
// wrong place, of the wrong size or with the wrong fill.
int differing(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 128 ? 1 : 0;
    return count;
}

int darkpixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return count;
}

// Accepts what it is given until it has taken limit bytes, then refuses.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(qint64 limit) : _limit(limit) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        if (_taken + size > _limit)
            return -1;
        _taken += size;
        return size;
    }

private:
    qint64 _limit;
    qint64 _taken = 0;
};

} // namespace

Q_DECLARE_METATYPE(Scene)

class TestSvgStreamWriter : public QObject
{
    Q_OBJECT

private slots:
    void drawsasqtdoes_data();
    void drawsasqtdoes();
    void wellformedandescaped();
    void streamswhilepainting();
    void devicefailure();
};

void TestSvgStreamWriter::drawsasqtdoes_data()
{
    QTest::addColumn<bool>("clipped");
    QTest::addColumn<Scene>("scene");
    QTest::newRow("rectangles scaled and moved") << false << Scene([](QPainter &p) {
        p.translate(10, 20);
        p.scale(2.5, 1.5);
        p.fillRect(QRect(0, 0, 20, 10), Qt::black);
        p.fillRect(QRectF(30.5, 20.25, 12, 30), Qt::black);
    });
    QTest::newRow("rotated path, transforms saved and restored") << false << Scene([](QPainter &p) {
        QPainterPath path;
        path.addRect(0, 0, 40, 10);
        path.addEllipse(QPointF(20, 40), 15, 10);
        p.save();
        p.translate(80, 10);
        p.rotate(30);
        p.fillPath(path, Qt::black);
        p.restore();
        p.fillRect(QRect(5, 80, 30, 30), Qt::black);
        p.save();
        p.scale(0.5, 0.5);
        p.fillRect(QRect(100, 160, 60, 60), Qt::black);
        p.restore();
    });
    QTest::newRow("fill rules") << false << Scene([](QPainter &p) {
        // Two squares, one inside the other: a hole with odd-even, none with winding.
        QPainterPath holed;
        holed.addRect(10, 10, 60, 60);
        holed.addRect(25, 25, 30, 30);
        p.fillPath(holed, Qt::black);
        QPainterPath full = holed.translated(80, 0);
        full.setFillRule(Qt::WindingFill);
        p.fillPath(full, Qt::black);
        const QPointF star[] = {{20, 115}, {40, 80}, {60, 115}, {10, 90}, {70, 90}};
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(star, 5, Qt::OddEvenFill);
    });
    QTest::newRow("pens: width, caps, lines and a polyline") << false << Scene([](QPainter &p) {
        p.setPen(QPen(Qt::black, 8, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.drawLine(10, 10, 150, 10);
        p.setPen(QPen(Qt::black, 8, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawLine(20, 30, 140, 30);
        p.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF zigzag[] = {{10, 60}, {40, 100}, {70, 60}, {100, 100}};
        p.drawPolyline(zigzag, 4);
        p.scale(2, 2);
        p.setPen(QPen(Qt::black, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(55, 30, 20, 20);
    });
    QTest::newRow("clipped") << true << Scene([](QPainter &p) {
        p.save();
        p.translate(20, 20);
        p.setClipRect(QRect(0, 0, 50, 50));
        p.scale(2, 2);
        p.fillRect(QRect(10, 10, 60, 60), Qt::black);
        p.restore();
        p.fillRect(QRect(120, 10, 20, 100), Qt::black);
    });
    QTest::newRow("batches of rectangles, opaque and translucent")
        << false << Scene([](QPainter &p) {
               p.setPen(Qt::NoPen);
               p.translate(5, 5);
               p.scale(1.5, 1.5);
               p.setBrush(Qt::black);
               const QVector<QRect> walls = {
                   {0, 0, 90, 3}, {0, 0, 3, 60}, {40, 20, 3, 40}, {2, 40, 30, 4}};
               p.drawRects(walls);
               // Overlapping translucent rectangles darken where they meet, as on the image.
               p.setBrush(QColor(0, 0, 0, 110));
               const QVector<QRectF> glass = {{50, 5, 40, 30}, {70, 20, 30, 40}};
               p.drawRects(glass);
           });
    QTest::newRow("translucent") << false << Scene([](QPainter &p) {
        p.fillRect(QRect(10, 10, 60, 60), QColor(0, 0, 0, 60));
        p.fillRect(QRect(90, 10, 60, 60), Qt::black);
        p.setOpacity(0.2);
        p.fillRect(QRect(10, 80, 140, 30), Qt::black);
    });
}

// Shapes land where QPainter puts them, filled and stroked as it does.
void TestSvgStreamWriter::drawsasqtdoes()
{
    QFETCH(bool, clipped);
    QFETCH(Scene, scene);
    QVERIFY2(!clipped || !QStandardPaths::findExecutable(QStringLiteral("rsvg-convert")).isEmpty(),
             "librsvg2-bin is not installed");
    bool ended = false;
    const QByteArray svg = written(scene, &ended);
    QVERIFY(ended);
    const QImage expected = direct(scene);
    const QImage drawn = clipped ? renderedbytool(svg) : rendered(svg);
    QCOMPARE(drawn.size(), canvas);
    QVERIFY(darkpixels(expected) > 300);
    // Smoothed edges may fall either side of the threshold.
    const int wrong = differing(expected, drawn);
    QVERIFY2(wrong < canvas.width() * canvas.height() / 100,
             qPrintable(QStringLiteral("%1 pixels differ\n%2").arg(wrong).arg(QString(svg))));
}

// Text keeps its characters, escaped, without what XML cannot hold, and
// the font it was drawn in.
void TestSvgStreamWriter::wellformedandescaped()
{
    const QString text =
        QStringLiteral("a<b & \"c\" ]]> 宝") + QChar(1) + QChar(0xd800) + QStringLiteral("!");
    const QByteArray svg = written([&](QPainter &p) {
        QFont font(QStringLiteral("Yu Gothic UI,Noto Sans CJK JP,sans-serif"));
        font.setPixelSize(17);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(255, 0, 0));
        p.scale(2, 2);
        p.drawText(5, 30, text);
    });
    QXmlStreamReader xml(svg);
    QString found, family, size, weight, fill, title;
    int texts = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("title"))
            title = xml.readElementText();
        if (xml.name() != QLatin1String("text"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        family = a.value(QLatin1String("font-family")).toString();
        size = a.value(QLatin1String("font-size")).toString();
        weight = a.value(QLatin1String("font-weight")).toString();
        fill = a.value(QLatin1String("fill")).toString();
        found += xml.readElementText();
        ++texts;
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString() + "\n" + svg));
    QCOMPARE(title, QStringLiteral("scene"));
    // The Latin and the Japanese runs, in fonts of their own, join again.
    QCOMPARE(texts, 1);
    QCOMPARE(found, QStringLiteral("a<b & \"c\" ]]> 宝!"));
    QCOMPARE(family, QStringLiteral("Yu Gothic UI,Noto Sans CJK JP,sans-serif"));
    QCOMPARE(size, QStringLiteral("17"));
    QCOMPARE(weight, QStringLiteral("700"));
    QCOMPARE(fill, QStringLiteral("#f00"));
}

// Elements reach the device while the drawing goes on, not at the end.
void TestSvgStreamWriter::streamswhilepainting()
{
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    SvgStreamWriter writer(&buffer, canvas);
    QPainter painter(&writer);
    for (int i = 0; i < 20000; ++i)
        painter.fillRect(QRect(i % 150, i % 110, 5 + i % 7, 3), QColor::fromRgb(i * 7919));
    const qint64 before = svg.size();
    QVERIFY(painter.end());
    QVERIFY(svg.size() > 20000 * 30);
    QVERIFY2(before > svg.size() * 9 / 10,
             qPrintable(QStringLiteral("%1 of %2 bytes").arg(before).arg(svg.size())));
}

// A device that stops taking bytes, early or late, fails the drawing.
void TestSvgStreamWriter::devicefailure()
{
    for (const qint64 limit : {qint64(0), qint64(100), qint64(200000)}) {
        FailingDevice device(limit);
        SvgStreamWriter writer(&device, canvas);
        QPainter painter;
        // The head waits in the buffer: the failure shows when it is written.
        QVERIFY(painter.begin(&writer));
        for (int i = 0; i < 10000; ++i)
            painter.fillRect(QRect(i % 150, i % 110, 5, 3), Qt::black);
        QVERIFY2(!painter.end(), qPrintable(QString::number(limit)));
    }
    // A device that is not writable is refused at once.
    QBuffer closed;
    closed.open(QIODevice::ReadOnly);
    SvgStreamWriter writer(&closed, canvas);
    QPainter painter;
    QVERIFY(!painter.begin(&writer));
}

QTEST_MAIN(TestSvgStreamWriter)
#include "tst_svgstreamwriter.moc"
