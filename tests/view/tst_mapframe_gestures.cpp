#include "mapframe.h"

#include "mapengine.h"
#include "mapimages.h"
#include "modaldriver.h"
#include "testfloor.h"

#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace modaldriver;

namespace {

struct Metrics
{
    int px, py, ox, oy;
};

Metrics metrics()
{
    const MapImages &images = *mapimages();
    return {images.width() - 1, images.height() - 1, images.widthoffset(), images.heightoffset()};
}

// The canvas pixel at (rx, ry) inside cell (cx, cy).
QPoint pixel(int cx, int cy, int rx, int ry)
{
    const Metrics m = metrics();
    return QPoint(m.ox + cx * m.px + rx, m.oy + cy * m.py + ry);
}

// The middle of cell (cx, cy).
QPoint middle(int cx, int cy)
{
    const Metrics m = metrics();
    return pixel(cx, cy, m.px / 2, m.py / 2);
}

} // namespace

class TestMapFrameGestures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void classification_data();
    void classification();
    void classificationbelow100();
    void clickreportsthelastmove();
    void drag_data();
    void drag();
    void dragdistance_data();
    void dragdistance();
    void movewithoutbutton();
    void moveoverotherwidget();
    void filterpasses();
    void releasewhileidle();
    void furtherbuttonstartsover();
    void originmode();
    void originmodemiddledrag();
    void receiversfindcanvasidle();
    void dragrectangle_data();
    void dragrectangle();

private:
    std::unique_ptr<QWidget> _host;
    MapFrame *_frame = nullptr;
    QLabel *_other = nullptr;
};

void TestMapFrameGestures::initTestCase()
{
    setmapimages(std::make_unique<MapImages>(false, MapImages::builtindirectory()));
    // The cases below are written for a pitch larger than twice the margin.
    const Metrics m = metrics();
    QVERIFY(m.ox >= 1 && m.px > 2 * m.ox);
    QVERIFY(m.oy >= 1 && m.py > 2 * m.oy);
}

void TestMapFrameGestures::init()
{
    settestfloor(std::make_unique<MapEngine>(20, 20, 1, -1, 0, 19));
    _host = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(_host.get());
    _frame = new MapFrame(_host.get());
    bindtestfloor(_frame);
    _other = new QLabel(QStringLiteral("other"), _host.get());
    layout->addWidget(_frame);
    layout->addWidget(_other);
    _host->show();
    QVERIFY(QTest::qWaitForWindowExposed(_host.get()));
    qApp->installEventFilter(_frame);
}

void TestMapFrameGestures::cleanup()
{
    qApp->removeEventFilter(_frame);
    _host.reset();
    _frame = nullptr;
}

