#pragma once

#include <QFrame>
#include <QPoint>
#include <QString>

#include <optional>

class ColorBox;
class Floor;
class MapEngine;
class MapFrame;
class MapScrollArea;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class RegionCommands;

// The editing panel, the main window's central widget: the map canvas in a
// scroll area, the detail label of the cell under the pointer, the drawing
// modes, the background colour and, when a newer release is out, a notice.
// It turns the canvas's pointer gestures and keys into edits of the map.
class MainFrame : public QFrame
{
    Q_OBJECT
public:
    // latestversion: as for showupdate().
    explicit MainFrame(QWidget *parent, const QString &latestversion = QString());

    MapFrame *mapframe = nullptr;
    QLabel *detail = nullptr;
    QRadioButton *boxdrawbutton = nullptr;
    QRadioButton *growdrawbutton = nullptr;
    QRadioButton *backcolorbutton = nullptr;
    QRadioButton *selectbutton = nullptr;
    QPushButton *setbackcolorbutton = nullptr;
    ColorBox *backcolorbox = nullptr;
    // Null unless the update notice is shown.
    QLabel *update = nullptr;
    QMenu *h_wall_menu = nullptr;
    QMenu *v_wall_menu = nullptr;
    // The selection and clipboard operations; the window puts their actions
    // in its 編集 menu.
    RegionCommands *regioncommands = nullptr;

    // A wall menu for direction "h" or "v": ten actions, wall codes 0 to 9,
    // with the tile set's texts and icons. A choice emits
    // create_wall_menu_triggered_signal for the cell the menu was last
    // opened for.
    QMenu *create_wall_menu(const QString &direction);

    // Rewrites the detail label for the cell it is about, after something
    // changed what it shows (its note, the coordinates): the cell the
    // pointer last moved over, or the cursor cell when the keys were used
    // or the pointer left the canvas since.
    void refreshdetail();
    // Shows floor and edits it from now on (null: none); see MapFrame::setfloor.
    void setfloor(Floor *floor);
    Floor *floor() const;
    // The shown floor's map; null without one.
    MapEngine *map() const;

    // The canvas's scroll area, with the rulers and the zoom.
    MapScrollArea *scrollarea() const { return _scrollarea; }
    // Snapshot of the whole document into the floor's history, which
    // repaints the canvas; after every edit, changed or not.
    void recordedit();

signals:
    void create_wall_menu_triggered_signal(int x, int y, QString direction, int value);
    // An edit the map refused (a result its document could not be read
    // back from); the window shows the message. Nothing changed.
    void edit_refused(QString title, QString message);

public slots:
    // The canvas's reports, in world cells as the canvas computed them.
    void mouse_moved(int x = 0, int y = 0, int b = Qt::NoButton);
    void mouse_drag_released(int x1, int y1, int x2, int y2, int eraseonly);
    void mouse_released(int x1, int y1, const QString &direction);
    void create_wall_menu_triggered(int x1, int y1, const QString &direction, int wall);
    // The version the release feed names, when its answer comes: the notice
    // shows (once) when it is not empty and differs from the running version.
    void showupdate(const QString &latestversion);
    void setbackcolorbutton_clicked();
    // The canvas's keyboard reports, at its cursor (world cells).
    void cursor_moved(int x, int y);
    void cursor_walked(int x1, int y1, int x2, int y2);
    void cursor_entered(int x, int y);
    void cursor_filled(int x, int y);
    void cursor_cleared(int x, int y);
    void mouse_left();

private:
    void createwidgets();
    void layoutwidgets();
    // Builds the wall menus and connects the canvas, the panel's own signal
    // and the set-colour button to the panel's handlers; runs last.
    void connectsignals();

    // Scrolls the cell with its walls into view.
    void scrolltocell(int x, int y);
    // The keys go back to the map after a dialog or menu the map opened.
    void givekeystomap();
    // The label follows the cursor cell from now on, until the pointer moves
    // over the canvas.
    void showcursorcell();
    // The label follows a change of the selection.
    void selectionchanged();
    void editnote(int x, int y);
    void popupwallmenu(int x, int y, const QString &direction);
    void setorigine(int x, int y);
    // The coordinates and the head of the detail of the cell under the
    // pointer, as much as the label shows.
    void showdetail(int x, int y);

    MapScrollArea *_scrollarea = nullptr;
    // The cell of the last reported move; none while the label follows the
    // cursor cell.
    std::optional<QPoint> _detailcell;
    // The label is empty until the pointer or the keys point at a cell.
    bool _labelshown = false;
};
