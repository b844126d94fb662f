/*
 * Checks how the editing panel turns mouse, menu and dialog input into changes of a 20 by 20 map.
 * A test sends input to the frame or calls the panel's handlers directly, then reads the map back
 * and counts the signals of the undo history, so both the edit and its recording are checked.
 * Before each test a new map is set up whose shown row counts upward, so that cell (2, 3) is shown
 * as (2, 16). Dialogs block the click that opens them, so their script has to be registered before
 * that click.
 */
#include "mainframe.h"

#include "colorbox.h"
#include "detaildialog.h"
#include "karvelocolordialog.h"
#include "mapengine.h"
#include "mapframe.h"
#include "mapimages.h"
#include "modaldriver.h"
#include "panelfixture.h"
#include "setoriginedialog.h"
#include "settings.h"
#include "testfloor.h"
#include "undomanager.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using namespace modaldriver;

namespace {

// The map is looked up again on each call and not kept, so a test that swaps the floor halfway, as
// originsignzero() does, reads the new one.
MapEngine &map()
{
    return *testmap();
}

// Reads the wall code of one edge: 'h' is the top edge of cell (x, y) and 'v' its left edge. The
// bottom edge of a cell is therefore h(x, y + 1) and its right edge v(x + 1, y), which is how the
// checks below address them.
int code(int x, int y, char direction)
{
    return map().getdata(x, y, QLatin1Char(direction));
}

// The box must have the button asked for, since QDialogButtonBox::button() gives null for a
// standard button it does not hold.
void clickbutton(QDialogButtonBox *box, QDialogButtonBox::StandardButton which)
{
    QTest::mouseClick(box->button(which), Qt::LeftButton);
}

} // namespace

// QtTest calls the private slots as tests, in the order declared. A slot ending in _data is not a
// test itself; it fills the table for the test of the same name, which then runs once per row.
class TestMainFrameEditing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Called by QtTest before every test and every row of a table, with cleanup() after it, so no
    // row sees the edits of the row before.
    void init();
    void cleanup();

    void detaillabel();
    void wallsdrag_data();
    void detaillabelshowsonlywhatfits();
    void wallsdrag();
    void backgrounddrag();
    void unchangeddragrecords();
    void dragoutside_data();
    void dragoutside();
    void dragbeyondcanvas();
    void wallmenu();
    void wallmenuclosed();
    void wallmenuchecked();
    void wallmenuicons();
    void wallmenutexts();
    void wallmenuedges_data();
    void wallmenuedges();
    void wallchoiceoutside();
    void detaildialog_data();
    void detaildialog();
    void detaildialogkeepsuntouched_data();
    void detaildialogkeepsuntouched();
    void detaildialogkeys();
    void centreoutside();
    void colourdialog_data();
    void colourdialog();
    void origin_data();
    void origin();
    void origindrag();
    void originsignzero();

private:
    QPoint middle(int cx, int cy) const;
    QPoint pixel(int cx, int cy, int rx, int ry) const;

    // Has to stay ahead of the three references below: members are initialised in the order of
    // declaration, and these bind to parts of this one.
    PanelFixture _fixture;
    // These are references to the fixture's own pointers, not copies of them. When setup() puts a
    // new panel, frame or spy in place for the next test, the short names reach the new object
    // without being set again.
    std::unique_ptr<MainFrame> &_panel = _fixture.panel;
    MapFrame *&_frame = _fixture.frame;
    std::unique_ptr<QSignalSpy> &_snapshots = _fixture.snapshots;
};

void TestMainFrameEditing::initTestCase()
{
    PanelFixture::prepare();
}

void TestMainFrameEditing::init()
{
    // Width and height 20, then the signs 1 and -1, then the offsets 0 and 19. A shown coordinate
    // is sign * cell + offset, so cell (0, 0) shows as (0, 19), (2, 3) as (2, 16) and (3, 4) as
    // (3, 15). Many expected texts below depend on these numbers.
    QVERIFY(_fixture.setup(MapEngine(20, 20, 1, -1, 0, 19)));
}

void TestMainFrameEditing::cleanup()
{
    _fixture.teardown();
}

// Gives a frame position from a cell and an offset in pixels inside it. The offset picks what a
// click hits: x 0 is the left band, pitchx() - 1 the right band, y 0 the top band.
QPoint TestMainFrameEditing::pixel(int cx, int cy, int rx, int ry) const
{
    return _frame->cellrect(cx, cy).topLeft() + QPoint(rx, ry);
}

// Half the pitch in both directions lands away from the edge bands, so a click here means the cell
// itself and not one of its walls.
QPoint TestMainFrameEditing::middle(int cx, int cy) const
{
    return pixel(cx, cy, _frame->pitchx() / 2, _frame->pitchy() / 2);
}

void TestMainFrameEditing::detaillabel()
{
    QVERIFY(_panel->detail->text().isEmpty());
    move(_frame, middle(0, 0));
    // The line break follows the coordinates even when the cell has no detail, so the expected
    // text ends with it.
    QCOMPARE(_panel->detail->text(), QStringLiteral("(0, 19)\n"));

    // The %1 is there on purpose: the detail has to come through literally, not be taken as a
    // place marker when the label's text is put together.
    map().setdetail(2, 3, QStringLiteral("first\nsecond %1"));
    move(_frame, middle(2, 3));
    QCOMPARE(_panel->detail->text(), QStringLiteral("(2, 16)\nfirst\nsecond %1"));

    // The frame's corner lies in the margin, which counts as column -1 and row -1. The label still
    // shows it by the same formula: -1 + 0 = -1 and 1 + 19 = 20.
    move(_frame, QPoint(0, 0));
    QCOMPARE(_panel->detail->text(), QStringLiteral("(-1, 20)\n"));
    // Hovering only reads the map, so nothing may have reached the undo history.
    QCOMPARE(_snapshots->count(), 0);
}