void TestMapFrameGestures::classification_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("direction");

    const Metrics m = metrics();
    const int midx = m.px / 2, midy = m.py / 2;
    const QString v = QStringLiteral("v"), h = QStringLiteral("h"), c = QStringLiteral("c");

    // Every case at 100 % (canvas pixel = map pixel) and, scaled, at the
    // zooms above it: both the first and the last canvas pixel showing the
    // map pixel hit what it hits at 100 %.
    const auto row = [](const char *name, const QPoint &pos, int x, int y, const QString &d) {
        QTest::newRow(name) << 100 << pos << x << y << d;
        for (const int zoom : {150, 200, 300, 400}) {
            const auto first = [zoom](int p) { return (p * zoom + 99) / 100; };
            const QPoint firstpixel(first(pos.x()), first(pos.y()));
            const QPoint lastpixel(first(pos.x() + 1) - 1, first(pos.y() + 1) - 1);
            QTest::addRow("%s, first pixel at %d %%", name, zoom)
                << zoom << firstpixel << x << y << d;
            QTest::addRow("%s, last pixel at %d %%", name, zoom)
                << zoom << lastpixel << x << y << d;
        }
    };

    row("middle", pixel(5, 6, midx, midy), 5, 6, c);
    row("left band, first column", pixel(5, 6, 0, midy), 5, 6, v);
    row("left band, last column", pixel(5, 6, m.ox, midy), 5, 6, v);
    row("just right of left band", pixel(5, 6, m.ox + 1, midy), 5, 6, c);
    // The far bands are measured with the tile length, one pixel more than the pitch.
    row("right band, first column", pixel(5, 6, m.px + 1 - m.ox, midy), 6, 6, v);
    row("just left of right band", pixel(5, 6, m.px - m.ox, midy), 5, 6, c);
    row("right band, last column", pixel(5, 6, m.px - 1, midy), 6, 6, v);
    row("top band, first row", pixel(5, 6, midx, 0), 5, 6, h);
    row("top band, last row", pixel(5, 6, midx, m.oy), 5, 6, h);
    row("just below top band", pixel(5, 6, midx, m.oy + 1), 5, 6, c);
    row("bottom band, first row", pixel(5, 6, midx, m.py + 1 - m.oy), 5, 7, h);
    row("just above bottom band", pixel(5, 6, midx, m.py - m.oy), 5, 6, c);
    // On a diagonal through the middle the horizontal edge wins.
    row("top-left corner, tie", pixel(5, 6, 0, 0), 5, 6, h);
    row("bottom-right corner, tie", pixel(5, 6, m.px - 1, m.py - 1), 5, 7, h);
    row("below the diagonal", pixel(5, 6, 0, 1), 5, 6, v);
    row("right of the diagonal", pixel(5, 6, 1, 0), 5, 6, h);
    row("bottom-left corner", pixel(5, 6, 0, m.py - 1), 5, 6, v);
    // In the left band but closer to the diagonal than to the edge, and in no
    // band of the other axis: a centre hit.
    row("left band, fails diagonal", pixel(5, 6, m.ox, midy + (midx - m.ox)), 5, 6, c);
    // The outermost canvas column lies in column -1, never on the left border.
    row("canvas column 0", QPoint(0, middle(0, 6).y()), -1, 6, c);
    row("canvas column 1, left border", QPoint(1, middle(0, 6).y()), 0, 6, v);
    row("left margin at a grid line", QPoint(0, pixel(0, 6, 0, 0).y()), -1, 6, h);
    row("last canvas column, right border", QPoint(m.ox * 2 + 20 * m.px - 1, middle(19, 6).y()), 20,
        6, v);
    row("canvas row 0", QPoint(middle(4, 0).x(), 0), 4, -1, c);
    row("top margin at a grid line", QPoint(pixel(4, 0, 0, 0).x(), 0), 4, -1, v);
}

void TestMapFrameGestures::classification()
{
    QFETCH(int, zoom);
    QFETCH(QPoint, pos);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QString, direction);

    _frame->setzoom(zoom);
    QSignalSpy clicks(_frame, &MapFrame::mouse_released);
    QSignalSpy drags(_frame, &MapFrame::mouse_drag_released);
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier, pos);
    QCOMPARE(drags.count(), 0);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0), QVariantList({x, y, direction}));

    // The button makes no difference to a click.
    QTest::mouseClick(_frame, Qt::RightButton, Qt::NoModifier, pos);
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(clicks.at(1), QVariantList({x, y, direction}));
    QCOMPARE(_frame->hitat(pos, nullptr), direction);
}

