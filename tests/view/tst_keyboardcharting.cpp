#include "mainframe.h"

#include "colorbox.h"
#include "colortext.h"
#include "detaildialog.h"
#include "mapengine.h"
#include "mapframe.h"
#include "mapimages.h"
#include "modaldriver.h"
#include "panelfixture.h"
#include "setoriginedialog.h"
#include "settings.h"
#include "testfloor.h"
#include "undomanager.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace modaldriver;

namespace {

// The map every test starts from: 6 x 5 cells, view y counting upward.
const int mapwidth = 6;
const int mapheight = 5;

MapEngine freshmap()
{
    return MapEngine(mapwidth, mapheight, 1, -1, 0, mapheight - 1);
}

MapEngine &map()
{
    return *testmap();
}

int code(int x, int y, char direction)
{
    return map().getdata(x, y, QLatin1Char(direction));
}

// One letter per key: N E S W are Shift + an arrow (a drawn step), n e s w a
// plain arrow.
struct Key
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

Key keyof(QChar letter)
{
    const bool shift = letter.isUpper();
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    switch (letter.toLower().toLatin1()) {
    case 'n':
        return {Qt::Key_Up, modifiers};
    case 'e':
        return {Qt::Key_Right, modifiers};
    case 's':
        return {Qt::Key_Down, modifiers};
    default:
        return {Qt::Key_Left, modifiers};
    }
}

} // namespace

class TestKeyboardCharting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cursormoves_data();
    void cursormoves();
    void walks_data();
    void walks();
    void lcorridor();
    void digits_data();
    void digits();
    void modifiedkeysleftalone();
    void enteropensdialog();
    void enterinoriginmode();
    void spaceanddelete();
    void detaillabel();
    void detaillabelafterdialog();
    void clickmovescursor();
    void wallmenugivesfocusback();
    void scrollsintoview();
    void cursorpainted_data();
    void cursorpainted();
    void cursorrepaint();
    void cursorfollowsshrinkingmap();

private:
    void type(const QString &letters);
    void focuscanvas();
    QPoint middle(int cx, int cy) const;

    PanelFixture _fixture;
    std::unique_ptr<MainFrame> &_panel = _fixture.panel;
    MapFrame *&_frame = _fixture.frame;
    std::unique_ptr<QSignalSpy> &_snapshots = _fixture.snapshots;
};

void TestKeyboardCharting::initTestCase()
{
    PanelFixture::prepare();
}

void TestKeyboardCharting::init()
{
    QVERIFY(_fixture.setup(freshmap()));
    focuscanvas();
    // Giving the canvas the focus records nothing.
    _snapshots->clear();
}

void TestKeyboardCharting::cleanup()
{
    _fixture.teardown();
}

void TestKeyboardCharting::focuscanvas()
{
    _panel->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_panel.get()));
    // The panel gives the canvas the focus itself; nothing is clicked first.
    QTRY_VERIFY(_frame->hasFocus());
}

void TestKeyboardCharting::type(const QString &letters)
{
    for (const QChar letter : letters) {
        const Key k = keyof(letter);
        QTest::keyClick(_frame, k.key, k.modifiers);
    }
}

QPoint TestKeyboardCharting::middle(int cx, int cy) const
{
    return _frame->cellrect(cx, cy).center();
}

void TestKeyboardCharting::cursormoves_data()
{
    QTest::addColumn<QString>("keys"); // letters as for type(); H Home, D End
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<int>("facing");

    QTest::newRow("starts top left") << "" << QPoint(0, 0) << int(CellCursor::Up);
    QTest::newRow("top border only turns") << "n" << QPoint(0, 0) << int(CellCursor::Up);
    QTest::newRow("left border only turns") << "w" << QPoint(0, 0) << int(CellCursor::Left);
    QTest::newRow("one step each way") << "ees" << QPoint(2, 1) << int(CellCursor::Down);
    QTest::newRow("stops at the right border")
        << "eeeeeeeeee" << QPoint(mapwidth - 1, 0) << int(CellCursor::Right);
    QTest::newRow("stops at the bottom border")
        << "ssssssssss" << QPoint(0, mapheight - 1) << int(CellCursor::Down);
    QTest::newRow("back from the corner")
        << "eeeeeeeesssssssswn" << QPoint(mapwidth - 2, mapheight - 2) << int(CellCursor::Up);
    QTest::newRow("End keeps the row and the facing")
        << "sseD" << QPoint(mapwidth - 1, 2) << int(CellCursor::Right);
    QTest::newRow("Home") << "ssseeeswH" << QPoint(0, 4) << int(CellCursor::Left);
}