// Long details: a line of 300 Japanese characters and one of 10 MB, under
// and over many short lines. The label shows only the lines that fit, each
// elided to its width, and the panel keeps its width and its minimum width.
void TestMainFrameEditing::detaillabelshowsonlywhatfits()
{
    const QString wide = QString(300, QChar(0x58c1));
    QString detail = wide + QLatin1Char('\n');
    for (int i = 0; i < 50; ++i)
        detail += QStringLiteral("line %1\n").arg(i);
    const QString huge(10 * 1024 * 1024, QLatin1Char('x'));
    map().setdetail(1, 1, detail);
    map().setdetail(2, 2, huge + QLatin1Char('\n') + wide);
    map().setdetail(3, 3, wide + QLatin1Char('\n') + huge);
    // Both widths are taken before the first long detail is shown. They are the baseline that the
    // loop compares with after each cell.
    const int width = _panel->width();
    const int minimum = _panel->minimumSizeHint().width();
    const QFontMetrics metrics(_panel->detail->font());
    const int room = _panel->detail->contentsRect().width();

    for (const QPoint &cell : {QPoint(1, 1), QPoint(2, 2), QPoint(3, 3)}) {
        move(_frame, middle(cell.x(), cell.y()));
        // Lets a pending layout run first. Without it a label that asks for more room might not
        // have changed the panel's width yet when it is compared.
        QApplication::processEvents();
        const QStringList lines = _panel->detail->text().split(QLatin1Char('\n'));
        QVERIFY(lines.size() >= 2);
        QVERIFY(lines.at(0).startsWith(QLatin1Char('(')));
        // No more lines than the label's height holds, none wider than it.
        QVERIFY2(lines.size() * metrics.lineSpacing() <= _panel->detail->height(),
                 qPrintable(QString::number(lines.size())));
        for (const QString &line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= room, qPrintable(line.left(20)));
        QVERIFY(lines.at(1).endsWith(QChar(0x2026)));
        QCOMPARE(_panel->minimumSizeHint().width(), minimum);
        QCOMPARE(_panel->width(), width);
    }
    // What fits is shown as it is.
    move(_frame, middle(1, 1));
    // Cell (1, 1) has the wide line first and the short ones after it, so index 2 is the first
    // short line. value() gives an empty string when there is no such line, which fails the
    // comparison instead of reading past the list.
    QCOMPARE(_panel->detail->text().split(QLatin1Char('\n')).value(2), QStringLiteral("line 0"));
}

void TestMainFrameEditing::wallsdrag_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("startcap"); // v(1, 1): the outer edge of the start cell
    QTest::addColumn<int>("starttop"); // h(1, 1)

    // The two modes differ at the cell where the drag starts. A box has walls right round it, so
    // the start cell gets its left and top edges; the footprint leaves these two open.
    QTest::newRow("box") << QStringLiteral("boxdrawbutton") << 1 << 1;
    QTest::newRow("footprint") << QStringLiteral("growdrawbutton") << 0 << 0;
}

void TestMainFrameEditing::wallsdrag()
{
    QFETCH(QString, mode);
    QFETCH(int, startcap);
    QFETCH(int, starttop);

    // The table holds the object name of the radio button, so the names in the rows must match
    // those set in the panel.
    _panel->findChild<QRadioButton *>(mode)->setChecked(true);
    drag(_frame, middle(1, 1), {middle(3, 1)});
    QCOMPARE(code(1, 1, 'v'), startcap);
    QCOMPARE(code(1, 1, 'h'), starttop);
    // From here on both modes agree: the cells after the start get their top and bottom walls, and
    // v(4, 1), the right edge of cell (3, 1), closes the end.
    QCOMPARE(code(2, 1, 'h'), 1);
    QCOMPARE(code(3, 2, 'h'), 1);
    QCOMPARE(code(4, 1, 'v'), 1);
    // The whole drag is one step in the history, however many edges it set, so a single undo gives
    // back the text of the untouched map.
    QCOMPARE(_snapshots->count(), 1);
    QVERIFY(testhistory()->canundo());
    QCOMPARE(testhistory()->undo(), MapEngine(20, 20, 1, -1, 0, 19).savestring());
}

void TestMainFrameEditing::backgrounddrag()
{
    _panel->backcolorbutton->setChecked(true);
    // Sets the swatch directly. The drag takes its colour from there, so no colour dialog is
    // needed.
    _panel->backcolorbox->color = QColor(0x12, 0x34, 0x56);
    drag(_frame, middle(1, 1), {middle(2, 2)});
    for (int x = 1; x <= 2; ++x)
        for (int y = 1; y <= 2; ++y)
            QCOMPARE(map().getbackcolor(x, y), QStringLiteral("#123456"));
    // Cell (3, 2) is just right of the dragged area, and an empty string means that it has no
    // background. The wall check after it shows that this mode colours without drawing a box.
    QCOMPARE(map().getbackcolor(3, 2), QString());
    QCOMPARE(code(1, 1, 'h'), 0);

    // Erasing clears, whatever the swatch holds.
    drag(_frame, middle(2, 2), {middle(2, 1)}, Qt::RightButton);
    QCOMPARE(map().getbackcolor(2, 1), QString());
    QCOMPARE(map().getbackcolor(2, 2), QString());
    QCOMPARE(map().getbackcolor(1, 2), QStringLiteral("#123456"));
    QCOMPARE(_snapshots->count(), 2);
}

// Erasing where there is nothing leaves the map's text as it was, yet the drag counts as an edit
// and goes into the history. A drag wholly outside the map differs: dragoutside() expects no
// record for that.
void TestMainFrameEditing::unchangeddragrecords()
{
    const QString before = map().savestring();
    drag(_frame, middle(1, 1), {middle(4, 4)}, Qt::RightButton);
    QCOMPARE(map().savestring(), before);
    QCOMPARE(_snapshots->count(), 1);
    QVERIFY(testhistory()->canundo());
    QVERIFY(!testhistory()->commited());
}