// Below 100 % a canvas pixel shows several map pixels: it hits what the
// map pixel painted there hits at 100 % (the last one that begins at or
// before it, map pixel p beginning at p * zoom rounded), for every pixel
// of a few cells and margins.
void TestMapFrameGestures::classificationbelow100()
{
    MapFrame reference(_host.get());
    for (const int zoom : {10, 25, 50, 75}) {
        _frame->setzoom(zoom);
        for (int qy = 0; qy < 80 * zoom / 100; ++qy) {
            for (int qx = 0; qx < 80 * zoom / 100; ++qx) {
                const auto painted = [zoom](int q) {
                    int p = 0;
                    while (std::floor((p + 1) * zoom / 100.0 + 0.5) <= q)
                        ++p;
                    return p;
                };
                const QPoint mappixel(painted(qx), painted(qy));
                QPoint got, want;
                const QString d = _frame->hitat(QPoint(qx, qy), &got);
                const QString w = reference.hitat(mappixel, &want);
                if (d != w || got != want)
                    QFAIL(
                        qPrintable(QStringLiteral("%1 %: canvas %2,%3 hits %4 %5,%6, not %7 %8,%9")
                                       .arg(zoom)
                                       .arg(qx)
                                       .arg(qy)
                                       .arg(d)
                                       .arg(got.x())
                                       .arg(got.y())
                                       .arg(w)
                                       .arg(want.x())
                                       .arg(want.y())));
                QCOMPARE(_frame->cellat(QPoint(qx, qy)), reference.cellat(mappixel));
            }
        }
    }
}

// The release's own position is not used.
void TestMapFrameGestures::clickreportsthelastmove()
{
    QSignalSpy clicks(_frame, &MapFrame::mouse_released);
    press(_frame, middle(2, 2), Qt::LeftButton);
    move(_frame, middle(2, 2) + QPoint(1, 1), Qt::LeftButton);
    release(_frame, middle(9, 9), Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0), QVariantList({2, 2, QStringLiteral("c")}));
}

void TestMapFrameGestures::drag_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<QVariantList>("report");

    QTest::newRow("left") << int(Qt::LeftButton) << QPoint(1, 2) << QPoint(4, 7) << true
                          << QVariantList{1, 2, 4, 7, 0};
    QTest::newRow("right erases") << int(Qt::RightButton) << QPoint(4, 7) << QPoint(1, 2) << true
                                  << QVariantList{4, 7, 1, 2, 1};
    QTest::newRow("back to the press cell") << int(Qt::LeftButton) << QPoint(3, 3) << QPoint(3, 3)
                                            << true << QVariantList{3, 3, 3, 3, 0};
    QTest::newRow("middle button reports nothing")
        << int(Qt::MiddleButton) << QPoint(1, 2) << QPoint(4, 7) << false << QVariantList{};
}

void TestMapFrameGestures::drag()
{
    QFETCH(int, button);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(bool, reported);
    QFETCH(QVariantList, report);

    QSignalSpy clicks(_frame, &MapFrame::mouse_released);
    QSignalSpy drags(_frame, &MapFrame::mouse_drag_released);
    const auto b = Qt::MouseButton(button);
    // Through a cell far away, so the drag distance is passed even when it
    // ends where it began.
    modaldriver::drag(_frame, middle(from.x(), from.y()),
                      {middle(10, 10), middle(to.x(), to.y()) + QPoint(1, 0)}, b);
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(drags.count(), reported ? 1 : 0);
    if (reported)
        QCOMPARE(drags.at(0), report);
}

void TestMapFrameGestures::dragdistance_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<bool>("isdrag");

    const int d = QApplication::startDragDistance();
    QTest::newRow("one short, Manhattan") << d / 2 << d - d / 2 - 1 << false;
    QTest::newRow("exactly the distance, Manhattan") << d / 2 << d - d / 2 << true;
    QTest::newRow("exactly the distance, straight") << 0 << -d << true;
}

void TestMapFrameGestures::dragdistance()
{
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(bool, isdrag);

    QSignalSpy clicks(_frame, &MapFrame::mouse_released);
    QSignalSpy drags(_frame, &MapFrame::mouse_drag_released);
    const QPoint start = middle(5, 5);
    press(_frame, start, Qt::LeftButton);
    move(_frame, start + QPoint(dx, dy), Qt::LeftButton);
    // Coming back to the press point does not undo a drag.
    move(_frame, start, Qt::LeftButton);
    release(_frame, start, Qt::LeftButton);
    QCOMPARE(drags.count(), isdrag ? 1 : 0);
    QCOMPARE(clicks.count(), isdrag ? 0 : 1);
}

