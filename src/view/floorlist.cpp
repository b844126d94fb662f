#include "floorlist.h"

#include "dungeon.h"
#include "filename.h"
#include "floor.h"

#include <QFileInfo>
#include <QSignalBlocker>

FloorList::FloorList(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A click shows the floor; Enter on the floor the arrows went to too.
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { emit floorchosen(floorat(row(item))); });
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { emit floorchosen(floorat(row(item))); });
}

void FloorList::setdungeon(Dungeon *dungeon)
{
    if (_dungeon)
        disconnect(_dungeon, nullptr, this, nullptr);
    _dungeon = dungeon;
    if (_dungeon) {
        connect(_dungeon, &Dungeon::floorschanged, this, &FloorList::relist);
        connect(_dungeon, &Dungeon::floorchanged, this, &FloorList::relabel);
        connect(_dungeon, &Dungeon::currentchanged, this, &FloorList::selectcurrent);
    }
    relist();
}

QString FloorList::label(const Floor *floor)
{
    const QString file = floor->filename();
    QString name = file.isEmpty() ? QStringLiteral("無題")
                                  : QFileInfo(FileName::display(file)).completeBaseName();
    if (name.isEmpty())
        name = QFileInfo(FileName::display(file)).fileName();
    return floor->clean() ? name : name + QLatin1Char('*');
}

QSize FloorList::sizeHint() const
{
    // Floor names are short: the panel leaves the map most of the window.
    return QSize(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 12,
                 QListWidget::sizeHint().height());
}

Floor *FloorList::floorat(int row) const
{
    // Kept beside the items, not in them: reading a QObject pointer back from
    // an item's data casts it, which would touch a floor already gone.
    return row >= 0 && row < _floors.size() ? _floors.at(row).data() : nullptr;
}

void FloorList::relist()
{
    const QSignalBlocker blocker(this);
    clear();
    _floors.clear();
    if (!_dungeon)
        return;
    for (Floor *floor : _dungeon->floors()) {
        auto *it = new QListWidgetItem(label(floor), this);
        it->setToolTip(FileName::display(floor->filename()));
        _floors.append(floor);
    }
    selectcurrent();
}

void FloorList::relabel(Floor *floor)
{
    for (int i = 0; i < count(); ++i)
        if (floorat(i) == floor) {
            item(i)->setText(label(floor));
            item(i)->setToolTip(FileName::display(floor->filename()));
        }
}

void FloorList::selectcurrent()
{
    const QSignalBlocker blocker(this);
    const Floor *current = _dungeon ? _dungeon->current() : nullptr;
    for (int i = 0; i < count(); ++i) {
        if (current && floorat(i) == current) {
            setCurrentRow(i);
            scrollToItem(item(i));
            return;
        }
    }
    clearSelection();
}
