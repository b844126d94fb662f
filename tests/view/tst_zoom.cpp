#include "mainframe.h"

#include "mapengine.h"
#include "mapframe.h"
#include "mapimages.h"
#include "mapscrollarea.h"
#include "modaldriver.h"
#include "ruler.h"
#include "settings.h"
#include "testfloor.h"
#include "undomanager.h"

#include <QMenu>
#include <QScrollBar>
#include <QtTest>

#include <memory>

using namespace modaldriver;

namespace {

MapEngine &map()
{
    return *testmap();
}

int code(int x, int y, char direction)
{
    return map().getdata(x, y, QLatin1Char(direction));
}

// The canvas rendered into an image of its own size.
QImage render(MapFrame &frame)
{
    frame.updatesize();
    QImage image(frame.size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    frame.render(&image);
    return image;
}

} // namespace

// Zoom, the highlight, marks and notes on the canvas, and the scroll area
// around it, on the real editing panel with the built-in tiles (pitch 24,
// margin 3).
class TestZoom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void steps_data();
    void steps();
    void canvassize_data();
    void canvassize();
    void longestsidefits();
    void dragat200();
    void dragdistance_data();
    void dragdistance();
    void edgeclickat200();
    void wheelkeepscell();
    void fitzoom();
    void autoscroll();
    void autoscrollwhilestill();
    void cursoratzoom();
    void highlight();
    void highlightpixels();
    void highlightdamage();
    void rulers();

private:
    // The canvas pixel of map pixel (x, y): the first one that shows it.
    QPoint at(int x, int y) const { return _frame->tocanvas(QPoint(x, y)); }
    // The map pixel in the middle of cell (cx, cy).
    static QPoint middle(int cx, int cy) { return QPoint(3 + 24 * cx + 12, 3 + 24 * cy + 12); }

    std::unique_ptr<MainFrame> _panel;
    MapFrame *_frame = nullptr;
    std::unique_ptr<QSignalSpy> _snapshots;
};

void TestZoom::initTestCase()
{
    setmapimages(std::make_unique<MapImages>(false, MapImages::builtindirectory()));
    QCOMPARE(mapimages()->width(), 25);
    QCOMPARE(mapimages()->widthoffset(), 3);
}

void TestZoom::init()
{
    config().clear();
    settestfloor(std::make_unique<MapEngine>(20, 20, 1, -1, 0, 19));
    testhistory()->init(map().savestring());
    _panel = std::make_unique<MainFrame>(nullptr);
    bindtestfloor(_panel.get());
    _panel->resize(600, 500);
    _frame = _panel->mapframe;
    _panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(_panel.get()));
    qApp->installEventFilter(_frame);
    _snapshots = std::make_unique<QSignalSpy>(testhistory(), &UndoManager::changed);
}

void TestZoom::cleanup()
{
    _snapshots.reset();
    qApp->removeEventFilter(_frame);
    _panel.reset();
    _frame = nullptr;
}

void TestZoom::steps_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("out");

    QTest::newRow("100") << 100 << 150 << 75;
    QTest::newRow("150") << 150 << 200 << 100;
    QTest::newRow("smallest") << 10 << 25 << 10;
    QTest::newRow("largest") << 400 << 400 << 300;
    QTest::newRow("between steps") << 137 << 150 << 100;
}

void TestZoom::steps()
{
    QFETCH(int, from);
    QFETCH(int, in);
    QFETCH(int, out);
    QCOMPARE(MapFrame::nextzoom(from, 1), in);
    QCOMPARE(MapFrame::nextzoom(from, -1), out);
}

void TestZoom::canvassize_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QSize>("size");

    // 20 x 20 cells: 24 * 20 + 2 * 3 = 486 pixels a side at 100 %.
    QTest::newRow("100") << 100 << QSize(486, 486);
    QTest::newRow("200") << 200 << QSize(972, 972);
    QTest::newRow("150") << 150 << QSize(729, 729);
    QTest::newRow("10") << 10 << QSize(49, 49);
    QTest::newRow("below the range") << 1 << QSize(49, 49);
    QTest::newRow("above the range") << 1000 << QSize(1944, 1944);
}

