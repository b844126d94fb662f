#pragma once

#include <QString>
#include <QWidget>
#include <QWindow>

// The title as the platform shows it: Qt's modified marker "[*]" already
// turned into "*" or dropped, as the window manager receives it.
inline QString showntitle(QWidget *window)
{
    window->winId(); // makes the platform window, without showing it
    return window->windowHandle() ? window->windowHandle()->title() : QString();
}
