#pragma once

#include "dungeonsearch.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

class Dungeon;
class Floor;
class MainFrame;
class QTimer;
class QWidget;
class SearchDock;

// 検索: the search dock over every floor of the dungeon. Typing searches all
// floors (those shown as they are in the window, the others from their files
// on the worker's thread); a result chosen shows its floor with the cell
// cursor on its cell. The results follow the floors' edits, Undo and Redo.
class FindCommands : public QObject
{
    Q_OBJECT
public:
    // The pause after an edit before the results are searched again.
    static constexpr int EDIT_PAUSE_MS = 300;

    FindCommands(Dungeon *dungeon, SearchDock *dock, QWidget *window);

    // The editing panel, once the window has made it.
    void setmainframe(MainFrame *frame) { _frame = frame; }
    SearchDock *dock() const { return _dock; }

public slots:
    // 検索: shows the dock, the query field focused.
    void find_triggered();
    // F3 / Shift+F3: the next / previous result shown on its floor.
    void findnext_triggered();
    void findprevious_triggered();
    // Shows the floor and cell of a result row, the canvas focused.
    void showresult(int row);

private:
    // Searches every floor for query; keepresults leaves the lines shown
    // until each floor's new ones come (an edit), rather than emptying them.
    void search(const QString &query, bool keepresults);
    // A floor was edited, undone or redone, or came or went.
    void watchfloors();
    void floorsedited();
    void step(int direction);
    void focuscanvas();

    Dungeon *_dungeon;
    SearchDock *_dock;
    QWidget *_window;
    MainFrame *_frame = nullptr;
    DungeonSearch _search;
    // The floors of the search going on or last done, by the ids given to the
    // worker.
    QVector<QPointer<Floor>> _searched;
    QStringList _searchednames;
    QString _query;
    bool _searchedonce = false;
    // The note selected before results came anew, to select it again.
    QPointer<Floor> _selectedfloor;
    int _selectedx = 0;
    int _selectedy = 0;
    QTimer *_editpause;
};
