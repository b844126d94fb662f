#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

class MainFrame;
class MapEngine;
class QAction;

// The operations on the canvas's selection and the clipboard: copy, cut,
// paste, delete, select all, the wall box and the background fill. Each is
// one Undo step. Their actions belong to the editing panel's 編集 menu; their
// keys act only while the canvas has the focus, so that text fields keep
// Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+A and Delete for their own text.
//
// The clipboard holds a region as the complete document text of a map of
// its size, as application/x-karvelo and as plain text: a region pasted into
// a text editor is a readable map, and a map's text copied from anywhere
// pastes as a region.
class RegionCommands : public QObject
{
    Q_OBJECT
public:
    static const QString mimetype;

    explicit RegionCommands(MainFrame *panel);

    QAction *copyact = nullptr;
    QAction *cutact = nullptr;
    QAction *pasteact = nullptr;
    QAction *deleteact = nullptr;
    QAction *selectallact = nullptr;
    QAction *wallboxact = nullptr;
    QAction *fillact = nullptr;

    // The detail label's line for a selection: the view coordinates of its
    // top-left and bottom-right cells and its size, "(0, 4) – (4, 2) 5 × 3".
    static QString describe(const MapEngine &map, const QRect &cells);

public slots:
    void copy();
    void cut();
    void paste();
    void remove();
    void selectall();
    void wallbox();
    void fill();
    // The selected cells moved by a drag to top-left cell to.
    void move(const QRect &from, const QPoint &to);
    // Enables the actions for the mode and the selection of the moment.
    void updateactions();

signals:
    // What an operation has to tell, for the status bar.
    void message(const QString &text);

private:
    QAction *makeaction(const char *name, const QString &text, const QList<QKeySequence> &keys,
                        void (RegionCommands::*slot)());
    // Puts the selection's region on the clipboard; false when nothing is selected.
    bool putonclipboard();
    // The clipboard's map text: the editor's own type first, else plain text.
    static QString clipboardtext();
    // Selects what was pasted and tells what was left out.
    void pasted(const QRect &cells, qint64 leftout);

    // One Undo step for the operation just made.
    void recorded();
    // The map the panel shows and edits.
    MapEngine *map() const;

    MainFrame *_panel;
};