void TestKeyboardCharting::cursormoves()
{
    QFETCH(QString, keys);
    QFETCH(QPoint, cell);
    QFETCH(int, facing);

    for (const QChar letter : keys) {
        if (letter == QLatin1Char('H'))
            QTest::keyClick(_frame, Qt::Key_Home);
        else if (letter == QLatin1Char('D'))
            QTest::keyClick(_frame, Qt::Key_End);
        else
            type(QString(letter));
    }
    QCOMPARE(QPoint(_frame->cursor().x(), _frame->cursor().y()), cell);
    QCOMPARE(int(_frame->cursor().facing()), facing);
    // Plain moves chart nothing.
    QCOMPARE(map().savestring(), freshmap().savestring());
    QCOMPARE(_snapshots->count(), 0);
}

void TestKeyboardCharting::walks_data()
{
    QTest::addColumn<QString>("keys");

    QTest::newRow("east three, south two") << "EEESS";
    QTest::newRow("from the middle, every turn") << "esENESWWWNE";
    QTest::newRow("there and back over the corridor") << "sEEEEWWWW";
    QTest::newRow("back half way, then a branch") << "sEEEWWSSEN";
    QTest::newRow("a closed loop") << "esESWN";
    QTest::newRow("plain moves between drawn steps") << "EesSSnnwwwN";
    QTest::newRow("into the borders") << "NWEEEEEEEESSSSSSSNW";
}

// A drawn step is exactly a footprint drag between the two cells: replaying
// the walk as model operations gives the same map after every step, and
// each step is one entry of the history.
void TestKeyboardCharting::walks()
{
    QFETCH(QString, keys);

    MapEngine expected = freshmap();
    QStringList states{expected.savestring()};
    QPoint at(0, 0);
    for (const QChar letter : keys) {
        QPoint next = at;
        switch (letter.toLower().toLatin1()) {
        case 'n':
            next.ry() -= 1;
            break;
        case 'e':
            next.rx() += 1;
            break;
        case 's':
            next.ry() += 1;
            break;
        default:
            next.rx() -= 1;
        }
        const bool inside =
            next.x() >= 0 && next.x() < mapwidth && next.y() >= 0 && next.y() < mapheight;
        if (!inside)
            next = at;
        if (letter.isUpper() && inside) {
            expected.growwall(at.x(), at.y(), next.x(), next.y(), false, false);
            states << expected.savestring();
        }
        at = next;
        type(QString(letter));
        QCOMPARE(map().savestring(), states.last());
    }
    QCOMPARE(QPoint(_frame->cursor().x(), _frame->cursor().y()), at);
    QCOMPARE(_snapshots->count(), states.size() - 1);

    // Undo takes back one step at a time.
    states.removeLast();
    while (!states.isEmpty()) {
        QVERIFY(testhistory()->canundo());
        QCOMPARE(testhistory()->undo(), states.takeLast());
    }
    QVERIFY(!testhistory()->canundo());
}

// The corner of an L walked from (1, 1): three cells east, two south. The
// corridor is open along its length, walled on both sides, capped at its
// end, and its first cell is left as it was.
void TestKeyboardCharting::lcorridor()
{
    type(QStringLiteral("esEESS"));
    const QList<QPair<QPoint, char>> walls{
        {{2, 1}, 'h'}, {{2, 2}, 'h'}, {{3, 1}, 'h'}, {{4, 1}, 'v'}, {{3, 2}, 'v'},
        {{4, 2}, 'v'}, {{3, 3}, 'v'}, {{4, 3}, 'v'}, {{3, 4}, 'h'},
    };
    for (int x = 0; x <= mapwidth; ++x) {
        for (int y = 0; y <= mapheight; ++y) {
            for (const char d : {'h', 'v'}) {
                const int wanted = walls.contains(qMakePair(QPoint(x, y), d)) ? 1 : 0;
                if (code(x, y, d) != wanted)
                    QFAIL(qPrintable(QStringLiteral("%1(%2, %3) is %4")
                                         .arg(QLatin1Char(d))
                                         .arg(x)
                                         .arg(y)
                                         .arg(code(x, y, d))));
            }
        }
    }
}

