#include "mainframe.h"

#include "colorbox.h"
#include "colortext.h"
#include "detaildialog.h"
#include "karvelocolordialog.h"
#include "mapengine.h"
#include "mapframe.h"
#include "mapimages.h"
#include "mapscrollarea.h"
#include "menuiconstyle.h"
#include "regioncommands.h"
#include "selectiontool.h"
#include "setoriginedialog.h"
#include "settings.h"
#include "uifont.h"
#include "floor.h"
#include "version.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTextEdit>

#include <algorithm>
#include <initializer_list>

namespace {

// Name of the dynamic property in which a wall menu keeps the cell (world
// coordinates) of the edge it was last opened for.
const char *const wallmenucell = "cell";

// An edge the map draws and the document carries: the top edges of the
// cells and of the bottom border row ("h"), the left edges of the cells and
// of the right border column ("v").
bool isdrawnedge(const MapEngine &map, int x, int y, const QString &direction)
{
    if (direction == QLatin1String("h"))
        return x >= 0 && x < map.width() && y >= 0 && y <= map.height();
    if (direction == QLatin1String("v"))
        return x >= 0 && x <= map.width() && y >= 0 && y < map.height();
    return false;
}

bool iscell(const MapEngine &map, int x, int y)
{
    return x >= 0 && x < map.width() && y >= 0 && y < map.height();
}

} // namespace

MainFrame::MainFrame(QWidget *parent, const QString &latestversion) : QFrame(parent)
{
    setFont(uifont());
    createwidgets();
    layoutwidgets();
    connectsignals();
    showupdate(latestversion);
    // Keys chart from the start, without a click on the map first.
    mapframe->setFocus();
}

void MainFrame::createwidgets()
{
    mapframe = new MapFrame(this);
    mapframe->setObjectName(QStringLiteral("mapframe"));
    _scrollarea = new MapScrollArea(mapframe, this);
    _scrollarea->setObjectName(QStringLiteral("scrollarea"));

    detail = new QLabel(this);
    detail->setObjectName(QStringLiteral("detail"));
    detail->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    detail->setMinimumHeight(100);
    detail->setMaximumHeight(100);
    // The label takes the width the layout gives it and never asks for more:
    // a long line of a detail must not widen the window.
    detail->setSizePolicy(QSizePolicy::Ignored, detail->sizePolicy().verticalPolicy());

    // Siblings under one parent, so the three modes exclude each other.
    boxdrawbutton = new QRadioButton(QStringLiteral("ボックス形式で壁を描画(&B)"), this);
    boxdrawbutton->setObjectName(QStringLiteral("boxdrawbutton"));
    boxdrawbutton->setChecked(true);
    growdrawbutton = new QRadioButton(QStringLiteral("足跡形式で壁を描画(&G)"), this);
    growdrawbutton->setObjectName(QStringLiteral("growdrawbutton"));
    backcolorbutton = new QRadioButton(QStringLiteral("背景色(&C)"), this);
    backcolorbutton->setObjectName(QStringLiteral("backcolorbutton"));
    selectbutton = new QRadioButton(QStringLiteral("範囲選択(&R)"), this);
    selectbutton->setObjectName(QStringLiteral("selectbutton"));

    setbackcolorbutton = new QPushButton(QStringLiteral("背景色を設定(&S)..."), this);
    setbackcolorbutton->setObjectName(QStringLiteral("setbackcolorbutton"));

    backcolorbox = new ColorBox(this);
    backcolorbox->setObjectName(QStringLiteral("backcolorbox"));
    backcolorbox->setMinimumSize(30, 30);

    for (QWidget *w :
         std::initializer_list<QWidget *>{boxdrawbutton, growdrawbutton, backcolorbutton,
                                          selectbutton, setbackcolorbutton, backcolorbox})
        w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Choosing a mode with the mouse leaves the keys with the map; Tab still
    // reaches the buttons.
    for (QWidget *w : std::initializer_list<QWidget *>{
             boxdrawbutton, growdrawbutton, backcolorbutton, selectbutton, setbackcolorbutton})
        w->setFocusPolicy(Qt::TabFocus);
}