void TestMainFrameEditing::dragoutside_data()
{
    QTest::addColumn<QString>("mode");
    // QRect built from two points includes both corners, and right() and bottom() return the
    // second point unchanged. The rectangles can therefore carry cell numbers with no correction
    // by one.
    QTest::addColumn<QRect>("drag");  // corners (left, top) and (right, bottom) as reported
    QTest::addColumn<QRect>("cells"); // the cells changed; null for none

    const QString box = QStringLiteral("boxdrawbutton");
    const QString back = QStringLiteral("backcolorbutton");
    QTest::newRow("left of the map") << back << QRect(QPoint(-3, 2), QPoint(-1, 5)) << QRect();
    QTest::newRow("above the map") << box << QRect(QPoint(2, -4), QPoint(5, -1)) << QRect();
    QTest::newRow("right of the map") << box << QRect(QPoint(20, 2), QPoint(22, 5)) << QRect();
    QTest::newRow("below the map") << back << QRect(QPoint(2, 20), QPoint(5, 20)) << QRect();
    // Rows 18 to 25 are cut to 18 and 19, and columns -2 to 1 to 0 and 1, which leaves four cells.
    QTest::newRow("partly out, background")
        << back << QRect(QPoint(-2, 18), QPoint(1, 25)) << QRect(QPoint(0, 18), QPoint(1, 19));
    QTest::newRow("partly out, box")
        << box << QRect(QPoint(-5, -5), QPoint(1, 1)) << QRect(QPoint(0, 0), QPoint(1, 1));
    // Both ends are one cell outside, so the box is cut to the full row 3. Its right wall is then
    // v(20, 3), the outer border of the map.
    QTest::newRow("across the map, box")
        << box << QRect(QPoint(-1, 3), QPoint(20, 3)) << QRect(QPoint(0, 3), QPoint(19, 3));
}

void TestMainFrameEditing::dragoutside()
{
    QFETCH(QString, mode);
    QFETCH(QRect, drag);
    QFETCH(QRect, cells);

    _panel->findChild<QRadioButton *>(mode)->setChecked(true);
    const QString before = map().savestring();
    // Reported from the far corner back to the near one, as a drag up and left.
    _panel->mouse_drag_released(drag.right(), drag.bottom(), drag.left(), drag.top(), 0);
    // A null rectangle stands for a drag that misses the map. It may leave neither a note nor an
    // entry in the history.
    if (cells.isNull()) {
        QCOMPARE(map().savestring(), before);
        QCOMPARE(map().notes().size(), 0);
        QCOMPARE(_snapshots->count(), 0);
        return;
    }
    QCOMPARE(_snapshots->count(), 1);
    if (mode == QLatin1String("backcolorbutton")) {
        // One note per coloured cell. The count also catches notes stored for cells outside the
        // map, which reading the inner cells alone would miss.
        QCOMPARE(map().notes().size(), cells.width() * cells.height());
        for (int x = cells.left(); x <= cells.right(); ++x)
            for (int y = cells.top(); y <= cells.bottom(); ++y)
                QCOMPARE(map().getbackcolor(x, y), QStringLiteral("#ffffff"));
    } else {
        QCOMPARE(code(cells.left(), cells.top(), 'h'), 1);
        QCOMPARE(code(cells.left(), cells.top(), 'v'), 1);
        QCOMPARE(code(cells.right(), cells.bottom() + 1, 'h'), 1);
        QCOMPARE(code(cells.right() + 1, cells.bottom(), 'v'), 1);
    }
}

// The canvas reports the cell beyond its edge; the panel clamps it.
void TestMainFrameEditing::dragbeyondcanvas()
{
    _panel->backcolorbutton->setChecked(true);
    // The pointer is let go 60 pixels beyond the lower right corner. After clamping, the area is
    // cells 18 to 19 in both directions, hence the four notes.
    drag(_frame, middle(18, 18), {QPoint(_frame->width() + 60, _frame->height() + 60)});
    QCOMPARE(_snapshots->count(), 1);
    QCOMPARE(map().notes().size(), 4);
    QCOMPARE(map().getbackcolor(19, 19), QStringLiteral("#ffffff"));
    QCOMPARE(map().getbackcolor(18, 18), QStringLiteral("#ffffff"));
}

void TestMainFrameEditing::wallmenu()
{
    auto *menu = _panel->findChild<QMenu *>(QStringLiteral("v_wall_menu"));
    QCOMPARE(menu, _panel->v_wall_menu);
    QCOMPARE(_panel->findChild<QMenu *>(QStringLiteral("h_wall_menu")), _panel->h_wall_menu);
    QCOMPARE(menu->actions().size(), 10);
    // An action's place in the menu is its wall code, so the ten actions stand for codes 0 to 9.
    // The tests below rely on this when they trigger at(6) to get code 6.
    for (QAction *action : menu->actions()) {
        QVERIFY(action->text().isEmpty()); // the tile set was made without texts
        QVERIFY(!action->icon().isNull());
        QCOMPARE(action->parent(), _panel.get());
    }

    // The right band of cell (4, 5) is the left edge of cell (5, 5).
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier,
                      pixel(4, 5, _frame->pitchx() - 1, _frame->pitchy() / 2));
    // Waits with the event loop running, since the menu may need some events before it counts as
    // visible.
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(!_panel->h_wall_menu->isVisible());
    // Opening the menu is not an edit yet; the count goes up when an action is chosen.
    QCOMPARE(_snapshots->count(), 0);
    menu->actions().at(6)->trigger();
    QCOMPARE(code(5, 5, 'v'), 6);
    QCOMPARE(code(4, 5, 'v'), 0);
    QCOMPARE(_snapshots->count(), 1);
    // Triggering an action from code does not close the menu as a click on it would. It has to be
    // hidden, or the next check for visibility would pass on the old menu.
    menu->hide();

    // The same code again still counts as an edit.
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier,
                      pixel(4, 5, _frame->pitchx() - 1, _frame->pitchy() / 2));
    QTRY_VERIFY(menu->isVisible());
    menu->actions().at(6)->trigger();
    QCOMPARE(code(5, 5, 'v'), 6);
    QCOMPARE(_snapshots->count(), 2);
    menu->hide();

    // The remembered cell is the one of the latest opening.
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier, pixel(7, 2, _frame->pitchx() / 2, 0));
    QTRY_VERIFY(_panel->h_wall_menu->isVisible());
    _panel->h_wall_menu->actions().at(2)->trigger();
    // The click was in the top band of cell (7, 2), so the choice goes to h(7, 2) and not to the
    // edge used before in the other menu.
    QCOMPARE(code(7, 2, 'h'), 2);
    QCOMPARE(_snapshots->count(), 3);
    _panel->h_wall_menu->hide();
}

