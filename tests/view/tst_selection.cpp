#include "mainframe.h"

#include "colorbox.h"
#include "mapengine.h"
#include "mapframe.h"
#include "mapregion.h"
#include "modaldriver.h"
#include "panelfixture.h"
#include "regioncommands.h"
#include "selectiontool.h"
#include "undomanager.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace modaldriver;

namespace {

MapEngine &map()
{
    return *testmap();
}

// A 12 x 10 map, view y counting upward, with a room of 3 x 2 cells at
// (1, 1): its walls, a door on its top side and a note inside.
MapEngine roommap()
{
    MapEngine m(12, 10, 1, -1, 0, 9);
    m.growwall(1, 1, 3, 2, false, true);
    m.setdata(2, 1, QLatin1Char('h'), 2);
    Note note;
    note.mark = QStringLiteral("宝");
    m.setnote(2, 2, note);
    return m;
}

} // namespace

class TestSelection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dragAndClickSelectWithoutDrawing();
    void selectionStaysWhenTheModeChanges();
    void keyboardSelectionAndLabel();
    void selectAllAndEscape();
    void copyPutsTheRegionOnTheClipboard();
    void copyAndPasteARoom();
    void pasteFromPlainText();
    void pasteOfTextThatIsNoMapSaysWhy();
    void pasteClippedSaysHowMuch();
    void dragInsideTheSelectionMovesIt();
    void cutAndDeleteClear();
    void deleteOutsideTheModeClearsTheCursorNote();
    void wallBoxEqualsABoxDrag();
    void spaceEqualsABackgroundDrag();
    void eachOperationIsOneUndoStep_data();
    void eachOperationIsOneUndoStep();
    void textFieldsKeepTheirShortcuts();
    void operationsShowAtOnce_data();
    void operationsShowAtOnce();

private:
    QPoint middle(int cx, int cy) const;
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    std::optional<QRect> selected() const { return _frame->selection()->rect(); }
    // Selects cells by a drag in selection mode.
    void dragselect(const QPoint &from, const QPoint &to);
    // What the window shows of the canvas's visible part, from its backing
    // store, and that part as the canvas paints it now.
    QImage shown() const;
    QImage painted() const;

    PanelFixture _fixture;
    MainFrame *_panel = nullptr;
    MapFrame *_frame = nullptr;
    RegionCommands *_commands = nullptr;
    std::unique_ptr<QSignalSpy> _messages;
};

void TestSelection::initTestCase()
{
    PanelFixture::prepare();
}

void TestSelection::init()
{
    QVERIFY(_fixture.setup(roommap()));
    _panel = _fixture.panel.get();
    _frame = _fixture.frame;
    _commands = _panel->regioncommands;
    _panel->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_panel));
    _frame->setFocus();
    _messages = std::make_unique<QSignalSpy>(_commands, &RegionCommands::message);
    QGuiApplication::clipboard()->clear();
}

void TestSelection::cleanup()
{
    _messages.reset();
    _fixture.teardown();
}

QPoint TestSelection::middle(int cx, int cy) const
{
    return _frame->cellrect(cx, cy).center();
}

void TestSelection::key(Qt::Key k, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(QApplication::focusWidget(), k, modifiers);
}

void TestSelection::dragselect(const QPoint &from, const QPoint &to)
{
    _panel->selectbutton->setChecked(true);
    drag(_frame, middle(from.x(), from.y()), {middle(to.x(), to.y())});
}

void TestSelection::dragAndClickSelectWithoutDrawing()
{
    const QString before = map().savestring();
    dragselect(QPoint(5, 6), QPoint(2, 4));
    QCOMPARE(selected(), QRect(QPoint(2, 4), QPoint(5, 6)));

    // A click selects one cell and puts the cursor there.
    press(_frame, middle(7, 3), Qt::LeftButton);
    release(_frame, middle(7, 3), Qt::LeftButton);
    QCOMPARE(selected(), QRect(7, 3, 1, 1));
    QCOMPARE(QPoint(_frame->cursor().x(), _frame->cursor().y()), QPoint(7, 3));

    // A drag beyond the canvas selects up to the map's last cell.
    drag(_frame, middle(9, 8), {QPoint(_frame->width() - 1, _frame->height() - 1)});
    QCOMPARE(selected(), QRect(QPoint(9, 8), QPoint(11, 9)));

    QCOMPARE(map().savestring(), before);
    QCOMPARE(_fixture.snapshots->count(), 0);
}