void MainFrame::showupdate(const QString &latestversion)
{
    // An empty version means no lookup was made; any other text that is not
    // exactly the running version, an older one included, brings the notice.
    if (update || latestversion.isEmpty() || latestversion == projectversion)
        return;
    update = new QLabel(this);
    update->setObjectName(QStringLiteral("update"));
    update->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The version comes from the network and the address from the settings
    // file: neither may break out of the link. Qt reads a value in single
    // quotes as it stands, without entities, so the address goes in as it is
    // ("&" included) and only its quotes are encoded.
    QString url = projecturl();
    url.replace(QLatin1Char('\''), QLatin1String("%27"));
    update->setText(QStringLiteral("<a href='%1'>最新のKarvelo(%2)がダウンロードできます。</a>")
                        .arg(url, latestversion.toHtmlEscaped()));
    update->setOpenExternalLinks(true);
    // Below everything else, once the answer has come.
    static_cast<QGridLayout *>(layout())->addWidget(update, 6, 0, 1, 3);
    update->show();
}

void MainFrame::layoutwidgets()
{
    auto *layout = new QGridLayout(this);
    layout->addWidget(_scrollarea, 0, 0, 1, 3);
    layout->addWidget(detail, 1, 0, 5, 1);
    layout->addWidget(boxdrawbutton, 1, 1, 1, 2);
    layout->addWidget(growdrawbutton, 2, 1, 1, 2);
    layout->addWidget(backcolorbutton, 3, 1, 1, 2);
    layout->addWidget(selectbutton, 4, 1, 1, 2);
    layout->addWidget(setbackcolorbutton, 5, 1, 1, 1);
    layout->addWidget(backcolorbox, 5, 2, 1, 1);
}

void MainFrame::connectsignals()
{
    h_wall_menu = create_wall_menu(QStringLiteral("h"));
    v_wall_menu = create_wall_menu(QStringLiteral("v"));
    connect(mapframe, &MapFrame::mouse_moved, this, &MainFrame::mouse_moved);
    connect(mapframe, &MapFrame::mouse_released, this, &MainFrame::mouse_released);
    connect(mapframe, &MapFrame::mouse_drag_released, this, &MainFrame::mouse_drag_released);
    connect(this, &MainFrame::create_wall_menu_triggered_signal, this,
            &MainFrame::create_wall_menu_triggered);
    connect(setbackcolorbutton, &QPushButton::clicked, this,
            &MainFrame::setbackcolorbutton_clicked);

    connect(mapframe, &MapFrame::mouse_left, this, &MainFrame::mouse_left);
    connect(mapframe, &MapFrame::cursor_moved, this, &MainFrame::cursor_moved);
    connect(mapframe, &MapFrame::cursor_walked, this, &MainFrame::cursor_walked);
    // A typed digit is the same edit as that code chosen in the wall menu.
    connect(mapframe, &MapFrame::cursor_edge_typed, this, &MainFrame::create_wall_menu_triggered);
    connect(mapframe, &MapFrame::cursor_entered, this, &MainFrame::cursor_entered);
    connect(mapframe, &MapFrame::cursor_filled, this, &MainFrame::cursor_filled);
    connect(mapframe, &MapFrame::cursor_cleared, this, &MainFrame::cursor_cleared);
    // The keys go back to the map once a wall menu closes, chosen or not.
    for (QMenu *menu : {h_wall_menu, v_wall_menu})
        connect(menu, &QMenu::aboutToHide, mapframe, [this] { givekeystomap(); });

    regioncommands = new RegionCommands(this);
    connect(selectbutton, &QRadioButton::toggled, this, [this](bool on) {
        mapframe->selectmode = on;
        regioncommands->updateactions();
    });
    connect(mapframe->selection(), &SelectionTool::changed, this, &MainFrame::selectionchanged);
}

