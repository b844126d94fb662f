#pragma once

#include <functional>

class MainWindow;

// The program from its first step: the heap, the settings, the application
// and its window, or the commands that need no window. shown is called with
// the window once it is shown, before the event loop starts: the start-up
// probe times the very steps the program takes.
int runkarvelo(int argc, char *argv[], const std::function<void(MainWindow &)> &shown = {});