void TestSelection::selectionStaysWhenTheModeChanges()
{
    dragselect(QPoint(1, 1), QPoint(3, 2));
    _panel->boxdrawbutton->setChecked(true);
    QCOMPARE(selected(), QRect(1, 1, 3, 2));
    // The selection is painted over the map in the box mode as well: the
    // fill tints a cell inside it.
    const QImage shot = _frame->grab().toImage();
    const QImage plain = [this] {
        const QRect keep = *selected();
        _frame->selection()->clear();
        const QImage image = _frame->grab().toImage();
        _frame->selection()->select(keep);
        return image;
    }();
    const QPoint inside = _frame->cellrect(3, 2).center();
    QVERIFY(shot.pixel(inside) != plain.pixel(inside));
    const QPoint outside = _frame->cellrect(6, 6).center();
    QCOMPARE(shot.pixel(outside), plain.pixel(outside));
    // Copy and the wall box act on it in any mode; Delete is the cursor's.
    QVERIFY(_commands->copyact->isEnabled());
    QVERIFY(_commands->wallboxact->isEnabled());
    QVERIFY(!_commands->deleteact->isEnabled());
    QVERIFY(!_commands->fillact->isEnabled());
}

// Shift + arrow extends from the cursor, the label names the selection in
// view coordinates; in the other modes Shift + arrow still walk-draws.
void TestSelection::keyboardSelectionAndLabel()
{
    _panel->selectbutton->setChecked(true);
    press(_frame, middle(4, 5), Qt::LeftButton);
    release(_frame, middle(4, 5), Qt::LeftButton);
    // The pointer leaves: the label follows the cursor.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(_frame, &leave);
    _frame->selection()->clear();
    const QString before = map().savestring();
    for (Qt::Key k :
         {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Up, Qt::Key_Up})
        key(k, Qt::ShiftModifier);
    QCOMPARE(selected(), QRect(QPoint(4, 3), QPoint(8, 5)));
    QCOMPARE(_panel->detail->text().section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("(4, 6) – (8, 4) 5 × 3"));
    // Back over the start: the span turns about where it started.
    for (int i = 0; i < 6; ++i)
        key(Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(selected(), QRect(QPoint(2, 3), QPoint(4, 5)));
    QCOMPARE(map().savestring(), before);

    // A plain arrow leaves the selection: the cursor is where a paste goes.
    key(Qt::Key_Down);
    QVERIFY(!selected());
    QCOMPARE(_panel->detail->text().section(QLatin1Char('\n'), 0, 0), QStringLiteral("(2, 5)"));

    _panel->growdrawbutton->setChecked(true);
    key(Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(!selected());
    QCOMPARE(map().getdata(3, 4, QLatin1Char('h')), 1);
}

void TestSelection::selectAllAndEscape()
{
    key(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(selected(), QRect(0, 0, 12, 10));
    QCOMPARE(_panel->detail->text().section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("(0, 9) – (11, 0) 12 × 10"));
    key(Qt::Key_Escape);
    QVERIFY(!selected());
}

// Both types hold the same text, and the reader reads it back as the region.
void TestSelection::copyPutsTheRegionOnTheClipboard()
{
    _frame->selection()->select(QRect(1, 1, 3, 2));
    key(Qt::Key_C, Qt::ControlModifier);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    const QString text = QString::fromUtf8(data->data(RegionCommands::mimetype));
    QCOMPARE(data->text(), text);
    QCOMPARE(text, MapRegion::copytext(map(), QRect(1, 1, 3, 2)));
    MapEngine read(1, 1, 1, 1, 0, 0);
    QVERIFY(read.loadfromstring(text));
    QCOMPARE(QSize(read.width(), read.height()), QSize(3, 2));
    QCOMPARE(read.getmark(1, 1), QStringLiteral("宝"));
    QCOMPARE(_fixture.snapshots->count(), 0);
}

// Copy, a plain arrow to the new place, paste: the room is there too, what
// was pasted is selected.
void TestSelection::copyAndPasteARoom()
{
    dragselect(QPoint(1, 1), QPoint(3, 2));
    key(Qt::Key_C, Qt::ControlModifier);
    press(_frame, middle(6, 5), Qt::LeftButton);
    release(_frame, middle(6, 5), Qt::LeftButton);
    key(Qt::Key_Escape);
    key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(selected(), QRect(6, 5, 3, 2));

    MapEngine expected = roommap();
    MapRegion::paste(expected, *MapRegion::extract(roommap(), QRect(1, 1, 3, 2)), QPoint(6, 5));
    QCOMPARE(map().savestring(), expected.savestring());
    QCOMPARE(map().getdata(7, 5, QLatin1Char('h')), 2);
    QCOMPARE(map().getmark(7, 6), QStringLiteral("宝"));
    QCOMPARE(_fixture.snapshots->count(), 1);
}

// A map's text copied from anywhere pastes as a region, on the selection's
// top-left cell when there is a selection.
void TestSelection::pasteFromPlainText()
{
    MapEngine source(2, 2, 1, 1, 100, 100);
    source.growwall(0, 0, 1, 1, false, true);
    QGuiApplication::clipboard()->setText(source.savestring());
    _frame->selection()->select(QRect(8, 7, 3, 3));
    key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(selected(), QRect(8, 7, 2, 2));
    for (int i = 8; i <= 9; ++i) {
        QCOMPARE(map().getdata(i, 7, QLatin1Char('h')), 1);
        QCOMPARE(map().getdata(i, 9, QLatin1Char('h')), 1);
    }
    QCOMPARE(map().getdata(10, 8, QLatin1Char('v')), 1);
}

void TestSelection::pasteOfTextThatIsNoMapSaysWhy()
{
    const QString before = map().savestring();
    QGuiApplication::clipboard()->setText(QStringLiteral("宝箱の部屋"));
    key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(map().savestring(), before);
    QCOMPARE(_fixture.snapshots->count(), 0);
    QCOMPARE(_messages->count(), 1);
    QVERIFY(_messages->at(0).at(0).toString().startsWith(
        QStringLiteral("クリップボードの内容はマップではありません")));
}

void TestSelection::pasteClippedSaysHowMuch()
{
    _frame->selection()->select(QRect(1, 1, 3, 2));
    key(Qt::Key_C, Qt::ControlModifier);
    _frame->selection()->select(QRect(10, 9, 1, 1));
    key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(selected(), QRect(10, 9, 2, 1));
    QCOMPARE(_messages->last().at(0).toString(),
             QStringLiteral("4 マスがマップの外にはみ出したため、その部分は貼り付けていません"));
}

// The drag's outline follows the pointer; the release moves the region as
// one Undo step.
void TestSelection::dragInsideTheSelectionMovesIt()
{
    dragselect(QPoint(1, 1), QPoint(3, 2));
    const QImage before = _frame->grab().toImage();
    press(_frame, middle(2, 2), Qt::LeftButton);
    move(_frame, middle(6, 5), Qt::LeftButton);
    // The outline under the pointer: the grid line at the new top-left corner changed.
    const QImage during = _frame->grab().toImage();
    const QRect target = _frame->cellrect(5, 4);
    QVERIFY(during.pixel(target.topLeft() + QPoint(1, 0)) !=
            before.pixel(target.topLeft() + QPoint(1, 0)));
    release(_frame, middle(6, 5), Qt::LeftButton);

    MapEngine expected = roommap();
    MapRegion::move(expected, QRect(1, 1, 3, 2), QPoint(5, 4));
    QCOMPARE(map().savestring(), expected.savestring());
    QCOMPARE(selected(), QRect(5, 4, 3, 2));
    QCOMPARE(map().getdata(1, 1, QLatin1Char('h')), 0);
    QCOMPARE(_fixture.snapshots->count(), 1);
}

void TestSelection::cutAndDeleteClear()
{
    MapEngine cleared = roommap();
    MapRegion::clear(cleared, QRect(1, 1, 3, 2));

    dragselect(QPoint(1, 1), QPoint(3, 2));
    key(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(map().savestring(), cleared.savestring());
    QCOMPARE(QGuiApplication::clipboard()->text(),
             MapRegion::copytext(roommap(), QRect(1, 1, 3, 2)));

    map().loadfromstring(roommap().savestring());
    key(Qt::Key_Delete);
    QCOMPARE(map().savestring(), cleared.savestring());
    QCOMPARE(_fixture.snapshots->count(), 2);
}

// Without the selection mode Delete clears the cursor's note as before.
void TestSelection::deleteOutsideTheModeClearsTheCursorNote()
{
    _frame->selection()->select(QRect(1, 1, 3, 2));
    for (Qt::Key k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down})
        key(k);
    QCOMPARE(selected(), QRect(1, 1, 3, 2));
    key(Qt::Key_Delete);
    QCOMPARE(map().getmark(2, 2), QString());
    QCOMPARE(map().getdata(1, 1, QLatin1Char('h')), 1);
    QCOMPARE(selected(), QRect(1, 1, 3, 2));
}

void TestSelection::wallBoxEqualsABoxDrag()
{
    const QString start = map().savestring();
    // From the keyboard: Shift + arrows select, Ctrl+B draws the room.
    _panel->selectbutton->setChecked(true);
    press(_frame, middle(5, 3), Qt::LeftButton);
    release(_frame, middle(5, 3), Qt::LeftButton);
    for (Qt::Key k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down})
        key(k, Qt::ShiftModifier);
    key(Qt::Key_B, Qt::ControlModifier);
    const QString boxed = map().savestring();
    QVERIFY(boxed != start);

    map().loadfromstring(start);
    _frame->selection()->clear();
    _panel->boxdrawbutton->setChecked(true);
    drag(_frame, middle(5, 3), {middle(7, 6)});
    QCOMPARE(boxed, map().savestring());
}

void TestSelection::spaceEqualsABackgroundDrag()
{
    const QString start = map().savestring();
    _panel->backcolorbox->color = QColor(0x12, 0x34, 0x56);
    dragselect(QPoint(2, 2), QPoint(4, 5));
    key(Qt::Key_Space);
    const QString filled = map().savestring();
    QCOMPARE(map().getbackcolor(3, 4), QStringLiteral("#123456"));

    map().loadfromstring(start);
    _frame->selection()->clear();
    _panel->backcolorbutton->setChecked(true);
    drag(_frame, middle(2, 2), {middle(4, 5)});
    QCOMPARE(filled, map().savestring());
}

void TestSelection::eachOperationIsOneUndoStep_data()
{
    QTest::addColumn<QString>("operation");
    for (const char *name : {"paste", "cut", "delete", "wallbox", "fill", "move"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestSelection::eachOperationIsOneUndoStep()
{
    QFETCH(QString, operation);
    _panel->selectbutton->setChecked(true);
    _frame->selection()->select(QRect(1, 1, 3, 2));
    _commands->copy();
    _frame->selection()->select(QRect(1, 1, 4, 3));
    const QString before = map().savestring();
    const QHash<QString, std::function<void()>> run{
        {QStringLiteral("paste"),
         [this] {
             _frame->selection()->select(QRect(6, 6, 1, 1));
             _commands->paste();
         }},
        {QStringLiteral("cut"), [this] { _commands->cut(); }},
        {QStringLiteral("delete"), [this] { _commands->remove(); }},
        {QStringLiteral("wallbox"), [this] { _commands->wallbox(); }},
        {QStringLiteral("fill"), [this] { _commands->fill(); }},
        {QStringLiteral("move"), [this] { _commands->move(QRect(1, 1, 4, 3), QPoint(5, 5)); }},
    };
    run.value(operation)();
    const QString after = map().savestring();
    QVERIFY(after != before);
    QCOMPARE(_fixture.snapshots->count(), 1);
    QCOMPARE(testhistory()->undo(), before);
    QCOMPARE(testhistory()->redo(), after);
}

// A text field keeps Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V and Delete for its own
// text while a selection exists in the selection mode.
void TestSelection::textFieldsKeepTheirShortcuts()
{
    auto *field = new QLineEdit(_panel);
    field->show();
    dragselect(QPoint(1, 1), QPoint(3, 2));
    const QString before = map().savestring();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());

    QTest::keyClicks(field, QStringLiteral("abc"));
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
    key(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(field->text(), QString());
    key(Qt::Key_V, Qt::ControlModifier);
    key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field->text(), QStringLiteral("abcabc"));
    key(Qt::Key_Home);
    key(Qt::Key_Delete);
    QCOMPARE(field->text(), QStringLiteral("bcabc"));

    // A list takes Ctrl+A and Delete as keys of its own, with no shortcut
    // override: the map's actions must not be reachable from it either.
    auto *list = new QListWidget(_panel);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->addItems({QStringLiteral("1F"), QStringLiteral("2F")});
    list->show();
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    key(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(list->selectedItems().size(), 2);
    key(Qt::Key_Delete);
    key(Qt::Key_Space);
    key(Qt::Key_B, Qt::ControlModifier);

    QCOMPARE(selected(), QRect(1, 1, 3, 2));
    QCOMPARE(map().savestring(), before);
    QCOMPARE(_fixture.snapshots->count(), 0);
    QVERIFY(_messages->isEmpty());
}

QImage TestSelection::shown() const
{
    const QRect visible = _frame->visibleRegion().boundingRect();
    const QImage window = QGuiApplication::primaryScreen()->grabWindow(_panel->winId()).toImage();
    return window.copy(QRect(_frame->mapTo(_panel, visible.topLeft()), visible.size()))
        .convertToFormat(QImage::Format_RGB32);
}

QImage TestSelection::painted() const
{
    const QRect visible = _frame->visibleRegion().boundingRect();
    return _frame->grab(visible).toImage().convertToFormat(QImage::Format_RGB32);
}

// Each operation from its key shows on the canvas as soon as the events are
// handled, with nothing else repainting it: the walls it draws or clears lie
// under the selection's outline, which itself may stay as it was.
void TestSelection::operationsShowAtOnce_data()
{
    QTest::addColumn<QRect>("cells");
    QTest::addColumn<int>("keycode");
    QTest::addColumn<int>("modifiers");
    const QRect room(1, 1, 3, 2);
    const QRect empty(5, 3, 3, 4);
    QTest::newRow("wall box") << empty << int(Qt::Key_B) << int(Qt::ControlModifier);
    QTest::newRow("delete") << room << int(Qt::Key_Delete) << int(Qt::NoModifier);
    QTest::newRow("fill") << empty << int(Qt::Key_Space) << int(Qt::NoModifier);
    QTest::newRow("cut") << room << int(Qt::Key_X) << int(Qt::ControlModifier);
}

void TestSelection::operationsShowAtOnce()
{
    QFETCH(QRect, cells);
    QFETCH(int, keycode);
    QFETCH(int, modifiers);
    _panel->backcolorbox->color = QColor(0x12, 0x34, 0x56);
    dragselect(cells.topLeft(), cells.bottomRight());
    QCoreApplication::processEvents();
    QCOMPARE(shown(), painted());
    const QString before = map().savestring();

    key(Qt::Key(keycode), Qt::KeyboardModifiers(modifiers));
    QVERIFY(map().savestring() != before);
    QCoreApplication::processEvents();
    QCOMPARE(shown(), painted());
}

QTEST_MAIN(TestSelection)
#include "tst_selection.moc"
