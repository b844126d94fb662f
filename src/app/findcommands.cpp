/*
 * Ties the search dock, the dungeon's floors and the background search together. A settled query
 * searches at once, while an edited or renamed floor restarts a pause timer that repeats the last
 * query. search() numbers the floors it hands over, and hits or failures come back by signal under
 * those numbers. _searched turns a number back into a floor, both for reselecting a note and for
 * showing a chosen result, so it has to match the targets of the latest search.
 */
#include "findcommands.h"

#include "dungeon.h"
#include "floor.h"
#include "mainframe.h"
#include "mapengine.h"
#include "mapframe.h"
#include "searchdock.h"
#include "searchresults.h"

#include <QFileInfo>
#include <QListView>
#include <QMessageBox>
#include <QTimer>

namespace {

QString floorname(const Floor *floor)
{
    const QString path = floor->filename();
    return path.isEmpty() ? QStringLiteral("無題") : QFileInfo(path).completeBaseName();
}

} // namespace

FindCommands::FindCommands(Dungeon *dungeon, SearchDock *dock, QWidget *window)
    : QObject(window), _dungeon(dungeon), _dock(dock), _window(window)
{
    _editpause = new QTimer(this);
    _editpause->setSingleShot(true);
    _editpause->setInterval(EDIT_PAUSE_MS);
    // Repeats the last query with the old lines kept, so the list does not flash empty while
    // someone edits.
    connect(_editpause, &QTimer::timeout, this, [this] { search(_query, true); });

    connect(_dock, &SearchDock::querysettled, this,
            [this](const QString &query) { search(query, false); });
    connect(_dock, &SearchDock::resultactivated, this, &FindCommands::showresult);
    connect(_dock, &SearchDock::escaped, this, &FindCommands::focuscanvas);

    connect(&_search, &DungeonSearch::found, this,
            [this](int id, const QVector<NoteSearch::Hit> &hits) {
                _dock->results()->setfloor(id, hits);
                // The note chosen stays chosen when its floor's lines come anew.
                if (_selectedfloor && id < _searched.size() && _searched.at(id) == _selectedfloor &&
                    _dock->currentrow() < 0) {
                    const int row = _dock->results()->rowof(id, _selectedx, _selectedy);
                    if (row >= 0)
                        _dock->setcurrentrow(row);
                }
            });
    connect(&_search, &DungeonSearch::failed, this, [this](int id, const QString &reason) {
        _dock->results()->setfailed(id, reason);
        _dock->updatesummary();
    });
    connect(&_search, &DungeonSearch::finished, this, [this] { _dock->setsearching(false); });

    connect(_dungeon, &Dungeon::floorschanged, this, &FindCommands::watchfloors);
    watchfloors();
}

void FindCommands::watchfloors()
{
    // Runs again whenever the floors change, so floors already connected are met again;
    // UniqueConnection keeps one edit from calling floorsedited() several times. It works with
    // member function pointers, not with lambdas.
    for (Floor *floor : _dungeon->floors()) {
        connect(floor, &Floor::contentchanged, this, &FindCommands::floorsedited,
                Qt::UniqueConnection);
        connect(floor, &Floor::filenamechanged, this, &FindCommands::floorsedited,
                Qt::UniqueConnection);
    }
    floorsedited();
}

// Starting a running timer sets it back to the full pause, so a burst of edits ends in one search,
// 300 ms after the last of them.
void FindCommands::floorsedited()
{
    // Nothing to follow before the first search: the dock is still empty.
    if (_searchedonce)
        _editpause->start();
}

void FindCommands::search(const QString &query, bool keepresults)
{
    // This search takes the floors as they are now, so a pause still running would only repeat it.
    _editpause->stop();
    _query = query;
    _searchedonce = true;
    QVector<NoteSearchWorker::Target> targets;
    QStringList names;
    QVector<QPointer<Floor>> floors;
    for (Floor *floor : _dungeon->floors()) {
        NoteSearchWorker::Target t;
        // The id is the index this floor gets in targets, names and floors alike. A skipped floor
        // must leave all three before anything is appended, or later ids would point at the wrong
        // floor.
        t.id = targets.size();
        t.path = floor->filename();
        // A floor read is searched as it is in the window, saved or not.
        if (floor->isread())
            t.notes = NoteSearch::Notes::of(*floor->map());
        else if (t.path.isEmpty())
            continue;
        targets.append(t);
        names << floorname(floor);
        floors << floor;
    }
    // The selection is remembered by its note, not its row.
    int selectedfloor = -1;
    NoteSearch::Hit selected;
    // Must come before reset() and before _searched is replaced: the row's floor number belongs to
    // the previous search. With no hit selected, the note remembered earlier is kept.
    if (_dock->results()->hitat(_dock->currentrow(), &selectedfloor, &selected) &&
        selectedfloor < _searched.size()) {
        _selectedfloor = _searched.at(selectedfloor);
        _selectedx = selected.x;
        _selectedy = selected.y;
    }
    // A floor renamed, added or gone: its lines are made anew under their names.
    if (!keepresults || floors != _searched || names != _searchednames) {
        _dock->results()->reset(names);
        _selectedfloor = nullptr;
    }
    _searched = floors;
    _searchednames = names;
    // Set before the start, so that the finished signal has the last word.
    _dock->setsearching(true);
    _search.start(query, targets);
}

void FindCommands::find_triggered()
{
    _dock->focusquery();
    // The notes index is there the moment the dock opens.
    if (!_searchedonce)
        search(_dock->query(), false);
}

void FindCommands::findnext_triggered()
{
    step(1);
}

void FindCommands::findprevious_triggered()
{
    step(-1);
}

void FindCommands::step(int direction)
{
    const int count = _dock->results()->rowCount();
    if (count == 0) {
        find_triggered();
        return;
    }
    const int current = _dock->currentrow();
    // Wraps at both ends. With 5 rows, next from row 4 gives (4 + 1 + 5) % 5 = 0 and previous from
    // row 0 gives (0 - 1 + 5) % 5 = 4; adding count keeps the left side of % from going negative.
    // With no row selected, it starts at the first or the last.
    const int row =
        current < 0 ? (direction > 0 ? 0 : count - 1) : (current + direction + count) % count;
    // Selected here too, because showresult() returns early on a row without a hit, and the next
    // step would then start from the same place again.
    _dock->setcurrentrow(row);
    showresult(row);
}

void FindCommands::showresult(int row)
{
    int index = -1;
    NoteSearch::Hit hit;
    if (!_dock->results()->hitat(row, &index, &hit) || index >= _searched.size())
        return;
    // The QPointer is null once the floor has been deleted, which can happen while its results are
    // still listed.
    Floor *floor = _searched.at(index);
    if (!floor)
        return;
    _dock->setcurrentrow(row);
    QString error;
    if (floor != _dungeon->current() && !_dungeon->show(floor, &error)) {
        QMessageBox::warning(
            _window, QStringLiteral("検索"),
            QStringLiteral("フロア %1 を表示できません。\n%2").arg(floorname(floor), error));
        return;
    }
    // The cursor is set only after the floor is shown, so the cell is applied to the right map.
    // _frame stays null until setmainframe() is called.
    if (_frame)
        _frame->mapframe->setcursorcell(hit.x, hit.y);
    focuscanvas();
}

void FindCommands::focuscanvas()
{
    if (_frame)
        _frame->mapframe->setFocus(Qt::OtherFocusReason);
}