void TestMainFrameEditing::wallmenuclosed()
{
    const QString before = map().savestring();
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier, pixel(3, 3, 0, _frame->pitchy() / 2));
    QTRY_VERIFY(_panel->v_wall_menu->isVisible());
    // Closing without a choice has to leave both the map and the history alone, although the edge
    // was already remembered when the menu opened.
    _panel->v_wall_menu->close();
    QVERIFY(!_panel->v_wall_menu->isVisible());
    QCOMPARE(map().savestring(), before);
    QCOMPARE(_snapshots->count(), 0);
}

// The menu opens with the edge's current code checked, whichever the last
// choice in that menu was.
void TestMainFrameEditing::wallmenuchecked()
{
    QMenu *menu = _panel->v_wall_menu;
    // Collects every checked index, not just the first. Comparing with a list of one therefore
    // also proves that no second action is checked.
    const auto checked = [menu] {
        QList<int> codes;
        for (int i = 0; i < menu->actions().size(); ++i)
            if (menu->actions().at(i)->isChecked())
                codes << i;
        return codes;
    };
    map().setdata(5, 5, 'v', 4);
    const QPoint rightband = pixel(4, 5, _frame->pitchx() - 1, _frame->pitchy() / 2);
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier, rightband);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(checked(), QList<int>{4});
    menu->actions().at(9)->trigger();
    menu->hide();
    QCOMPARE(code(5, 5, 'v'), 9);

    // Another edge, without a wall.
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier, pixel(2, 2, 0, _frame->pitchy() / 2));
    QTRY_VERIFY(menu->isVisible());
    // This is the case that goes wrong if the menu keeps its own state: the last choice was 9, but
    // this edge has no wall, so code 0 must be checked.
    QCOMPARE(checked(), QList<int>{0});
    menu->hide();

    // The first edge again, changed meanwhile without the menu.
    map().setdata(5, 5, 'v', 3);
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier, rightband);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(checked(), QList<int>{3});
    menu->hide();
}

namespace {

// The longest run of dark pixels down any column of an image.
int longestdarkcolumn(const QImage &image)
{
    int longest = 0;
    for (int x = 0; x < image.width(); ++x) {
        int run = 0;
        for (int y = 0; y < image.height(); ++y) {
            // A light pixel sets the run back to 0, so only unbroken stretches count: dark, dark,
            // light, dark gives 2. Run starts anew for each column, so a stretch cannot carry over
            // from one column to the next.
            run = qGray(image.pixel(x, y)) < 60 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

} // namespace

// The wall of a vertical edge is a line the whole length of its tile: the
// menu shows it at that length, not squashed into a small icon.
void TestMainFrameEditing::wallmenuicons()
{
    QMenu *menu = _panel->v_wall_menu;
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier, pixel(2, 2, 0, _frame->pitchy() / 2));
    QTRY_VERIFY(menu->isVisible());
    const int length = mapimages()->height();
    // Makes sure that the tile is tall enough for the comparison to mean something; a tile as
    // small as an ordinary icon would not show any squashing.
    QVERIFY(length >= 24);
    // Grabs only the area of the action for code 1, so dark pixels elsewhere in the menu cannot
    // lengthen the measured line.
    const QImage shown = menu->grab(menu->actionGeometry(menu->actions().at(1))).toImage();
    QCOMPARE(longestdarkcolumn(shown), length);
    menu->hide();
}

// Menus built from a tile set with texts carry them in wall code order.
void TestMainFrameEditing::wallmenutexts()
{
    // The tile set with texts has to be in place before the panel is built. The one without texts
    // is put back right after, so that later tests get what wallmenu() expects; the panel's menus
    // must keep their texts all the same.
    setmapimages(std::make_unique<MapImages>(true, MapImages::builtindirectory()));
    MainFrame panel(nullptr);
    panel.setfloor(testfloor());
    setmapimages(std::make_unique<MapImages>(false, MapImages::builtindirectory()));
    for (QMenu *menu : {panel.h_wall_menu, panel.v_wall_menu}) {
        QCOMPARE(menu->parent(), &panel);
        // In the table of texts, column 0 holds the ones for vertical edges and column 1 those for
        // horizontal edges.
        const int column = menu == panel.h_wall_menu ? 1 : 0;
        const MapImages reference(true, MapImages::builtindirectory());
        QCOMPARE(menu->actions().size(), 10);
        for (int code = 0; code <= 9; ++code) {
            QVERIFY(!menu->actions().at(code)->text().isEmpty());
            QCOMPARE(menu->actions().at(code)->text(), reference.wall_texts[code][column]);
        }
    }
    // The two menus must differ for at least one of these codes. If their texts were the same, the
    // comparison above could not tell a swapped column from the right one.
    QVERIFY(
        panel.h_wall_menu->actions().at(1)->text() != panel.v_wall_menu->actions().at(1)->text() ||
        panel.h_wall_menu->actions().at(3)->text() != panel.v_wall_menu->actions().at(3)->text());
}

void TestMainFrameEditing::wallmenuedges_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<bool>("opens");

    const QString h = QStringLiteral("h"), v = QStringLiteral("v");
    // A map of 20 by 20 cells has one more line of edges than cells across the edge's direction: h
    // runs over x 0 to 19 and y 0 to 20, v over x 0 to 20 and y 0 to 19. The first four rows sit
    // on these limits, the others one step beyond.
    QTest::newRow("top border") << 0 << 0 << h << true;
    QTest::newRow("bottom border") << 19 << 20 << h << true;
    QTest::newRow("left border") << 0 << 19 << v << true;
    QTest::newRow("right border") << 20 << 0 << v << true;
    QTest::newRow("h of the extra column") << 20 << 3 << h << false;
    QTest::newRow("v of the extra row") << 3 << 20 << v << false;
    QTest::newRow("h in the left margin") << -1 << 3 << h << false;
    QTest::newRow("v in the top margin") << 3 << -1 << v << false;
    QTest::newRow("h below the grid") << 3 << 21 << h << false;
    QTest::newRow("v right of the grid") << 21 << 3 << v << false;
}

void TestMainFrameEditing::wallmenuedges()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QString, direction);
    QFETCH(bool, opens);

    QMenu *menu = direction == QLatin1String("h") ? _panel->h_wall_menu : _panel->v_wall_menu;
    // Reports the edge straight to the panel, as some of these positions are hard to hit with a
    // click. The menu has to be open, or not, by the time the call returns.
    _panel->mouse_released(x, y, direction);
    QCOMPARE(menu->isVisible(), opens);
    if (opens) {
        menu->actions().at(1)->trigger();
        QCOMPARE(code(x, y, direction.at(0).toLatin1()), 1);
        QCOMPARE(_snapshots->count(), 1);
        menu->hide();
    }
}