QMenu *MainFrame::create_wall_menu(const QString &direction)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(direction + QStringLiteral("_wall_menu"));
    menu->setProperty(wallmenucell, QPoint());
    const QChar letter = direction.isEmpty() ? QChar() : direction.at(0);
    // The icons keep the tiles' own size: the arrows of the directed kinds
    // are lost in a 16-pixel square.
    const QSize tile = mapimages()->wall(0, letter).size();
    menu->setStyle(new MenuIconStyle(std::max({24, tile.width(), tile.height()}), menu));
    // The item of the edge's current code is checked when the menu opens.
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    for (int code = 0; code <= 9; ++code) {
        auto *action = new QAction(mapimages()->text(code, letter), this);
        action->setIcon(mapimages()->icon(code, letter));
        action->setCheckable(true);
        group->addAction(action);
        // The cell is read when the action is chosen, not when it is made.
        connect(action, &QAction::triggered, this, [this, menu, direction, code] {
            const QPoint cell = menu->property(wallmenucell).toPoint();
            emit create_wall_menu_triggered_signal(cell.x(), cell.y(), direction, code);
        });
        menu->addAction(action);
    }
    return menu;
}

void MainFrame::recordedit()
{
    // The floor tells the canvas, which repaints at once.
    if (Floor *floor = mapframe->floor())
        floor->record();
}

MapEngine *MainFrame::map() const
{
    return mapframe->map();
}

void MainFrame::setfloor(Floor *floor)
{
    if (Floor *shown = this->floor())
        disconnect(shown, nullptr, this, nullptr);
    mapframe->setfloor(floor);
    // After every edit, Undo, Redo and load the label shows the note as it
    // now is, without waiting for the pointer to move.
    if (floor)
        connect(floor, &Floor::contentchanged, this, &MainFrame::refreshdetail);
    _detailcell.reset();
    // The view goes to the cell the cursor landed on, as for a key move.
    if (map())
        scrolltocell(mapframe->cursor().x(), mapframe->cursor().y());
    // A label that shows a cell shows the new floor's.
    if (!detail->text().isEmpty())
        showcursorcell();
}

Floor *MainFrame::floor() const
{
    return mapframe->floor();
}

// Without a window manager nothing activates the main window again when a
// dialog closes, and the keys would go nowhere.
void MainFrame::givekeystomap()
{
    window()->activateWindow();
    mapframe->setFocus();
}

void MainFrame::showcursorcell()
{
    _detailcell = std::nullopt;
    _labelshown = true;
    refreshdetail();
}

// The label names the selection as it changes, with the cell it is about.
void MainFrame::selectionchanged()
{
    _labelshown = true;
    refreshdetail();
}

void MainFrame::mouse_moved(int x, int y, int b)
{
    _detailcell = QPoint(x, y);
    _labelshown = true;
    showdetail(x, y);
    // A drag that reaches the edge of the view takes the view along, so a
    // room larger than the view is drawn in one drag.
    if (b != Qt::NoButton)
        _scrollarea->autoscroll(mapframe->pointerpos());
    // The drag rectangle follows the pointer. Only where it was and where it
    // now goes is repainted: the rest of the canvas has not changed, and a
    // move without a button held repaints nothing.
    mapframe->repaint(mapframe->dragdamage());
}

// Only the lines that fit under the coordinates, each elided to the label's
// width, so the work per move does not grow with the detail's length.
void MainFrame::showdetail(int x, int y)
{
    if (!map())
        return;
    const MapEngine &map = *this->map();
    const QFontMetrics metrics(detail->font());
    const QRect room = detail->contentsRect();
    const int width = qMax(room.width(), 1);
    // The first line holds the coordinates, after the selection while there is one.
    const std::optional<QRect> selected = mapframe->selection()->rect();
    const int first = selected ? 2 : 1;
    const int lines = qMax(room.height() / qMax(metrics.lineSpacing(), 1) - first, 1);
    // Every character is at least a pixel wide: a line cut at width
    // characters still reaches the edge, where it is elided.
    const QStringList head = MapEngine::unescapehead(map.getnote(x, y).detail, lines, width);
    QString text = QStringLiteral("(%1, %2)").arg(map.viewx(x)).arg(map.viewy(y));
    if (selected)
        text = RegionCommands::describe(map, *selected) + QLatin1Char('\n') + text;
    for (const QString &line : head)
        text += QLatin1Char('\n') + metrics.elidedText(line, Qt::ElideRight, width);
    detail->setText(text);
}

