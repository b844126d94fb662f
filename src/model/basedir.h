#pragma once

#include <QString>

// Directory of the running program, where the settings file, the tile images
// and the help page live. Works before any Qt application object exists.
// It is the directory of the executable itself, so starting the program
// through PATH or through a symbolic link still finds its files.
QString basedir();

// Remembers argv[0] of main; it is used only when the executable's own path
// cannot be found out from the system. Call it first thing in main.
void setbasedirargv0(const char *argv0);

// The fallback: the directory of argv0 made absolute against workingdir (a
// bare program name gives workingdir itself); symbolic links are resolved
// when the path exists.
QString basedirfromargv0(const QString &argv0, const QString &workingdir);

// Directory holding the program's data (images/, help/): the program
// directory when they lie beside the program (the build tree, a portable
// folder), otherwise ../share/karvelo relative to it (an installed program).
QString datadir();
// The same choice for a given program directory.
QString datadirfor(const QString &programdir);

// Where the settings file is read and written: in the user's configuration
// folder userconfigdir for an installed program (its data in
// ../share/karvelo), whoever runs it; beside a portable program when its
// folder can be written, and the settings file there too when there is one;
// otherwise in userconfigdir as well.
QString settingspath(const QString &programdir, const QString &userconfigdir);