void TestMainFrameEditing::wallchoiceoutside()
{
    const QString before = map().savestring();
    // Sends a choice without opening a menu, so the range has to be checked when the choice is
    // applied too, not only when the menu opens.
    emit _panel->create_wall_menu_triggered_signal(20, 3, QStringLiteral("h"), 1);
    emit _panel->create_wall_menu_triggered_signal(-1, 3, QStringLiteral("v"), 1);
    QCOMPARE(map().savestring(), before);
    QCOMPARE(_snapshots->count(), 0);
    // The same numbers as the first choice but for a vertical edge: x = 20 is outside for h and
    // the right border for v, so this one is stored.
    emit _panel->create_wall_menu_triggered_signal(20, 3, QStringLiteral("v"), 7);
    QCOMPARE(code(20, 3, 'v'), 7);
    QCOMPARE(_snapshots->count(), 1);
}

void TestMainFrameEditing::detaildialog_data()
{
    QTest::addColumn<QString>("oldmark");
    QTest::addColumn<QString>("olddetail");
    QTest::addColumn<QString>("shownmark");
    QTest::addColumn<QString>("typedmark");   // null: left as shown
    QTest::addColumn<QString>("typeddetail"); // null: left as shown
    QTest::addColumn<QColor>("color");        // invalid: left as shown
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("forecolor");
    QTest::addColumn<bool>("recorded");

    // A null string, as opposed to QString(""), which is empty but not null. The test uses
    // isNull() to skip a step, so null means "leave alone" here, while a row could still type an
    // empty text. In comparisons the two are equal.
    const QString none;
    QTest::newRow("OK stores all three")
        << none << none << QString("") << QStringLiteral("AB") << QStringLiteral("one\ntwo")
        << QColor(255, 0, 0) << true << QStringLiteral("AB") << QStringLiteral("one\ntwo")
        << QStringLiteral("#ff0000") << true;
    QTest::newRow("Cancel stores nothing")
        << QStringLiteral("M") << QStringLiteral("d") << QStringLiteral("M") << QStringLiteral("X")
        << QStringLiteral("changed") << QColor(255, 0, 0) << false << QStringLiteral("M")
        << QStringLiteral("d") << QStringLiteral("#000000") << false;
    QTest::newRow("OK without changes is no edit")
        << QStringLiteral("M") << QStringLiteral("d") << QStringLiteral("M") << none << none
        << QColor() << true << QStringLiteral("M") << QStringLiteral("d")
        << QStringLiteral("#000000") << false;
    QTest::newRow("typed back as it was is no edit")
        << QStringLiteral("M") << QStringLiteral("d") << QStringLiteral("M") << QStringLiteral("M")
        << QStringLiteral("d") << QColor(0, 0, 0) << true << QStringLiteral("M")
        << QStringLiteral("d") << QStringLiteral("#000000") << false;
    // Texts Qt would take for rich text: shown and kept as they are.
    const QString warp = QStringLiteral("<A> からワープ\n<B> に出る");
    const QString boss = QStringLiteral("<b>ボス</b> 注意");
    QTest::newRow("angle brackets kept")
        << none << warp << QString("") << none << none << QColor() << true << QString("") << warp
        << QStringLiteral("#000000") << false;
    QTest::newRow("tags kept after another change")
        << none << boss << QString("") << QStringLiteral("B") << none << QColor() << true
        << QStringLiteral("B") << boss << QStringLiteral("#000000") << true;
    // The field shows at most two characters, but a cut mark that the user did not touch must not
    // be written back. Otherwise a plain OK would turn "abc" into "ab".
    QTest::newRow("long mark shown cut, kept whole")
        << QStringLiteral("abc") << none << QStringLiteral("ab") << none << none << QColor() << true
        << QStringLiteral("abc") << QString("") << QStringLiteral("#000000") << false;
    QTest::newRow("long mark kept when the colour changes")
        << QStringLiteral("abc") << none << QStringLiteral("ab") << none << none
        << QColor(0, 0, 255) << true << QStringLiteral("abc") << QString("")
        << QStringLiteral("#0000ff") << true;
    QTest::newRow("long mark typed over")
        << QStringLiteral("abc") << none << QStringLiteral("ab") << QStringLiteral("xy") << none
        << QColor() << true << QStringLiteral("xy") << QString("") << QStringLiteral("#000000")
        << true;
    QTest::newRow("long mark kept after Cancel")
        << QStringLiteral("abc") << none << QStringLiteral("ab") << none << none << QColor()
        << false << QStringLiteral("abc") << QString("") << QStringLiteral("#000000") << false;
    // The emoji takes two UTF-16 units, so this mark is three units long. A cut after two would
    // leave half of the emoji; the field must stop before it and show "a". The next row asks the
    // same of a typed mark.
    QTest::newRow("no lone surrogate shown")
        << QStringLiteral("a\U0001F600") << none << QStringLiteral("a") << none << none << QColor()
        << true << QStringLiteral("a\U0001F600") << QString("") << QStringLiteral("#000000")
        << false;
    QTest::newRow("no lone surrogate stored")
        << QStringLiteral("a\U0001F600") << none << QStringLiteral("a")
        << QStringLiteral("b\U0001F600") << none << QColor() << true << QStringLiteral("b")
        << QString("") << QStringLiteral("#000000") << true;
}

