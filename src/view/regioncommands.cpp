#include "regioncommands.h"

#include "colorbox.h"
#include "colortext.h"
#include "mainframe.h"
#include "mapengine.h"
#include "mapframe.h"
#include "mapregion.h"
#include "selectiontool.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRadioButton>

#include <memory>

const QString RegionCommands::mimetype = QStringLiteral("application/x-karvelo");

RegionCommands::RegionCommands(MainFrame *panel) : QObject(panel), _panel(panel)
{
    // The platform's own keys where there are some, so that Ctrl+Insert
    // and Shift+Insert copy and paste as in any other program.
    const auto standard = [](QKeySequence::StandardKey key) {
        return QKeySequence::keyBindings(key);
    };
    copyact = makeaction("copyact", QStringLiteral("コピー(&C)"), standard(QKeySequence::Copy),
                         &RegionCommands::copy);
    cutact = makeaction("cutact", QStringLiteral("切り取り(&T)"), standard(QKeySequence::Cut),
                        &RegionCommands::cut);
    pasteact = makeaction("pasteact", QStringLiteral("貼り付け(&P)"), standard(QKeySequence::Paste),
                          &RegionCommands::paste);
    deleteact = makeaction("deleteact", QStringLiteral("削除(&D)"), {QKeySequence(Qt::Key_Delete)},
                           &RegionCommands::remove);
    selectallact = makeaction("selectallact", QStringLiteral("すべて選択(&A)"),
                              standard(QKeySequence::SelectAll), &RegionCommands::selectall);
    wallboxact = makeaction("wallboxact", QStringLiteral("選択範囲を壁で囲む(&K)"),
                            {QKeySequence(Qt::CTRL | Qt::Key_B)}, &RegionCommands::wallbox);
    fillact = makeaction("fillact", QStringLiteral("背景色で塗る(&B)"),
                         {QKeySequence(Qt::Key_Space)}, &RegionCommands::fill);
    SelectionTool *selection = panel->mapframe->selection();
    connect(selection, &SelectionTool::changed, this, &RegionCommands::updateactions);
    connect(selection, &SelectionTool::moved, this, &RegionCommands::move);
    updateactions();
}

// Added to the canvas with a context of the canvas and its children: the
// keys reach the map only while it has the focus, and a text field anywhere
// else keeps them. The window adds the same actions to its menu.
QAction *RegionCommands::makeaction(const char *name, const QString &text,
                                    const QList<QKeySequence> &keys, void (RegionCommands::*slot)())
{
    auto *action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, slot);
    _panel->mapframe->addAction(action);
    return action;
}

// The floor's signal repaints the canvas whole at once, the walls under the
// selection's outline too: a second repaint here would only cost time.
void RegionCommands::recorded()
{
    _panel->recordedit();
}

MapEngine *RegionCommands::map() const
{
    return _panel->map();
}

void RegionCommands::updateactions()
{
    const bool selected = bool(_panel->mapframe->selection()->rect());
    const bool selectmode = _panel->selectbutton->isChecked();
    copyact->setEnabled(selected);
    cutact->setEnabled(selected);
    wallboxact->setEnabled(selected);
    // Delete and Space keep their meaning at the cursor in the other modes.
    deleteact->setEnabled(selected && selectmode);
    fillact->setEnabled(selected && selectmode);
}

QString RegionCommands::describe(const MapEngine &map, const QRect &cells)
{
    return QStringLiteral("(%1, %2) – (%3, %4) %5 × %6")
        .arg(map.viewx(cells.left()))
        .arg(map.viewy(cells.top()))
        .arg(map.viewx(cells.right()))
        .arg(map.viewy(cells.bottom()))
        .arg(cells.width())
        .arg(cells.height());
}

bool RegionCommands::putonclipboard()
{
    const std::optional<QRect> cells = _panel->mapframe->selection()->rect();
    if (!cells)
        return false;
    const QString text = MapRegion::copytext(*map(), *cells);
    auto data = std::make_unique<QMimeData>();
    data->setData(mimetype, text.toUtf8());
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data.release());
    return true;
}

void RegionCommands::copy()
{
    if (putonclipboard())
        emit message(QStringLiteral("選択範囲をコピーしました"));
}

void RegionCommands::cut()
{
    if (!putonclipboard())
        return;
    MapRegion::clear(*map(), *_panel->mapframe->selection()->rect());
    recorded();
    emit message(QStringLiteral("選択範囲を切り取りました"));
}

QString RegionCommands::clipboardtext()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return QString();
    if (data->hasFormat(mimetype))
        return QString::fromUtf8(data->data(mimetype));
    return data->text();
}

void RegionCommands::paste()
{
    QString error;
    const std::optional<MapEngine> region = MapRegion::fromtext(clipboardtext(), &error);
    if (!region) {
        emit message(error);
        return;
    }
    const std::optional<QRect> selected = _panel->mapframe->selection()->rect();
    const CellCursor cursor = _panel->mapframe->cursor();
    const QPoint at = selected ? selected->topLeft() : QPoint(cursor.x(), cursor.y());
    const MapRegion::PasteResult result = MapRegion::paste(*map(), *region, at);
    recorded();
    pasted(result.pasted, result.leftout);
}

void RegionCommands::pasted(const QRect &cells, qint64 leftout)
{
    _panel->mapframe->selection()->select(cells);
    if (leftout > 0)
        emit message(QStringLiteral("%1 マスがマップの外にはみ出したため、その部分は貼り付けて"
                                    "いません")
                         .arg(leftout));
    else
        emit message(
            QStringLiteral("%1 × %2 マスを貼り付けました").arg(cells.width()).arg(cells.height()));
}

void RegionCommands::remove()
{
    const std::optional<QRect> cells = _panel->mapframe->selection()->rect();
    if (!cells || !_panel->selectbutton->isChecked())
        return;
    MapRegion::clear(*map(), *cells);
    recorded();
}

void RegionCommands::selectall()
{
    const MapEngine &shown = *map();
    _panel->mapframe->selection()->select(QRect(0, 0, shown.width(), shown.height()));
}

// What a box-mode drag from the selection's top-left to its bottom-right cell does.
void RegionCommands::wallbox()
{
    const std::optional<QRect> cells = _panel->mapframe->selection()->rect();
    if (!cells)
        return;
    map()->growwall(cells->left(), cells->top(), cells->right(), cells->bottom(), false, true);
    recorded();
}

// What a background-mode drag over the selection does.
void RegionCommands::fill()
{
    const std::optional<QRect> cells = _panel->mapframe->selection()->rect();
    if (!cells || !_panel->selectbutton->isChecked())
        return;
    map()->fillbackcolor(cells->left(), cells->top(), cells->right(), cells->bottom(),
                         getcolorstring(_panel->backcolorbox->color));
    recorded();
}

// A move that would leave nothing on the map is refused: it would be a Cut
// whose region nobody could paste.
void RegionCommands::move(const QRect &from, const QPoint &to)
{
    MapEngine &edited = *map();
    if (MapRegion::clip(edited, QRect(to, from.size())).isEmpty()) {
        emit message(QStringLiteral("移動先がマップの外です"));
        return;
    }
    const MapRegion::PasteResult result = MapRegion::move(edited, from, to);
    recorded();
    pasted(result.pasted, result.leftout);
}