void TestZoom::canvassize()
{
    QFETCH(int, zoom);
    QFETCH(QSize, size);
    QSignalSpy changes(_frame, &MapFrame::zoomchanged);
    _frame->setzoom(zoom);
    QCOMPARE(_frame->size(), size);
    // Reported when it changes, once.
    const int held = std::clamp(zoom, 10, 400);
    QCOMPARE(changes.count(), held == 100 ? 0 : 1);
    if (held != 100)
        QCOMPARE(changes.at(0).at(0).toInt(), held);
}

// The longest side a map may have still fits a widget at the largest zoom,
// so every cell can be scrolled to.
void TestZoom::longestsidefits()
{
    settestfloor(std::make_unique<MapEngine>(MapEngine::MAX_SIDE, 1, 1, -1, 0, 0));
    _frame->setzoom(400);
    QCOMPARE(_frame->width(), (24 * MapEngine::MAX_SIDE + 6) * 4);
    QVERIFY(_frame->width() <= QWIDGETSIZE_MAX);
    // As the keyboard cursor does when it moves there.
    _panel->cursor_moved(MapEngine::MAX_SIDE - 1, 0);
    const QRect last = _frame->canvasrect(MapEngine::MAX_SIDE - 1, 0);
    const QRect shown(-_frame->pos(), _panel->scrollarea()->viewport()->size());
    QVERIFY(shown.contains(last));
}

// A box drawn at 200 % lands on the cells it was drawn over.
void TestZoom::dragat200()
{
    _frame->setzoom(200);
    drag(_frame, at(middle(1, 1).x(), middle(1, 1).y()), {at(middle(3, 3).x(), middle(3, 3).y())});
    QCOMPARE(_snapshots->count(), 1);
    QCOMPARE(code(1, 1, 'h'), 1);
    QCOMPARE(code(1, 4, 'h'), 1);
    QCOMPARE(code(1, 1, 'v'), 1);
    QCOMPARE(code(4, 3, 'v'), 1);
    QCOMPARE(code(0, 1, 'h'), 0);
    QCOMPARE(code(4, 4, 'h'), 0);
}

void TestZoom::dragdistance_data()
{
    QTest::addColumn<int>("zoom");
    // Pixels moved on the screen; 0 the drag distance, -1 a pixel less, -4
    // four drag distances.
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("drag");

    // A hand's jitter of a few pixels is many map pixels at a low zoom.
    QTest::newRow("25 %, three pixels") << 25 << 3 << false;
    QTest::newRow("25 %, just short") << 25 << -1 << false;
    QTest::newRow("25 %, the drag distance") << 25 << 0 << true;
    QTest::newRow("10 %, one pixel") << 10 << 1 << false;
    QTest::newRow("10 %, just short") << 10 << -1 << false;
    QTest::newRow("10 %, the drag distance") << 10 << 0 << true;
    QTest::newRow("100 %, just short") << 100 << -1 << false;
    QTest::newRow("100 %, the drag distance") << 100 << 0 << true;
    // On the map too: at 400 % the drag distance on the screen is a quarter of it on the map.
    QTest::newRow("400 %, the drag distance") << 400 << 0 << false;
    QTest::newRow("400 %, four drag distances") << 400 << -4 << true;
}

// A press becomes a drag only once the pointer has moved the platform's
// drag distance on the screen and on the map.
void TestZoom::dragdistance()
{
    QFETCH(int, zoom);
    QFETCH(int, pixels);
    QFETCH(bool, drag);
    const int distance = QApplication::startDragDistance();
    QVERIFY(distance > 3);
    int moved = pixels;
    if (pixels == 0)
        moved = distance;
    else if (pixels == -1)
        moved = distance - 1;
    else if (pixels < 0)
        moved = -pixels * distance;
    _frame->setzoom(zoom);
    QSignalSpy drags(_frame, &MapFrame::mouse_drag_released);
    QSignalSpy clicks(_frame, &MapFrame::mouse_released);
    ModalGuard guard;
    const QPoint from = at(middle(3, 3).x(), middle(3, 3).y());
    press(_frame, from, Qt::LeftButton);
    // Diagonally first, then along the row: the same distance both times.
    move(_frame, from + QPoint(moved / 2, moved - moved / 2), Qt::LeftButton);
    move(_frame, from + QPoint(moved, 0), Qt::LeftButton);
    release(_frame, from + QPoint(moved, 0), Qt::LeftButton);
    // An edge click opens a wall menu, which is no modal dialog.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    QCOMPARE(drags.count(), drag ? 1 : 0);
    QCOMPARE(clicks.count(), drag ? 0 : 1);
}