void TestMainFrameEditing::detaildialog()
{
    QFETCH(QString, oldmark);
    QFETCH(QString, olddetail);
    QFETCH(QString, shownmark);
    QFETCH(QString, typedmark);
    QFETCH(QString, typeddetail);
    QFETCH(QColor, color);
    QFETCH(bool, accept);
    QFETCH(QString, mark);
    QFETCH(QString, detail);
    QFETCH(QString, forecolor);
    QFETCH(bool, recorded);

    if (!oldmark.isNull())
        map().setmark(2, 3, oldmark);
    if (!olddetail.isNull())
        map().setdetail(2, 3, olddetail);
    const QString before = map().savestring();

    // Shows after the click that the script was entered at all. Without it, a dialog that never
    // opened would pass unnoticed in the rows where nothing is changed.
    bool ran = false;
    whenmodal<DetailDialog>([&](DetailDialog *dialog) {
        ran = true;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("(2, 16)"));
        QCOMPARE(dialog->parentWidget(), _panel.get());
        QCOMPARE(dialog->marktext->text(), shownmark);
        QCOMPARE(dialog->forecolorbox->color, QColor(0, 0, 0));
        if (!typedmark.isNull())
            dialog->marktext->setText(typedmark);
        if (!typeddetail.isNull())
            dialog->detailtext->setPlainText(typeddetail);
        if (color.isValid())
            dialog->forecolorbox->color = color;
        // The click closes the dialog and with it ends the modal call, so control gets back to the
        // test below. It must come after the fields have been filled.
        clickbutton(dialog->buttonbox, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    });
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier, middle(2, 3));
    QVERIFY(ran);
    QVERIFY(!QApplication::activeModalWidget());

    QCOMPARE(map().getmark(2, 3), mark);
    QCOMPARE(map().getdetail(2, 3), detail);
    QCOMPARE(map().getforecolor(2, 3), forecolor);
    // An accepted dialog counts as an edit only if a value really changed, so the count can be 0
    // after OK as well as after Cancel.
    QCOMPARE(_snapshots->count(), recorded ? 1 : 0);
    if (!recorded)
        QCOMPARE(map().savestring(), before);
}

// Notes as a hand-edited file can hold them, each field's stored text
// (escaped form, colour text) given exactly. The user changes one field
// through the keys, or none; every other field keeps its text byte for byte,
// and OK without a change is no edit at all.
void TestMainFrameEditing::detaildialogkeepsuntouched_data()
{
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("forecolor");
    QTest::addColumn<QString>("change"); // "", "mark", "detail" or "colour"
    QTest::addColumn<QString>("storedmark");
    QTest::addColumn<QString>("storeddetail");
    QTest::addColumn<QString>("storedcolor");

    const QString nbsp = QStringLiteral("a\u00a0b");
    const QString separator = QStringLiteral("one\u2028two");
    // A carriage return, then a line break in its stored form.
    const QString crlf = QStringLiteral("one\r\\ntwo");
    const QString backslash = QStringLiteral("C:\\dir");
    const QString black = QStringLiteral("#000000");
    struct Case
    {
        const char *name;
        QString mark, detail, forecolor;
    };
    const QList<Case> cases = {
        {"long mark", QStringLiteral("2024.01.15"), QString(), black},
        {"colour name", QStringLiteral("M"), QString(), QStringLiteral("red")},
        {"colour in capitals", QStringLiteral("M"), QString(), QStringLiteral("#FF0000")},
        {"no-break space", QStringLiteral("M"), nbsp, black},
        {"line separator", QStringLiteral("M"), separator, black},
        {"carriage return", QStringLiteral("M"), crlf, black},
        {"single backslash", QStringLiteral("M"), backslash, black},
        {"mark with a backslash", QStringLiteral("\\x"), QString(), black},
    };
    for (const Case &c : cases) {
        QTest::addRow("%s, nothing changed", c.name)
            << c.mark << c.detail << c.forecolor << QString() << c.mark << c.detail << c.forecolor;
        // Typing a mark would overwrite the very text that the cases with a special mark are
        // about, so only those with the plain mark "M" get this second row.
        if (c.mark != QLatin1String("M"))
            continue;
        QTest::addRow("%s, mark typed", c.name)
            << c.mark << c.detail << c.forecolor << QStringLiteral("mark") << QStringLiteral("Z")
            << c.detail << c.forecolor;
    }
    QTest::newRow("long mark, colour chosen")
        << QStringLiteral("2024.01.15") << backslash << QStringLiteral("red")
        << QStringLiteral("colour") << QStringLiteral("2024.01.15") << backslash
        << QStringLiteral("#0000ff");
    // Only the typed part changes; the characters around it stay as stored.
    const QString mixed = QStringLiteral("a\u00a0b\r\\nc\u2028d");
    // Four kinds of unusual characters in one text, and the typing happens after the last. The
    // typed Return is expected as a backslash and an n, the stored form of a line break, while the
    // earlier characters must come back as they were.
    QTest::newRow("detail typed at its end")
        << QStringLiteral("2024.01.15") << mixed << QStringLiteral("red")
        << QStringLiteral("detail") << QStringLiteral("2024.01.15")
        << mixed + QStringLiteral("!\\nnext") << QStringLiteral("red");
}

void TestMainFrameEditing::detaildialogkeepsuntouched()
{
    QFETCH(QString, mark);
    QFETCH(QString, detail);
    QFETCH(QString, forecolor);
    QFETCH(QString, change);
    QFETCH(QString, storedmark);
    QFETCH(QString, storeddetail);
    QFETCH(QString, storedcolor);

    // Writes the note as a whole instead of through setmark() and setdetail(), because the columns
    // hold the stored form of the text, escapes included.
    Note note;
    note.mark = mark;
    note.detail = detail;
    note.forecolor = forecolor;
    map().setnote(2, 3, note);
    const QString before = map().savestring();

    bool ran = false;
    whenmodal<DetailDialog>([&](DetailDialog *dialog) {
        ran = true;
        if (change == QLatin1String("mark")) {
            dialog->marktext->setFocus();
            // The selection makes the typed letter replace the shown text instead of being added
            // to it.
            dialog->marktext->selectAll();
            QTest::keyClicks(dialog->marktext, QStringLiteral("Z"));
        } else if (change == QLatin1String("detail")) {
            dialog->detailtext->setFocus();
            // Ctrl+End goes to the end of the whole text; End alone would stop at the end of the
            // current line.
            QTest::keyClick(dialog->detailtext, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(dialog->detailtext, QStringLiteral("!"));
            QTest::keyClick(dialog->detailtext, Qt::Key_Return);
            QTest::keyClicks(dialog->detailtext, QStringLiteral("next"));
        } else if (change == QLatin1String("colour")) {
            // As the colour dialog leaves it when accepted.
            dialog->forecolorbox->color = QColor(0, 0, 255);
        }
        clickbutton(dialog->buttonbox, QDialogButtonBox::Ok);
    });
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier, middle(2, 3));
    QVERIFY(ran);

    // Compares the fields of the stored note itself, in their escaped form, so that a change in
    // the way a text is stored shows up even if it would read the same.
    const Note *stored = map().findnote(2, 3);
    QVERIFY(stored);
    QCOMPARE(stored->mark, storedmark);
    QCOMPARE(stored->detail, storeddetail);
    QCOMPARE(stored->forecolor, storedcolor);
    QCOMPARE(_snapshots->count(), change.isEmpty() ? 0 : 1);
    if (change.isEmpty())
        QCOMPARE(map().savestring(), before);
}