void MainFrame::refreshdetail()
{
    // Empty until the pointer or the keys first pointed at a cell.
    if (!_labelshown)
        return;
    if (_detailcell) {
        showdetail(_detailcell->x(), _detailcell->y());
        return;
    }
    // The cursor as the map now holds it: an Undo may have shrunk the map.
    const CellCursor cursor = mapframe->cursor();
    showdetail(cursor.x(), cursor.y());
}

// Corners outside the map are clamped into it; a rectangle with no cell of
// the map changes nothing, so documents never collect notes nobody sees.
void MainFrame::mouse_drag_released(int x1, int y1, int x2, int y2, int eraseonly)
{
    if (!map())
        return;
    MapEngine &map = *this->map();
    const int lastx = map.width() - 1;
    const int lasty = map.height() - 1;
    if (std::max(x1, x2) < 0 || std::min(x1, x2) > lastx || std::max(y1, y2) < 0 ||
        std::min(y1, y2) > lasty)
        return;
    x1 = std::clamp(x1, 0, lastx);
    x2 = std::clamp(x2, 0, lastx);
    y1 = std::clamp(y1, 0, lasty);
    y2 = std::clamp(y2, 0, lasty);
    const bool erase = eraseonly != 0;
    if (boxdrawbutton->isChecked()) {
        map.growwall(x1, y1, x2, y2, erase, true);
    } else if (growdrawbutton->isChecked()) {
        map.growwall(x1, y1, x2, y2, erase, false);
    } else if (backcolorbutton->isChecked()) {
        const QString color = erase ? QString() : getcolorstring(backcolorbox->color);
        map.fillbackcolor(x1, y1, x2, y2, color);
    }
    recordedit();
}

void MainFrame::mouse_released(int x1, int y1, const QString &direction)
{
    if (mapframe->setoriginemode) {
        setorigine(x1, y1);
        return;
    }
    if (direction == QLatin1String("c"))
        editnote(x1, y1);
    else
        popupwallmenu(x1, y1, direction);
}

// The margins report cells outside the map; they get no dialog.
void MainFrame::editnote(int x, int y)
{
    if (!map() || !iscell(*map(), x, y))
        return;
    const MapEngine &map = *this->map();
    Floor *floor = this->floor();
    DetailDialog dialog(this);
    dialog.setvalue(map.viewx(x), map.viewy(y), map.getmark(x, y), map.getdetail(x, y),
                    getcolorfromstring(map.getforecolor(x, y)));
    dialog.exec_();
    givekeystomap();
    // OK with nothing changed is no edit: no history step, no unsaved change.
    if (dialog.result() != QDialog::Accepted || !dialog.changed())
        return;
    // The dialog ran its own event loop: the note goes to the floor it was
    // asked for, reached again through it.
    if (floor != this->floor() || !this->map())
        return;
    MapEngine &edited = *this->map();
    // Only what the user changed is written: the other fields keep their
    // stored text, which the dialog may show differently (a long mark cut,
    // a colour text as the swatch's colour, a backslash not doubled).
    if (dialog.markchanged())
        edited.setmark(x, y, dialog.mark());
    if (dialog.detailchanged())
        edited.setdetail(x, y, dialog.detail());
    if (dialog.colorchanged())
        edited.setforecolor(x, y, getcolorstring(dialog.forecolorbox->color));
    recordedit();
}

// Only edges the map draws get a menu: the others lie outside the edge grid
// or would hold a code nobody sees.
void MainFrame::popupwallmenu(int x, int y, const QString &direction)
{
    if (!map() || !isdrawnedge(*map(), x, y, direction))
        return;
    QMenu *menu = direction == QLatin1String("h") ? h_wall_menu : v_wall_menu;
    menu->setProperty(wallmenucell, QPoint(x, y));
    const int code = map()->getdata(x, y, direction.at(0));
    if (QAction *current = menu->actions().value(code))
        current->setChecked(true);
    menu->popup(QCursor::pos());
}

void MainFrame::create_wall_menu_triggered(int x1, int y1, const QString &direction, int wall)
{
    if (!map())
        return;
    MapEngine &map = *this->map();
    if (!isdrawnedge(map, x1, y1, direction))
        return;
    map.setdata(x1, y1, direction.at(0), wall);
    recordedit();
}