// A click in the right band of cell (4, 5) opens the menu of the left edge
// of cell (5, 5) at 200 % as at 100 %.
void TestZoom::edgeclickat200()
{
    _frame->setzoom(200);
    // Map pixel 3 + 24 * 4 + 23: the last column of the cell, in its right band.
    const QPoint band = at(3 + 24 * 4 + 23, middle(4, 5).y());
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier, band + QPoint(1, 0));
    QTRY_VERIFY(_panel->v_wall_menu->isVisible());
    _panel->v_wall_menu->actions().at(2)->trigger();
    _panel->v_wall_menu->hide();
    QCOMPARE(code(5, 5, 'v'), 2);
    QCOMPARE(code(4, 5, 'v'), 0);
}

// Ctrl + wheel zooms by one step a notch and keeps the cell under the
// pointer where it was.
void TestZoom::wheelkeepscell()
{
    MapScrollArea *area = _panel->scrollarea();
    QWidget *port = area->viewport();
    _frame->setzoom(200);
    area->horizontalScrollBar()->setValue(300);
    area->verticalScrollBar()->setValue(200);
    const QPoint pointer(150, 120);
    const QPoint before = _frame->cellat(pointer - _frame->pos());

    QWheelEvent in(QPointF(pointer), QPointF(port->mapToGlobal(pointer)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(port, &in);
    QCOMPARE(_frame->zoom(), 300);
    QCOMPARE(_frame->cellat(pointer - _frame->pos()), before);

    QWheelEvent out(QPointF(pointer), QPointF(port->mapToGlobal(pointer)), QPoint(),
                    QPoint(0, -240), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(port, &out);
    QCOMPARE(_frame->zoom(), 150);
    QCOMPARE(_frame->cellat(pointer - _frame->pos()), before);

    // Without Ctrl the wheel scrolls and the zoom stays.
    QWheelEvent scroll(QPointF(pointer), QPointF(port->mapToGlobal(pointer)), QPoint(),
                       QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    const int top = area->verticalScrollBar()->value();
    QApplication::sendEvent(port, &scroll);
    QCOMPARE(_frame->zoom(), 150);
    QVERIFY(area->verticalScrollBar()->value() > top);
}

void TestZoom::fitzoom()
{
    MapScrollArea *area = _panel->scrollarea();
    const int fit = area->fitzoom();
    area->zoomto(fit);
    QVERIFY(_frame->width() <= area->viewport()->width());
    QVERIFY(_frame->height() <= area->viewport()->height());
    // The scroll bars go once the scroll area has laid itself out again.
    QTRY_VERIFY(!area->horizontalScrollBar()->isVisible());
    QTRY_VERIFY(!area->verticalScrollBar()->isVisible());

    // A map far too large for the view fits at the smallest zoom only.
    settestfloor(std::make_unique<MapEngine>(2000, 10, 1, -1, 0, 9));
    QCOMPARE(area->fitzoom(), MapFrame::minimumzoom);
}

// A drag that reaches past the edge of the view scrolls it, so the end of
// the drag can lie beyond what was visible when it began.
void TestZoom::autoscroll()
{
    _frame->setzoom(400);
    MapScrollArea *area = _panel->scrollarea();
    QScrollBar *bar = area->horizontalScrollBar();
    QCOMPARE(bar->value(), 0);
    const int right = area->viewport()->width();
    const QPoint start = at(middle(1, 1).x(), middle(1, 1).y());
    press(_frame, start, Qt::LeftButton);
    QPoint pos = start;
    for (int i = 0; i < 6; ++i) {
        // Just past the right edge of the view, wherever the canvas now is.
        pos = QPoint(right + 10 - _frame->pos().x(), start.y());
        move(_frame, pos, Qt::LeftButton);
    }
    release(_frame, pos, Qt::LeftButton);
    QVERIFY(bar->value() > 0);
    const int lastcell = _frame->cellat(pos).x();
    QVERIFY(lastcell * 24 * 4 > right);
    QCOMPARE(code(lastcell + 1, 1, 'v'), 1);
}

// Held still past the edge of the view, the pointer keeps the view
// scrolling and the drag reaching further; the release stops both.
void TestZoom::autoscrollwhilestill()
{
    _frame->setzoom(400);
    MapScrollArea *area = _panel->scrollarea();
    QScrollBar *bar = area->horizontalScrollBar();
    const int right = area->viewport()->width();
    const QPoint start = at(middle(1, 1).x(), middle(1, 1).y());
    press(_frame, start, Qt::LeftButton);
    // Where the pointer stays, in viewport coordinates.
    const QPoint still(right + 10, start.y() + _frame->pos().y());
    move(_frame, still - _frame->pos(), Qt::LeftButton);
    QVERIFY(area->autoscrolling());
    // Four cells (96 pixels each at 400 %) past what one move scrolled to.
    const int cell = 24 * 4;
    QTRY_VERIFY(bar->value() > right + 4 * cell);
    release(_frame, still - _frame->pos(), Qt::LeftButton);
    QTRY_VERIFY(!area->autoscrolling());
    const int scrolled = bar->value();
    QTest::qWait(100);
    QCOMPARE(bar->value(), scrolled);
    // One box from column 1 to the column last under the pointer.
    int last = 1;
    while (last < 19 && code(last + 1, 1, 'v') == 0)
        ++last;
    QVERIFY(last * cell > right + 4 * cell);
    QCOMPARE(code(last + 1, 1, 'v'), 1);
    QCOMPARE(code(last, 1, 'h'), 1);
    QCOMPARE(code(last, 2, 'h'), 1);
    QCOMPARE(_snapshots->count(), 1);
}

// The keyboard cursor at 300 %: drawn inside its cell as the canvas shows
// it, and kept in view as it walks past the visible part.
void TestZoom::cursoratzoom()
{
    _panel->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_panel.get()));
    _frame->setFocus();
    QTRY_VERIFY(_frame->hasFocus());
    _frame->setzoom(300);
    for (int i = 0; i < 15; ++i)
        QTest::keyClick(_frame, Qt::Key_Right);
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(_frame, Qt::Key_Down);
    QCOMPARE(_frame->cursor().x(), 15);
    QCOMPARE(_frame->cursor().y(), 9);
    const QRect cell = _frame->canvasrect(15, 9);
    QVERIFY(_frame->cursorrect().contains(cell));
    const QRect shown(-_frame->pos(), _panel->scrollarea()->viewport()->size());
    QVERIFY(shown.contains(cell));
    // Its rings follow the zoom: the dark one covers the cell's left grid
    // line, three canvas pixels wide, the light one the three inside it.
    const QImage image = render(*_frame);
    const int y = cell.center().y();
    for (int x = cell.left(); x < cell.left() + 3; ++x)
        QCOMPARE(image.pixelColor(x, y), QColor(Qt::black));
    for (int x = cell.left() + 3; x < cell.left() + 6; ++x)
        QCOMPARE(image.pixelColor(x, y), QColor(Qt::white));
    _panel->setFocus();
    const QImage unfocused = render(*_frame);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != unfocused.pixel(x, y))
                QVERIFY(_frame->cursorrect().contains(x, y));
}

// The edge band or cell centre under the pointer is highlighted while no
// button is held: the same classification as a click.
void TestZoom::highlight()
{
    for (const int zoom : {100, 300}) {
        _frame->setzoom(zoom);
        QVERIFY(!_frame->highlight());
        move(_frame, at(3 + 24 * 4 + 23, middle(4, 5).y()) + QPoint(1, 0));
        QVERIFY(_frame->highlight());
        QCOMPARE(_frame->highlight()->direction, QStringLiteral("v"));
        QCOMPARE(_frame->highlight()->cell, QPoint(5, 5));
        move(_frame, at(middle(2, 3).x(), middle(2, 3).y()));
        QCOMPARE(_frame->highlight()->direction, QStringLiteral("c"));
        QCOMPARE(_frame->highlight()->cell, QPoint(2, 3));
        move(_frame, at(middle(2, 3).x(), 3 + 24 * 3 + 1));
        QCOMPARE(_frame->highlight()->direction, QStringLiteral("h"));
        QCOMPARE(_frame->highlight()->cell, QPoint(2, 3));
        // None while a button is held, none once the pointer has left.
        // An erasing drag within the cell: no dialog to close.
        press(_frame, at(middle(2, 3).x(), middle(2, 3).y()), Qt::RightButton);
        move(_frame, at(middle(2, 3).x(), middle(2, 3).y()) + QPoint(8, 8) * zoom / 100,
             Qt::RightButton);
        QVERIFY(!_frame->highlight());
        release(_frame, at(middle(2, 3).x(), middle(2, 3).y()) + QPoint(8, 8) * zoom / 100,
                Qt::RightButton);
        move(_frame, at(middle(2, 3).x(), middle(2, 3).y()));
        QVERIFY(_frame->highlight());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(_frame, &leave);
        QVERIFY(!_frame->highlight());
    }
}

// The highlight tints its band and nothing else; moving off it restores
// the plain canvas there.
void TestZoom::highlightpixels()
{
    const QImage plain = render(*_frame);
    move(_frame, at(middle(2, 3).x(), middle(2, 3).y()));
    const QImage centre = render(*_frame);
    const QRect cell = _frame->cellrect(2, 3);
    // The middle of the cell is tinted; the walls' pixels and other cells are not.
    QVERIFY(centre.pixel(middle(2, 3)) != plain.pixel(middle(2, 3)));
    QCOMPARE(qBlue(centre.pixel(middle(2, 3))) > qRed(centre.pixel(middle(2, 3))), true);
    QCOMPARE(centre.pixel(cell.topLeft()), plain.pixel(cell.topLeft()));
    QCOMPARE(centre.pixel(middle(5, 5)), plain.pixel(middle(5, 5)));
    QCOMPARE(centre.copy(0, 0, 486, cell.top() - 1), plain.copy(0, 0, 486, cell.top() - 1));

    // The band of the left edge of cell (2, 3): the grid line itself is tinted.
    move(_frame, QPoint(3 + 24 * 2 + 1, middle(2, 3).y()));
    const QImage band = render(*_frame);
    QVERIFY(band.pixel(3 + 24 * 2, middle(2, 3).y()) != plain.pixel(3 + 24 * 2, middle(2, 3).y()));
    QCOMPARE(band.pixel(middle(2, 3)), plain.pixel(middle(2, 3)));
}

// What a pointer move asks to repaint: the highlight it leaves and the one
// it shows, and nothing while it stays on the same edge or centre.
void TestZoom::highlightdamage()
{
    // A canvas of its own: the panel repaints at once what its canvas asks for.
    MapFrame lone(_panel.get());
    lone.setfloor(testfloor());
    lone.show();
    qApp->installEventFilter(&lone);
    move(&lone, QPoint(3 + 24 * 2 + 1, middle(2, 3).y()));
    lone.repaint();
    QVERIFY(lone.dragdamage().isEmpty());
    move(&lone, middle(7, 7));
    const QRegion damage = lone.dragdamage();
    QVERIFY(damage.contains(QPoint(3 + 24 * 2, middle(2, 3).y())));
    QVERIFY(damage.contains(middle(7, 7)));
    QVERIFY(!damage.contains(middle(5, 5)));
    lone.repaint(damage);
    QVERIFY(lone.dragdamage().isEmpty());
    move(&lone, middle(7, 7) + QPoint(1, 0));
    QVERIFY(lone.dragdamage().isEmpty());
    qApp->removeEventFilter(&lone);
}

// The rulers sit along the top and the left of the view, in the window's
// colours, label every cell at 100 % and fewer below, and follow a change
// of origin.
void TestZoom::rulers()
{
    MapScrollArea *area = _panel->scrollarea();
    Ruler *top = area->topruler();
    Ruler *left = area->leftruler();
    const QRect port = area->viewport()->geometry();
    QCOMPARE(top->geometry().bottom() + 1, port.top());
    QCOMPARE(top->geometry().left(), port.left());
    QCOMPARE(left->geometry().right() + 1, port.left());
    QCOMPARE(top->backgroundRole(), QPalette::Window);
    const QImage shot = top->grab().toImage();
    QCOMPARE(shot.pixelColor(1, 1), top->palette().color(QPalette::Window));

    QCOMPARE(top->labelstep(), 1);
    _frame->setzoom(50);
    QVERIFY(top->labelstep() == 5 || top->labelstep() == 10);
    _frame->setzoom(10);
    QVERIFY(top->labelstep() >= 10);

    // A re-based map with five-digit coordinates widens the left ruler.
    const int narrow = left->width();
    map().setoffset(0, 99999);
    testfloor()->record();
    QVERIFY(left->width() > narrow);
}

QTEST_MAIN(TestZoom)
#include "tst_zoom.moc"
