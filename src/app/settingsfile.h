#pragma once

#include <QString>

class QWidget;

// The window's settings file: chosen and read into config() at start-up,
// written back at the close. What went wrong with it is told in the window,
// once; a file that could not be read is never replaced by the defaults.
class SettingsFile
{
public:
    // Chooses the file for the program in programdir (see settingspath) and
    // reads it. A portable program whose folder cannot be written keeps its
    // settings in userconfigdir, starting, while there are none there yet,
    // from the settings file beside it.
    static void load(const QString &programdir, const QString &userconfigdir);
    // Makes path the settings file and reads it into config(); while path
    // does not exist, the settings are read from seed (when given), which is
    // never renamed or written.
    static void loadfrom(const QString &path, const QString &seed = QString());
    // Shows over window what went wrong reading the file, if anything; once.
    static void reportload(QWidget *window);
    // Writes config() to the file at the close; a failure is shown over
    // window. Nothing is written when there is no settings file, or when the
    // file could not be read and stays in place.
    static void save(QWidget *window);
};
