#pragma once

#include <QFrame>
#include <QString>

class ColorBox;
class MapFrame;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollArea;

// The editing panel, the main window's central widget: the map canvas in a
// scroll area, the detail label of the cell under the pointer, the drawing
// modes, the background colour and, when a newer release is out, a notice.
class MainFrame : public QFrame
{
    Q_OBJECT
public:
    // latestversion: the version the release feed names; the notice shows
    // when it is not empty and differs from the running version.
    explicit MainFrame(QWidget *parent, const QString &latestversion = QString());

    MapFrame *mapframe = nullptr;
    QLabel *detail = nullptr;
    QRadioButton *boxdrawbutton = nullptr;
    QRadioButton *growdrawbutton = nullptr;
    QRadioButton *backcolorbutton = nullptr;
    QPushButton *setbackcolorbutton = nullptr;
    ColorBox *backcolorbox = nullptr;
    // Null unless the update notice is shown.
    QLabel *update = nullptr;
    QMenu *h_wall_menu = nullptr;
    QMenu *v_wall_menu = nullptr;

signals:
    void create_wall_menu_triggered_signal(int x, int y, QString direction, int value);

private:
    void createwidgets();
    void createupdatenotice(const QString &latestversion);
    void layoutwidgets();
    // Builds the wall menus and connects the canvas, the panel's own signal
    // and the set-colour button to the panel's handlers; runs last.
    void connectsignals();

    QScrollArea *_scrollarea = nullptr;
};