void TestKeyboardCharting::digits_data()
{
    QTest::addColumn<QString>("keys"); // puts the cursor and turns it
    QTest::addColumn<int>("digit");
    QTest::addColumn<QPoint>("edge");
    QTest::addColumn<QString>("direction");

    QTest::newRow("up: the top edge") << "essn" << 2 << QPoint(1, 1) << "h";
    QTest::newRow("down: the top edge of the cell below") << "ess" << 7 << QPoint(1, 3) << "h";
    QTest::newRow("left: the left edge") << "eesw" << 3 << QPoint(1, 1) << "v";
    QTest::newRow("right: the left edge of the next cell") << "se" << 9 << QPoint(2, 1) << "v";
    QTest::newRow("top border") << "" << 1 << QPoint(0, 0) << "h";
    QTest::newRow("right border column") << "eeeeeee" << 5 << QPoint(mapwidth, 0) << "v";
    QTest::newRow("bottom border row") << "sssssss" << 4 << QPoint(0, mapheight) << "h";
}

void TestKeyboardCharting::digits()
{
    QFETCH(QString, keys);
    QFETCH(int, digit);
    QFETCH(QPoint, edge);
    QFETCH(QString, direction);
    const char d = direction.at(0).toLatin1();

    type(keys);
    QTest::keyClick(_frame, Qt::Key(Qt::Key_0 + digit));
    // That edge and no other.
    MapEngine expected = freshmap();
    expected.setdata(edge.x(), edge.y(), QLatin1Char(d), digit);
    QCOMPARE(map().savestring(), expected.savestring());
    QCOMPARE(_snapshots->count(), 1);

    // The same code again is an edit too; 0 takes the wall away, and a
    // digit of the keypad counts the same. Each undoes alone.
    QTest::keyClick(_frame, Qt::Key(Qt::Key_0 + digit));
    QTest::keyClick(_frame, Qt::Key_0, Qt::KeypadModifier);
    QCOMPARE(code(edge.x(), edge.y(), d), 0);
    QCOMPARE(_snapshots->count(), 3);
    QCOMPARE(testhistory()->undo(), expected.savestring());
    QCOMPARE(testhistory()->undo(), expected.savestring());
    QCOMPARE(testhistory()->undo(), freshmap().savestring());
}