// The dialog is finished from the keys: Tab goes from field to field (the
// detail takes no tab), Enter starts a new line in the detail and Ctrl+Enter
// accepts from there.
void TestMainFrameEditing::detaildialogkeys()
{
    bool ran = false;
    whenmodal<DetailDialog>([&](DetailDialog *dialog) {
        ran = true;
        // The focus may arrive only after the window has become active, hence the wait. The keys
        // after it go to whichever widget has the focus, so the test follows the real tab order.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog->marktext));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("AB"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog->forecolorbutton));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog->detailtext));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("one"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("two"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != dialog->detailtext);
        // Tab has left the detail for a button, with no tab character added to the text; the
        // stored detail checked at the end confirms this. Shift+Tab then leads back.
        QVERIFY(dialog->buttonbox->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog->detailtext));
        // The plain Enter a few steps above must have made a new line and not pressed the default
        // button, so the dialog has to be open still.
        QVERIFY(dialog->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    });
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier, middle(4, 5));
    QVERIFY(ran);
    QCOMPARE(map().getmark(4, 5), QStringLiteral("AB"));
    QCOMPARE(map().getdetail(4, 5), QStringLiteral("one\ntwo"));
    QCOMPARE(_snapshots->count(), 1);

    // The keypad's Enter with Ctrl as well, from the mark.
    ran = false;
    whenmodal<DetailDialog>([&](DetailDialog *dialog) {
        ran = true;
        dialog->marktext->setFocus();
        dialog->marktext->selectAll();
        QTest::keyClicks(dialog->marktext, QStringLiteral("C"));
        // Qt has separate codes for the main Enter key (Key_Return) and the keypad's (Key_Enter),
        // so the shortcut needs a check for each.
        QTest::keyClick(dialog->marktext, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        QVERIFY(!dialog->isVisible());
    });
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier, middle(4, 5));
    QVERIFY(ran);
    QCOMPARE(map().getmark(4, 5), QStringLiteral("C"));
    // The second visit changed only the mark, from "AB" to "C", and is a step of its own in the
    // history.
    QCOMPARE(_snapshots->count(), 2);
}

// Margin clicks report cells outside the map: no dialog opens for them.
void TestMainFrameEditing::centreoutside()
{
    // Has to exist before the first click, as it counts the dialogs opened from then on.
    ModalGuard guard;
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier,
                      QPoint(0, middle(0, 5).y())); // column -1
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier,
                      QPoint(middle(5, 0).x(), 0)); // row -1
    // Column 20 and row 20 are the first ones past the map's far edges, since cells run from 0 to
    // 19.
    _panel->mouse_released(20, 5, QStringLiteral("c"));
    _panel->mouse_released(5, 20, QStringLiteral("c"));
    QCOMPARE(guard.opened(), 0);
    QCOMPARE(map().notes().size(), 0);
    QCOMPARE(_snapshots->count(), 0);
}

void TestMainFrameEditing::colourdialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