void TestMapFrameGestures::movewithoutbutton()
{
    QSignalSpy moves(_frame, &MapFrame::mouse_moved);
    move(_frame, middle(3, 4));
    move(_frame, QPoint(0, 0));
    QCOMPARE(moves.count(), 2);
    QCOMPARE(moves.at(0), QVariantList({3, 4, 0}));
    QCOMPARE(moves.at(1), QVariantList({-1, -1, 0}));

    press(_frame, middle(1, 1), Qt::RightButton);
    // Beyond the canvas while the button is held: not clamped.
    move(_frame, QPoint(-30, _frame->height() + 30), Qt::RightButton);
    QCOMPARE(moves.count(), 3);
    QCOMPARE(moves.at(2), QVariantList({-2, 21, int(Qt::RightButton)}));
}

void TestMapFrameGestures::moveoverotherwidget()
{
    QSignalSpy moves(_frame, &MapFrame::mouse_moved);
    QSignalSpy clicks(_frame, &MapFrame::mouse_released);
    move(_other, QPoint(2, 2));
    QTest::mouseClick(_other, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(moves.count(), 0);
    QCOMPARE(clicks.count(), 0);
}

void TestMapFrameGestures::filterpasses()
{
    QMouseEvent dblclick(QEvent::MouseButtonDblClick, middle(1, 1), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
    QVERIFY(!_frame->eventFilter(_frame, &dblclick));
    QMouseEvent press(QEvent::MouseButtonPress, middle(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QVERIFY(!_frame->eventFilter(_other, &press));
    QVERIFY(_frame->eventFilter(_frame, &press));
    QEvent enter(QEvent::Enter);
    QVERIFY(!_frame->eventFilter(_frame, &enter));
}

// The release after a double click, or after the first release of a
// two-button gesture, finds the canvas idle and reports a click at the last point.
void TestMapFrameGestures::releasewhileidle()
{
    QSignalSpy clicks(_frame, &MapFrame::mouse_released);
    move(_frame, pixel(7, 8, 0, metrics().py / 2));
    release(_frame, middle(1, 1), Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0), QVariantList({7, 8, QStringLiteral("v")}));
}

void TestMapFrameGestures::furtherbuttonstartsover()
{
    QSignalSpy clicks(_frame, &MapFrame::mouse_released);
    QSignalSpy drags(_frame, &MapFrame::mouse_drag_released);
    press(_frame, middle(1, 1), Qt::LeftButton);
    move(_frame, middle(6, 1), Qt::LeftButton);
    press(_frame, middle(6, 1), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    // A drag with two buttons ends without a report.
    move(_frame, middle(6, 9), Qt::LeftButton | Qt::RightButton);
    release(_frame, middle(6, 9), Qt::RightButton, Qt::LeftButton);
    QCOMPARE(drags.count(), 0);
    QCOMPARE(clicks.count(), 0);
    // The second release finds the canvas idle: a click at the last point.
    release(_frame, middle(6, 9), Qt::LeftButton);
    QCOMPARE(drags.count(), 0);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0), QVariantList({6, 9, QStringLiteral("c")}));
}

void TestMapFrameGestures::originmode()
{
    _frame->setoriginemode = true;
    QStringList order;
    connect(
        _frame, &MapFrame::mouse_drag_released, this,
        [&order](int x1, int y1, int x2, int y2, int erase) {
            order
                << QStringLiteral("drag %1 %2 %3 %4 %5").arg(x1).arg(y1).arg(x2).arg(y2).arg(erase);
        });
    connect(_frame, &MapFrame::mouse_released, this, [&order](int x, int y, const QString &d) {
        order << QStringLiteral("click %1 %2 %3").arg(x).arg(y).arg(d);
    });
    modaldriver::drag(_frame, middle(1, 1), {middle(3, 4)}, Qt::LeftButton);
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier, middle(8, 2));
    QCOMPARE(order, QStringList({QStringLiteral("drag 1 1 3 4 0"), QStringLiteral("click 3 4 c"),
                                 QStringLiteral("click 8 2 c")}));
}

// A middle-button drag means nothing, in origin mode as well.
void TestMapFrameGestures::originmodemiddledrag()
{
    _frame->setoriginemode = true;
    QSignalSpy clicks(_frame, &MapFrame::mouse_released);
    QSignalSpy drags(_frame, &MapFrame::mouse_drag_released);
    modaldriver::drag(_frame, middle(1, 1), {middle(3, 4)}, Qt::MiddleButton);
    QCOMPARE(drags.count(), 0);
    QCOMPARE(clicks.count(), 0);
}

// Receivers run modal dialogs: a gesture made meanwhile must start from idle.
void TestMapFrameGestures::receiversfindcanvasidle()
{
    QSignalSpy clicks(_frame, &MapFrame::mouse_released);
    bool pressed = true;
    connect(_frame, &MapFrame::mouse_drag_released, this, [this, &pressed] {
        pressed = false;
        // A release arriving now is a click of its own, not a second drag.
        release(_frame, middle(2, 2), Qt::LeftButton);
    });
    modaldriver::drag(_frame, middle(1, 1), {middle(5, 5)}, Qt::LeftButton);
    QVERIFY(!pressed);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0), QVariantList({5, 5, QStringLiteral("c")}));
}