// Keys held with Ctrl, Alt or Meta belong to the menus and the window: the
// cursor neither moves nor turns, and nothing is edited.
void TestKeyboardCharting::modifiedkeysleftalone()
{
    ModalGuard guard;
    type(QStringLiteral("es"));
    for (const Qt::KeyboardModifier modifier :
         {Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
        for (const Qt::Key key :
             {Qt::Key_1, Qt::Key_Right, Qt::Key_Left, Qt::Key_Up, Qt::Key_Delete, Qt::Key_Space,
              Qt::Key_Home, Qt::Key_End, Qt::Key_Return}) {
            QTest::keyClick(_frame, key, modifier);
            QCOMPARE(QPoint(_frame->cursor().x(), _frame->cursor().y()), QPoint(1, 1));
            QCOMPARE(_frame->cursor().facing(), CellCursor::Down);
        }
    }
    QCOMPARE(map().savestring(), freshmap().savestring());
    QCOMPARE(_snapshots->count(), 0);
    QCOMPARE(guard.opened(), 0);
}

void TestKeyboardCharting::enteropensdialog()
{
    type(QStringLiteral("eees"));
    map().setmark(3, 1, QStringLiteral("B"));
    bool ran = false;
    whenmodal<DetailDialog>([&](DetailDialog *dialog) {
        ran = true;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("(3, 3)"));
        QCOMPARE(dialog->marktext->text(), QStringLiteral("B"));
        dialog->marktext->setText(QStringLiteral("宝"));
        dialog->detailtext->setPlainText(QStringLiteral("chest"));
        QTest::mouseClick(dialog->buttonbox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::keyClick(_frame, Qt::Key_Return);
    QVERIFY(ran);
    QCOMPARE(map().getmark(3, 1), QStringLiteral("宝"));
    QCOMPARE(map().getdetail(3, 1), QStringLiteral("chest"));
    QCOMPARE(_snapshots->count(), 1);
    QTRY_VERIFY(_frame->hasFocus());

    // The keypad's Enter as well; Cancel changes nothing.
    ran = false;
    whenmodal<DetailDialog>([&](DetailDialog *dialog) {
        ran = true;
        dialog->marktext->setText(QStringLiteral("X"));
        dialog->reject();
    });
    QTest::keyClick(_frame, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(ran);
    QCOMPARE(map().getmark(3, 1), QStringLiteral("宝"));
    QCOMPARE(_snapshots->count(), 1);
    QTRY_VERIFY(_frame->hasFocus());
}

// Enter is a centre click on the cursor cell: in origin mode it picks the
// cursor cell as the origin.
void TestKeyboardCharting::enterinoriginmode()
{
    _frame->setoriginemode = true;
    type(QStringLiteral("es"));
    bool ran = false;
    whenmodal<SetOrigineDialog>([&](SetOrigineDialog *dialog) {
        ran = true;
        QCOMPARE(dialog->parentWidget(), _panel.get());
        dialog->reject();
    });
    QTest::keyClick(_frame, Qt::Key_Return);
    QVERIFY(ran);
    QVERIFY(!_frame->setoriginemode);
    QTRY_VERIFY(_frame->hasFocus());
}

void TestKeyboardCharting::spaceanddelete()
{
    type(QStringLiteral("es"));
    // Space paints only in background mode.
    QTest::keyClick(_frame, Qt::Key_Space);
    _panel->growdrawbutton->setChecked(true);
    QTest::keyClick(_frame, Qt::Key_Space);
    QCOMPARE(map().savestring(), freshmap().savestring());
    QCOMPARE(_snapshots->count(), 0);

    _panel->backcolorbutton->setChecked(true);
    _panel->backcolorbox->color = QColor(0x12, 0x34, 0x56);
    QTest::keyClick(_frame, Qt::Key_Space);
    QCOMPARE(map().getbackcolor(1, 1), QStringLiteral("#123456"));
    QCOMPARE(map().notes().size(), 1);
    QCOMPARE(_snapshots->count(), 1);

    // Delete takes the whole note in one edit.
    map().setmark(1, 1, QStringLiteral("M"));
    map().setdetail(1, 1, QStringLiteral("line\nline"));
    map().setforecolor(1, 1, QStringLiteral("#ff0000"));
    map().setmark(2, 1, QStringLiteral("N"));
    const QString before = map().savestring();
    testhistory()->save(before);
    QTest::keyClick(_frame, Qt::Key_Delete);
    QCOMPARE(map().getnote(1, 1), Note());
    QCOMPARE(map().getmark(2, 1), QStringLiteral("N"));
    QCOMPARE(_snapshots->count(), 3);
    // The entry leaves the table, as reading the text back would leave it.
    QVERIFY(!map().findnote(1, 1));
    const QString cleared = map().savestring();
    MapEngine readback(1, 1, 1, 1, 0, 0);
    QVERIFY(readback.loadfromstring(cleared));
    QStringList keys = map().notes().keys();
    QStringList readkeys = readback.notes().keys();
    keys.sort();
    readkeys.sort();
    QCOMPARE(keys, readkeys);

    // Nothing left to clear, or only a mark colour, which no text holds:
    // no Undo step.
    QTest::keyClick(_frame, Qt::Key_Delete);
    map().setforecolor(1, 1, QStringLiteral("#ff0000"));
    QTest::keyClick(_frame, Qt::Key_Delete);
    QVERIFY(!map().findnote(1, 1));
    QCOMPARE(map().savestring(), cleared);
    QCOMPARE(_snapshots->count(), 3);
    QCOMPARE(testhistory()->undo(), before);
}

// The label follows what moved last: the pointer over the canvas, or the
// cursor by the keys; when the pointer leaves, the cursor.
void TestKeyboardCharting::detaillabel()
{
    // Wide enough for the label to show the detail's lines whole.
    _panel->resize(800, 600);
    QTRY_VERIFY(_panel->detail->width() > 300);
    map().setdetail(2, 1, QStringLiteral("stairs\ndown"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(_frame, &leave);
    QCOMPARE(_panel->detail->text(), QStringLiteral("(0, 4)\n"));
    type(QStringLiteral("ees"));
    QCOMPARE(_panel->detail->text(), QStringLiteral("(2, 3)\nstairs\ndown"));

    move(_frame, middle(4, 4));
    QCOMPARE(_panel->detail->text(), QStringLiteral("(4, 0)\n"));
    type(QStringLiteral("e"));
    QCOMPARE(_panel->detail->text(), QStringLiteral("(3, 3)\n"));
    move(_frame, middle(4, 4));
    QCOMPARE(_panel->detail->text(), QStringLiteral("(4, 0)\n"));

    QApplication::sendEvent(_frame, &leave);
    QCOMPARE(_panel->detail->text(), QStringLiteral("(3, 3)\n"));

    // A note cleared at the cursor shows at once.
    type(QStringLiteral("w"));
    QCOMPARE(_panel->detail->text(), QStringLiteral("(2, 3)\nstairs\ndown"));
    QTest::keyClick(_frame, Qt::Key_Delete);
    QCOMPARE(_panel->detail->text(), QStringLiteral("(2, 3)\n"));
}

// A note edited through Enter and the dialog shows in the label as the
// dialog closes, also when the pointer, which the dialog covered, is over
// the canvas again without having moved.
void TestKeyboardCharting::detaillabelafterdialog()
{
    _panel->resize(800, 600);
    QTRY_VERIFY(_panel->detail->width() > 300);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(_frame, &leave);
    type(QStringLiteral("es"));
    QCOMPARE(_panel->detail->text(), QStringLiteral("(1, 3)\n"));
    bool ran = false;
    whenmodal<DetailDialog>([&](DetailDialog *dialog) {
        ran = true;
        dialog->detailtext->setPlainText(QStringLiteral("chest"));
        // The pointer is over the canvas as the dialog goes.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(_frame, &enter);
        dialog->accept();
    });
    QTest::keyClick(_frame, Qt::Key_Return);
    QVERIFY(ran);
    QCOMPARE(map().getdetail(1, 1), QStringLiteral("chest"));
    QCOMPARE(_panel->detail->text(), QStringLiteral("(1, 3)\nchest"));
}

void TestKeyboardCharting::clickmovescursor()
{
    // Somewhere else first, so that the clicks show.
    _panel->setFocus();
    QVERIFY(!_frame->hasFocus());
    {
        ModalGuard guard;
        QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier, middle(3, 2));
    }
    QCOMPARE(QPoint(_frame->cursor().x(), _frame->cursor().y()), QPoint(3, 2));
    // The keys are with the map, once the detail dialog the click opened is gone.
    QTRY_VERIFY(_frame->hasFocus());

    // A drag moves it to where it starts.
    drag(_frame, middle(1, 4), {middle(4, 4)}, Qt::RightButton);
    QCOMPARE(QPoint(_frame->cursor().x(), _frame->cursor().y()), QPoint(1, 4));

    // An edge click turns the cursor to that edge; the digit then sets it.
    const QRect cell = _frame->cellrect(2, 1);
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier,
                      QPoint(cell.right(), cell.center().y()));
    QTRY_VERIFY(_panel->v_wall_menu->isVisible());
    _panel->v_wall_menu->hide();
    QCOMPARE(QPoint(_frame->cursor().x(), _frame->cursor().y()), QPoint(2, 1));
    QCOMPARE(_frame->cursor().facing(), CellCursor::Right);
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier,
                      QPoint(cell.center().x(), cell.bottom()));
    QTRY_VERIFY(_panel->h_wall_menu->isVisible());
    _panel->h_wall_menu->hide();
    QCOMPARE(_frame->cursor().facing(), CellCursor::Down);
    QTRY_VERIFY(_frame->hasFocus());
    QTest::keyClick(_frame, Qt::Key_2);
    QCOMPARE(code(2, 2, 'h'), 2);

    // The margins hold no cell: the cursor stays.
    QTest::mouseClick(_frame, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QCOMPARE(QPoint(_frame->cursor().x(), _frame->cursor().y()), QPoint(2, 1));
}

void TestKeyboardCharting::wallmenugivesfocusback()
{
    _panel->mouse_released(1, 1, QStringLiteral("h"));
    QTRY_VERIFY(_panel->h_wall_menu->isVisible());
    _panel->h_wall_menu->actions().at(2)->trigger();
    _panel->h_wall_menu->hide();
    QTRY_VERIFY(_frame->hasFocus());
    QCOMPARE(code(1, 1, 'h'), 2);
}

// At the far corner of a large map the cursor's cell and its walls are in
// the visible part of the scroll area, and back at the start too.
void TestKeyboardCharting::scrollsintoview()
{
    settestfloor(std::make_unique<MapEngine>(80, 60, 1, -1, 0, 59));
    _frame->updatesize();
    _panel->resize(400, 400);
    auto *area = _panel->findChild<QScrollArea *>(QStringLiteral("scrollarea"));
    QVERIFY(area);
    auto visible = [&] {
        const QRect shown(-_frame->pos(), area->viewport()->size());
        const QRect cell = _frame->cellrect(_frame->cursor().x(), _frame->cursor().y());
        return shown.contains(cell.adjusted(-_frame->marginx(), -_frame->marginy(),
                                            _frame->marginx(), _frame->marginy()));
    };
    QTest::keyClick(_frame, Qt::Key_End);
    for (int i = 0; i < 70; ++i)
        QTest::keyClick(_frame, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(QPoint(_frame->cursor().x(), _frame->cursor().y()), QPoint(79, 59));
    QVERIFY(area->horizontalScrollBar()->value() > 0);
    QVERIFY(visible());
    QTest::keyClick(_frame, Qt::Key_Home);
    QVERIFY(visible());
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(_frame, Qt::Key_Up);
    QVERIFY(visible());
    QCOMPARE(area->horizontalScrollBar()->value(), 0);
}

namespace {

// Contrast ratio of two colours as the accessibility guidelines define it:
// from 1 (the same luminance) to 21 (black on white).
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

void TestKeyboardCharting::cursorpainted_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("markcolor");
    QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("red") << QColor(255, 0, 0) << QColor(Qt::white);
    QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("orange") << QColor(255, 128, 0) << QColor(Qt::black);
    QTest::newRow("yellow") << QColor(255, 255, 0) << QColor(255, 0, 0);
    QTest::newRow("blue") << QColor(0, 0, 255) << QColor(Qt::white);
    QTest::newRow("grey") << QColor(128, 128, 128) << QColor(Qt::black);
    QTest::newRow("dark green") << QColor(0, 100, 0) << QColor(Qt::white);
}

// The cursor shows while the canvas has the focus, on every background: on
// each side of its cell it paints pixels that stand out from the background,
// most on the faced side. A two-character mark in its cell keeps every pixel
// it has without the cursor.
void TestKeyboardCharting::cursorpainted()
{
    QFETCH(QColor, background);
    QFETCH(QColor, markcolor);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            map().setbackcolor(x, y, getcolorstring(background));
    map().setforecolor(1, 1, getcolorstring(markcolor));
    const QRect cell = _frame->canvasrect(1, 1);
    const QPoint c = cell.center();
    const int w = cell.width() / 4, h = cell.height() / 4;
    // The sides of the cell, as the cursor faces them.
    const QList<QPair<CellCursor::Side, QString>> facings = {
        {CellCursor::Right, QStringLiteral("se")},
        {CellCursor::Down, QStringLiteral("es")},
        {CellCursor::Left, QStringLiteral("eesw")},
        {CellCursor::Up, QStringLiteral("ssen")}};
    const auto side = [&](const QPoint &p) -> int {
        if (std::abs(p.y() - c.y()) <= h && p.x() < c.x() - w)
            return CellCursor::Left;
        if (std::abs(p.y() - c.y()) <= h && p.x() > c.x() + w)
            return CellCursor::Right;
        if (std::abs(p.x() - c.x()) <= w && p.y() < c.y() - h)
            return CellCursor::Up;
        if (std::abs(p.x() - c.x()) <= w && p.y() > c.y() + h)
            return CellCursor::Down;
        return -1;
    };
    for (const QString &mark : {QStringLiteral("WW"), QStringLiteral("宝箱")}) {
        for (const auto &facing : facings) {
            const QString label = mark + QStringLiteral(" facing ") + facing.second;
            QTest::keyClick(_frame, Qt::Key_Home);
            for (int i = 0; i < mapheight; ++i)
                QTest::keyClick(_frame, Qt::Key_Up);
            type(facing.second);
            QCOMPARE(QPoint(_frame->cursor().x(), _frame->cursor().y()), QPoint(1, 1));
            QCOMPARE(_frame->cursor().facing(), facing.first);

            map().setmark(1, 1, mark);
            const QImage focused = _frame->grab().toImage();
            _panel->setFocus();
            QVERIFY(!_frame->hasFocus());
            const QImage unfocused = _frame->grab().toImage();
            map().setmark(1, 1, QString());
            const QImage nomark = _frame->grab().toImage();
            _frame->setFocus();
            QTRY_VERIFY(_frame->hasFocus());

            int inked = 0;
            QVector<int> painted(4, 0);
            QVector<double> best(4, 1.0);
            for (int y = 0; y < focused.height(); ++y) {
                for (int x = 0; x < focused.width(); ++x) {
                    const QRgb without = unfocused.pixel(x, y);
                    if (without != nomark.pixel(x, y)) {
                        ++inked;
                        QVERIFY2(focused.pixel(x, y) == without,
                                 qPrintable(label +
                                            QStringLiteral(": mark pixel (%1, %2)").arg(x).arg(y)));
                    }
                    if (focused.pixel(x, y) == without)
                        continue;
                    const int s = side(QPoint(x, y));
                    if (s < 0)
                        continue;
                    ++painted[s];
                    best[s] = std::max(best[s], contrast(focused.pixelColor(x, y), background));
                }
            }
            QVERIFY2(inked > 20, qPrintable(label));
            for (int s = 0; s < 4; ++s) {
                QVERIFY2(
                    best.at(s) >= 3.0,
                    qPrintable(label + QStringLiteral(": side %1 at %2").arg(s).arg(best.at(s))));
            }
            const int faced = facing.first;
            const int opposite = (faced + 2) % 4;
            QVERIFY2(painted.at(faced) > painted.at(opposite),
                     qPrintable(label + QStringLiteral(": %1 against %2")
                                            .arg(painted.at(faced))
                                            .arg(painted.at(opposite))));
        }
    }
}

// Everything the cursor draws lies inside its rectangle, which a move
// repaints: the walls and doors around it show as they are once it has gone.
void TestKeyboardCharting::cursorrepaint()
{
    type(QStringLiteral("es"));
    QTest::keyClick(_frame, Qt::Key_2);
    const QRect r = _frame->cursorrect();
    QVERIFY(r.contains(_frame->canvasrect(1, 1)));
    const QImage focused = _frame->grab().toImage();
    _panel->setFocus();
    QVERIFY(!_frame->hasFocus());
    const QImage unfocused = _frame->grab().toImage();
    bool differs = false;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (focused.pixel(x, y) == unfocused.pixel(x, y))
                continue;
            QVERIFY2(r.contains(x, y), qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            differs = true;
        }
    }
    QVERIFY(differs);
    // Moved on, the cursor leaves the door below the cell as it is drawn.
    _frame->setFocus();
    QTRY_VERIFY(_frame->hasFocus());
    type(QStringLiteral("ee"));
    const QImage away = _frame->grab().toImage();
    _panel->setFocus();
    const QImage reference = _frame->grab().toImage();
    const QRect old = r.intersected(QRect(QPoint(0, 0), away.size()));
    for (int y = old.top(); y <= old.bottom(); ++y)
        for (int x = old.left(); x <= old.right(); ++x)
            if (!_frame->cursorrect().contains(x, y))
                QCOMPARE(away.pixel(x, y), reference.pixel(x, y));
}

// A map that shrank under the cursor keeps it on the nearest cell, and the
// next step starts from there.
void TestKeyboardCharting::cursorfollowsshrinkingmap()
{
    type(QStringLiteral("eeeeesss"));
    QVERIFY(map().changesize(0, -2, 0, -3));
    _frame->updatesize();
    QCOMPARE(QPoint(_frame->cursor().x(), _frame->cursor().y()), QPoint(2, 2));
    type(QStringLiteral("W"));
    QCOMPARE(QPoint(_frame->cursor().x(), _frame->cursor().y()), QPoint(1, 2));
    MapEngine expected = freshmap();
    QVERIFY(expected.changesize(0, -2, 0, -3));
    expected.growwall(2, 2, 1, 2, false, false);
    QCOMPARE(map().savestring(), expected.savestring());
}

QTEST_MAIN(TestKeyboardCharting)
#include "tst_keyboardcharting.moc"
