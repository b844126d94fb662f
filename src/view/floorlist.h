#pragma once

#include <QListWidget>
#include <QPointer>
#include <QVector>

class Dungeon;
class Floor;

// The floors of a dungeon as a list, in the dungeon's order: each floor's
// name, "*" after it while it has unsaved changes, the floor shown selected.
// A click or Enter on a floor asks to show it.
class FloorList : public QListWidget
{
    Q_OBJECT
public:
    explicit FloorList(QWidget *parent = nullptr);

    // Lists dungeon's floors and follows its changes (null: none).
    void setdungeon(Dungeon *dungeon);
    // What the list shows for floor: its display name, "*" while unsaved.
    static QString label(const Floor *floor);
    Floor *floorat(int row) const;
    QSize sizeHint() const override;

signals:
    void floorchosen(Floor *floor);

private:
    void relist();
    void relabel(Floor *floor);
    void selectcurrent();

    QPointer<Dungeon> _dungeon;
    // The floor of each row; a floor the dungeon let go reads as null.
    QVector<QPointer<Floor>> _floors;
};
