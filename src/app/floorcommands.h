#pragma once

#include <QObject>
#include <QString>

#include <functional>

class Dungeon;
class Floor;
class QAction;
class QWidget;

// Taking the stairs: showing another floor of the dungeon (the next, the
// previous, one chosen in the floor list) and making a new floor. Showing a
// floor never saves, discards or reads anything again: each floor keeps its
// map, its history and its file's stamp.
class FloorCommands : public QObject
{
    Q_OBJECT
public:
    // Asks the new floor's name (title, label); empty when cancelled. Tests
    // put their own function here.
    using NameDialog =
        std::function<QString(QWidget *parent, const QString &title, const QString &label)>;
    static NameDialog namedialog;
    static QString runnamedialog(QWidget *parent, const QString &title, const QString &label);

    FloorCommands(Dungeon *dungeon, QWidget *dialogparent, QObject *parent = nullptr);

    // The フロア menu's items: 新しいフロア, 次のフロア (Ctrl+PageDown), 前のフロア
    // (Ctrl+PageUp).
    QAction *newflooract = nullptr;
    QAction *nextflooract = nullptr;
    QAction *previousflooract = nullptr;

    // Shows floor; one that cannot be read is reported and the floor shown
    // stays (false).
    bool show(Floor *floor);
    void next_triggered();
    void previous_triggered();
    // Asks a name and makes the floor in the dungeon's folder, then shows it;
    // a name refused is reported. The floor made, or null.
    Floor *newfloor_triggered();

private:
    Dungeon *_dungeon;
    QWidget *_dialogparent;
};