void MainFrame::setbackcolorbutton_clicked()
{
    KarveloColorDialog dialog(this, config().customcolor());
    dialog.setCurrentColor(backcolorbox->color);
    dialog.exec_();
    // Custom colours edited in a cancelled dialog are kept as well.
    config().setcustomcolor(dialog.config());
    if (dialog.result() != QDialog::Accepted)
        return;
    backcolorbox->color = dialog.currentColor();
    backcolorbox->update();
    // The next drag paints with the new colour.
    backcolorbutton->setChecked(true);
}

// The origin procedure: the clicked cell, which may lie outside the map, is
// to show the coordinates entered. Origin mode ends whatever the answer.
void MainFrame::setorigine(int x, int y)
{
    if (!map())
        return;
    const MapEngine &map = *this->map();
    Floor *floor = this->floor();
    SetOrigineDialog dialog(this);
    dialog.setcurrent(map.viewx(x), map.viewy(y), map.signx(), map.signy());
    dialog.exec_();
    givekeystomap();
    if (dialog.result() == QDialog::Accepted && floor == this->floor() && this->map()) {
        MapEngine &edited = *this->map();
        // The chosen cell's view coordinate under the new signs and the old
        // offsets, in 64 bits so that a hand-made offset cannot overflow.
        const int signx = dialog.signx();
        const int signy = dialog.signy();
        const qint64 viewx = qint64(x) * signx + edited.offsetx();
        const qint64 viewy = qint64(y) * signy + edited.offsety();
        QString error;
        // Coordinates the document could not carry are refused, the map unchanged.
        if (edited.rebase(signx, signy, dialog.originex() - viewx + edited.offsetx(),
                          dialog.originey() - viewy + edited.offsety(), &error))
            recordedit();
        else
            emit edit_refused(QStringLiteral("座標設定"), error);
    }
    mapframe->setoriginemode = false;
    // The rulers show view coordinates: the canvas tells them as it repaints.
    mapframe->update();
    // The label shows view coordinates: it follows the new origin at once
    // rather than at the next pointer move.
    refreshdetail();
}

// The whole cell with its walls, so that a door on the faced edge shows too.
void MainFrame::cursor_moved(int x, int y)
{
    scrolltocell(x, y);
    showcursorcell();
}

void MainFrame::scrolltocell(int x, int y)
{
    const QRect cell = mapframe->tocanvas(mapframe->cellrect(x, y).adjusted(
        -mapframe->marginx(), -mapframe->marginy(), mapframe->marginx(), mapframe->marginy()));
    const QPoint centre = cell.center();
    _scrollarea->ensureVisible(centre.x(), centre.y(), cell.width() / 2 + 1, cell.height() / 2 + 1);
}

// One step of a corridor, drawn exactly as a footprint drag from the old
// cell to the new one.
void MainFrame::cursor_walked(int x1, int y1, int x2, int y2)
{
    if (!map())
        return;
    MapEngine &map = *this->map();
    if (!iscell(map, x1, y1) || !iscell(map, x2, y2))
        return;
    map.growwall(x1, y1, x2, y2, false, false);
    recordedit();
}

// As a centre click: the detail dialog, or the origin in origin mode.
void MainFrame::cursor_entered(int x, int y)
{
    mouse_released(x, y, QStringLiteral("c"));
    showcursorcell();
}

// As a one-cell background drag; in the wall modes Space does nothing.
void MainFrame::cursor_filled(int x, int y)
{
    if (backcolorbutton->isChecked())
        mouse_drag_released(x, y, x, y, 0);
}

// The whole note goes, its mark colour too: an entry without mark, detail
// and background is not written, so a colour left behind would not survive
// a save or an Undo anyway. The entry leaves the table, as a reading of the
// text would leave it, rather than stay as an empty note; a cell whose
// document text does not change gets no Undo step that would undo nothing.
void MainFrame::cursor_cleared(int x, int y)
{
    if (!map())
        return;
    MapEngine &map = *this->map();
    const Note *note = iscell(map, x, y) ? map.findnote(x, y) : nullptr;
    if (!note)
        return;
    const bool written = note->written();
    map.removenote(x, y);
    if (written)
        recordedit();
    showcursorcell();
}

void MainFrame::mouse_left()
{
    showcursorcell();
}