void TestMainFrameEditing::colourdialog()
{
    QFETCH(bool, accept);

    const QString before = map().savestring();
    bool ran = false;
    whenmodal<KarveloColorDialog>([&](KarveloColorDialog *dialog) {
        ran = true;
        QCOMPARE(dialog->currentColor(), QColor(Qt::white));
        // Slot 3 is changed whether the dialog is then accepted or not, which is how the test sees
        // that custom colours do not depend on the result.
        QColorDialog::setCustomColor(3, QColor(0xAB, 0xCD, 0xEF));
        dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    QTest::mouseClick(_panel->setbackcolorbutton, Qt::LeftButton);
    QVERIFY(ran);

    // The custom colours are kept either way.
    const QMap<int, QString> custom = config().customcolor();
    QCOMPARE(custom.size(), 16);
    // Only slot 3 differs; the other fifteen stay white. The colour comes back as lower-case text,
    // although its digits are given in capitals here.
    for (int i = 0; i < 16; ++i)
        QCOMPARE(custom.value(i), i == 3 ? QStringLiteral("#abcdef") : QStringLiteral("#ffffff"));

    QCOMPARE(_panel->backcolorbox->color, accept ? QColor(0x12, 0x34, 0x56) : QColor(Qt::white));
    // Accepting a colour also switches to the background mode, so the next drag uses it. After
    // Cancel the panel stays in the box mode it started with.
    QCOMPARE(_panel->backcolorbutton->isChecked(), accept);
    QCOMPARE(_panel->boxdrawbutton->isChecked(), !accept);
    QCOMPARE(map().savestring(), before);
    QCOMPARE(_snapshots->count(), 0);
}

void TestMainFrameEditing::origin_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

// A new map, world cell (3, 4) made to show (10, 1) with y growing downward.
void TestMainFrameEditing::origin()
{
    QFETCH(bool, accept);

    // A note on the chosen cell: its key in the text follows the new origin.
    map().setmark(3, 4, QStringLiteral("S"));
    const QString before = map().savestring();
    // The key of a note is written with the shown coordinates, a sign and four digits each: cell
    // (3, 4) is shown as (3, 15), which gives +0003_+0015.
    QVERIFY(before.contains(QStringLiteral("+0003_+0015:")));
    move(_frame, middle(3, 4));
    QCOMPARE(_panel->detail->text(), QStringLiteral("(3, 15)\n"));
    _frame->setoriginemode = true;
    bool ran = false;
    whenmodal<SetOrigineDialog>([&](SetOrigineDialog *dialog) {
        ran = true;
        QCOMPARE(dialog->parentWidget(), _panel.get());
        QCOMPARE(dialog->currentlabel->text(), QStringLiteral("現在の座標 (3, 15)"));
        QCOMPARE(dialog->xbox->value(), 3);
        QCOMPARE(dialog->ybox->value(), 15);
        // The dialog starts from the map's present state, so the buttons reflect the signs 1 and
        // -1, and the boxes hold the shown coordinates of the clicked cell.
        QVERIFY(dialog->xplusbutton->isChecked());
        QVERIFY(dialog->yminusbutton->isChecked());
        dialog->xbox->setValue(10);
        dialog->ybox->setValue(1);
        QTest::mouseClick(dialog->yplusbutton, Qt::LeftButton);
        QVERIFY(dialog->yplusbutton->isChecked());
        clickbutton(dialog->buttonbox, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    });
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier, middle(3, 4));
    QVERIFY(ran);
    // Origin mode lasts for one click, whether the dialog ends with OK or Cancel. The click must
    // not have opened a wall menu as well.
    QVERIFY(!_frame->setoriginemode);
    QVERIFY(!_panel->h_wall_menu->isVisible());
    QVERIFY(!_panel->v_wall_menu->isVisible());

    // The label follows the new origin without waiting for a move.
    QCOMPARE(_panel->detail->text(),
             accept ? QStringLiteral("(10, 1)\n") : QStringLiteral("(3, 15)\n"));
    if (!accept) {
        QCOMPARE(map().savestring(), before);
        QCOMPARE(_snapshots->count(), 0);
        return;
    }
    QCOMPARE(map().signx(), 1);
    QCOMPARE(map().signy(), 1);
    // The offset is the chosen value minus sign * cell: 10 - 3 = 7 for x, and 1 - 4 = -3 for y,
    // now that y has the sign 1.
    QCOMPARE(map().offsetx(), 7);
    QCOMPARE(map().offsety(), -3);
    QCOMPARE(QPoint(map().viewx(3), map().viewy(4)), QPoint(10, 1));
    // A second cell, far from the chosen one, checks sign and offset together: 0 + 7 = 7 and 19 -
    // 3 = 16.
    QCOMPARE(QPoint(map().viewx(0), map().viewy(19)), QPoint(7, 16));
    QCOMPARE(_snapshots->count(), 1);
    const QString after = map().savestring();
    QVERIFY(after.contains(QStringLiteral("+0010_+0001:")));
    QVERIFY(!after.contains(QStringLiteral("+0003_+0015")));
    // The note stays on its cell; only its key in the saved text has changed.
    QCOMPARE(map().getmark(3, 4), QStringLiteral("S"));
}

// In origin mode a drag is drawn and recorded first; the dialog then opens
// for the cell of the last move.
void TestMainFrameEditing::origindrag()
{
    _frame->setoriginemode = true;
    QString label;
    // Starts at -1, which no count can be, so the check below fails if the dialog did not open.
    int snapshotsbefore = -1;
    whenmodal<SetOrigineDialog>([&](SetOrigineDialog *dialog) {
        label = dialog->currentlabel->text();
        // Taken while the dialog is open. The value 1 proves that the box was recorded before the
        // dialog came up, not after it closed.
        snapshotsbefore = _snapshots->count();
        dialog->reject();
    });
    drag(_frame, middle(1, 1), {middle(3, 3)});
    // The drag ends on cell (3, 3), shown as (3, 16) because 19 - 3 = 16. The dialog works with
    // this cell and not with the one where the drag began.
    QCOMPARE(label, QStringLiteral("現在の座標 (3, 16)"));
    QCOMPARE(snapshotsbefore, 1);
    QCOMPARE(code(1, 1, 'h'), 1);
    QCOMPARE(code(4, 3, 'v'), 1);
    QCOMPARE(_snapshots->count(), 1);
    QVERIFY(!_frame->setoriginemode);
}

// A hand-made document with a sign of 0: OK waits for a direction.
void TestMainFrameEditing::originsignzero()
{
    settestfloor(std::make_unique<MapEngine>(20, 20, 0, -1, 5, 19));
    // A new spy on the history in use after the swap. It starts from zero, so putting the new
    // floor in place is not counted as an edit.
    _snapshots = std::make_unique<QSignalSpy>(testhistory(), &UndoManager::changed);
    _frame->setoriginemode = true;
    bool ran = false;
    whenmodal<SetOrigineDialog>([&](SetOrigineDialog *dialog) {
        ran = true;
        QPushButton *ok = dialog->buttonbox->button(QDialogButtonBox::Ok);
        QVERIFY(!ok->isEnabled());
        // With a sign of 0 neither x button is checked, so there is no direction to store, and OK
        // stays disabled until one is clicked.
        QCOMPARE(dialog->signx(), 0);
        QTest::mouseClick(dialog->xminusbutton, Qt::LeftButton);
        QVERIFY(ok->isEnabled());
        dialog->xbox->setValue(0);
        clickbutton(dialog->buttonbox, QDialogButtonBox::Ok);
    });
    // Reports the cell directly to the panel; "c" stands for the middle of a cell, as in
    // centreoutside().
    _panel->mouse_released(2, 6, QStringLiteral("c"));
    QVERIFY(ran);
    QCOMPARE(map().signx(), -1);
    // Cell 2 shall show 0 with the sign -1, so the offset is 0 + 2 = 2. Cell 5 then shows -5 + 2 =
    // -3.
    QCOMPARE(map().offsetx(), 2);
    QCOMPARE(map().viewx(2), 0);
    QCOMPARE(map().viewx(5), -3);
    QCOMPARE(_snapshots->count(), 1);
}

// Supplies main() with an application object for widgets. The include after it is needed because
// the class with Q_OBJECT is declared in a .cpp file, so its generated code has to be compiled
// here.
QTEST_MAIN(TestMainFrameEditing)
#include "tst_mainframe_editing.moc"
