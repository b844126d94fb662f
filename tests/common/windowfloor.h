#pragma once

#include "floor.h"
#include "mainwindow.h"
#include "mapengine.h"
#include "undomanager.h"

#include <QApplication>
#include <QtGlobal>

// The map and history of the floor the test's one open window shows, for
// tests that drive the window and look at what it holds.
inline MainWindow *openwindow()
{
    MainWindow *found = nullptr;
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<MainWindow *>(widget)) {
            found = window;
            ++count;
        }
    }
    if (count != 1)
        qFatal("the test expected one open window, found %d", count);
    return found;
}

inline MapEngine *windowmap()
{
    return openwindow()->floor()->map();
}

inline UndoManager *windowhistory()
{
    return openwindow()->floor()->history();
}