void TestMapFrameGestures::dragrectangle_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<bool>("origin");
    QTest::addColumn<QColor>("color"); // invalid: no rectangle

    const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
    const int left = int(Qt::LeftButton);
    QTest::newRow("left, same cell")
        << left << middle(4, 4) << middle(4, 4) + QPoint(5, 5) << false << red;
    QTest::newRow("left, same row")
        << left << middle(4, 4) << middle(9, 4) + QPoint(0, 3) << false << green;
    QTest::newRow("left, same column, upwards")
        << left << middle(4, 8) << middle(4, 2) - QPoint(3, 0) << false << green;
    QTest::newRow("left, diagonal") << left << middle(4, 4) << middle(9, 8) << false << red;
    QTest::newRow("left, backwards") << left << middle(9, 8) << middle(4, 4) << false << red;
    QTest::newRow("right") << int(Qt::RightButton) << middle(4, 4) << middle(4, 9) << false << blue;
    QTest::newRow("middle") << int(Qt::MiddleButton) << middle(4, 4) << middle(9, 8) << false
                            << QColor();
    QTest::newRow("origin mode") << left << middle(4, 4) << middle(9, 4) << true << QColor();
}

void TestMapFrameGestures::dragrectangle()
{
    QFETCH(int, button);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(bool, origin);
    QFETCH(QColor, color);

    _frame->setoriginemode = origin;
    const auto b = Qt::MouseButton(button);
    // A press puts the keyboard cursor on its cell; a click there first
    // leaves only the drag rectangle to tell the images apart.
    press(_frame, from, b);
    release(_frame, from, b);
    const QImage before = _frame->grab().toImage();
    press(_frame, from, b);
    // The press alone draws nothing.
    QCOMPARE(_frame->grab().toImage(), before);
    move(_frame, to, b);
    const QImage frame = _frame->grab().toImage();
    if (!color.isValid()) {
        QCOMPARE(frame, before);
        release(_frame, to, b);
        return;
    }

    // The outline runs through both corners and along the four sides.
    const QRect r = QRect(from, to).normalized();
    const QList<QPoint> outline = {from,
                                   to,
                                   QPoint(r.center().x(), r.top()),
                                   QPoint(r.center().x(), r.bottom()),
                                   QPoint(r.left(), r.center().y()),
                                   QPoint(r.right(), r.center().y())};
    for (const QPoint &p : outline)
        QCOMPARE(frame.pixelColor(p), color);
    // One pixel wide: just inside the corner is the map again.
    if (r.width() > 4 && r.height() > 4)
        QVERIFY(frame.pixelColor(r.topLeft() + QPoint(2, 2)) != color);

    release(_frame, to, b);
    // The next paint after the release finds no gesture.
    QCOMPARE(_frame->grab().toImage(), before);
}

QTEST_MAIN(TestMapFrameGestures)
#include "tst_mapframe_gestures.moc"
