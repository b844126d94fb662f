#include "mapframe.h"

#include "mapengine.h"
#include "mapimages.h"
#include "testfloor.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QScreen>
#include <QtTest>

#include <memory>

// A pointer move repaints only where the drag rectangle or the highlight
// was and where it goes: what the window shows must still be, pixel for
// pixel, the canvas painted whole with the rectangle where it now is, or
// with none once the gesture is over.
class TestDragRepaint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void followspointer_data();
    void followspointer();
    void erasedafterrelease();
    void idlemovepaintsnothing();

private:
    void send(QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons,
              Qt::MouseButton button = Qt::NoButton);
    // What the window shows, from its backing store.
    QImage shown();
    // The canvas painted whole, as it should look now.
    QImage expected();
    void check(const char *what);

    std::unique_ptr<MapFrame> _frame;
    int _paints = 0;
};

namespace {

// Counts the canvas's paint events.
class PaintCounter : public QObject
{
public:
    // Owned by the widget it watches.
    PaintCounter(int *count, QObject *parent) : QObject(parent), _count(count) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++*_count;
        return false;
    }

private:
    int *_count;
};

} // namespace

void TestDragRepaint::initTestCase()
{
    setmapimages(std::make_unique<MapImages>(false, MapImages::builtindirectory()));
    auto map = std::make_unique<MapEngine>(12, 9, 1, -1, 0, 8);
    QRandomGenerator rng(3);
    for (int y = 0; y <= 9; ++y)
        for (int x = 0; x <= 12; ++x) {
            map->setdata(x, y, QLatin1Char('h'), rng.bounded(3) ? 0 : rng.bounded(10));
            map->setdata(x, y, QLatin1Char('v'), rng.bounded(3) ? 0 : rng.bounded(10));
        }
    map->setmark(2, 2, QStringLiteral("宝"));
    map->setbackcolor(3, 3, QStringLiteral("#ffcc00"));
    settestfloor(std::move(map));
    _frame = std::make_unique<MapFrame>();
    bindtestfloor(_frame.get());
    _frame->installEventFilter(new PaintCounter(&_paints, _frame.get()));
    // The panel's handler: repaint what the rectangle needs.
    connect(_frame.get(), &MapFrame::mouse_moved, this,
            [this] { _frame->repaint(_frame->dragdamage()); });
    _frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(_frame.get()));
}

void TestDragRepaint::send(QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons,
                           Qt::MouseButton button)
{
    QMouseEvent event(type, pos, _frame->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    _frame->eventFilter(_frame.get(), &event);
}

QImage TestDragRepaint::shown()
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(_frame->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage TestDragRepaint::expected()
{
    return _frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void TestDragRepaint::check(const char *what)
{
    const QImage a = shown();
    const QImage b = expected();
    QCOMPARE(a.size(), b.size());
    if (a != b) {
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                QVERIFY2(a.pixel(x, y) == b.pixel(x, y),
                         qPrintable(QStringLiteral("%1: pixel %2,%3").arg(what).arg(x).arg(y)));
    }
}

void TestDragRepaint::followspointer_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("left") << int(Qt::LeftButton);
    QTest::newRow("right") << int(Qt::RightButton);
}

void TestDragRepaint::followspointer()
{
    QFETCH(int, button);
    const auto held = Qt::MouseButton(button);
    const QRect canvas = _frame->rect();
    QRandomGenerator rng{quint32(button)};
    send(QEvent::MouseButtonPress, canvas.center(), held, held);
    // Outward, inward, across the press point and along one row or column.
    for (int i = 0; i < 40; ++i) {
        QPoint pos(rng.bounded(canvas.width()), rng.bounded(canvas.height()));
        if (i % 5 == 0)
            pos.setY(canvas.center().y());
        send(QEvent::MouseMove, pos, held);
        check("during the drag");
        if (QTest::currentTestFailed())
            return;
    }
    send(QEvent::MouseButtonRelease, canvas.center(), Qt::NoButton, held);
    // Nothing is connected to the release reports here: the next move clears.
    send(QEvent::MouseMove, QPoint(3, 3), Qt::NoButton);
    check("after the drag");
}

// A click, moving less than the drag distance, shows a small rectangle; the
// move after the release takes it away.
void TestDragRepaint::erasedafterrelease()
{
    const QPoint at = _frame->rect().center();
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, at + QPoint(1, 1), Qt::LeftButton);
    check("small rectangle");
    send(QEvent::MouseButtonRelease, at + QPoint(1, 1), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, at + QPoint(20, 20), Qt::NoButton);
    check("after the click");
}

// Without a button held only the highlight of what a click would hit
// follows the pointer: moves within one cell centre paint nothing, and
// moves across edges and cells leave the canvas as painted whole.
void TestDragRepaint::idlemovepaintsnothing()
{
    const QPoint centre = _frame->cellrect(4, 4).center();
    send(QEvent::MouseMove, centre, Qt::NoButton);
    const int before = _paints;
    for (int i = 0; i < 10; ++i)
        send(QEvent::MouseMove, centre + QPoint(i % 5 - 2, i / 5 - 1), Qt::NoButton);
    QCOMPARE(_paints, before);
    check("moves within one centre");
    for (int i = 0; i < 10; ++i)
        send(QEvent::MouseMove, QPoint(5 + i * 7, 5 + i * 3), Qt::NoButton);
    QVERIFY(_paints > before);
    check("idle moves");
}

QTEST_MAIN(TestDragRepaint)
#include "tst_dragrepaint.moc"
