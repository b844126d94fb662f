#pragma once

#include "exportoptions.h"
#include "yamlnode.h"

#include <QByteArray>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// The settings mapping, read once from the settings file at start-up and
// written back once when the program closes. Keys the program does not know
// are kept as they were read and written back.
class Settings
{
public:
    // The program writes a few hundred bytes; a larger file is not its own.
    static constexpr qint64 maxbytes = qint64(1) << 20;
    // Entries of recentFiles read and written.
    static constexpr int maxrecentfiles = 10;
    // Ending of a settings file set aside as unreadable.
    static const QString unreadablesuffix;

    Settings();

    // Replaces the mapping by the one in text. Text that is not YAML, holds no
    // mapping at its top level or uses an application-specific tag gives an
    // empty mapping and false; text without a document (blank, comments
    // only) an empty mapping and true.
    bool parse(const QByteArray &text, QString *reason = nullptr);
    // The whole mapping as the settings file holds it: block style, sorted
    // keys, UTF-8 text, no document markers. Values that would make it larger
    // than maxbytes, the largest first, are left out (their keys in dropped),
    // so that the reader always reads back what was written.
    QByteArray serialize(QStringList *dropped = nullptr) const;

    // Reads the file at path. A missing file gives empty settings and true. A
    // file that cannot be read (too large, not YAML, not a mapping, not a
    // regular file) is never written over by the defaults: it is renamed to
    // path.unreadable (path.2.unreadable, ... when taken) when setaside is
    // true, and the settings are empty; false, with a Japanese message
    // naming the file, the reason and where it went, in problem. When it
    // could not be renamed, savable() is false until the next load.
    bool load(const QString &path, QString *problem = nullptr, bool setaside = true);
    // Replaces the file at path in one step; false with a message on failure.
    bool save(const QString &path, QString *error = nullptr) const;
    // False when the file last loaded could not be read and stays where it
    // was: writing the settings would put the defaults in its place.
    bool savable() const { return _savable; }

    // showWallMenuString; false when absent or not a boolean.
    bool showwallmenustring() const;
    void setshowwallmenustring(bool show);
    // windowSize; nothing when absent or when width or height is not a
    // positive whole number.
    std::optional<QSize> windowsize() const;
    void setwindowsize(const QSize &size);
    // zoom: the canvas's zoom in percent; nothing when absent or not a
    // positive whole number. The canvas holds it to its own range.
    std::optional<int> zoom() const;
    void setzoom(int percent);
    // customColor: slot number -> colour text; empty when absent.
    QMap<int, QString> customcolor() const;
    bool hascustomcolor() const;
    void setcustomcolor(const QMap<int, QString> &colors);
    // autosaveSeconds: seconds between writes of the recovery copy, 0 for
    // none; 60 when absent or not a whole number from 0 to a day.
    int autosaveseconds() const;
    // recentFiles: absolute paths of the maps opened or saved last, newest
    // first, at most maxrecentfiles; entries that are not texts are left
    // out. A name that is not UTF-8 is kept as its bytes (!!binary), so it
    // comes back as the name FileName::decode makes of them.
    QStringList recentfiles() const;
    void setrecentfiles(const QStringList &paths);
    // exportOptions: scale, rulers, notes of the last export or print, and
    // fitToPage of the last print. A missing or unusable value gives its
    // default (100 %, no rulers, no notes, fitted); a scale outside the
    // allowed range is clamped.
    ExportOptions exportoptions() const;
    bool printfittopage() const;
    void setexportoptions(const ExportOptions &options, bool fittopage);
    // A text setting (projectUrl, releaseFeedUrl); fallback when absent or
    // not a text.
    QString text(const QString &key, const QString &fallback) const;
    void settext(const QString &key, const QString &value);
    // A boolean setting (checkForUpdates, floorPanel); fallback when absent
    // or not a boolean.
    bool boolean(const QString &key, bool fallback) const;
    void setboolean(const QString &key, bool value);

    YamlNode::Ptr root() const { return _root; }
    void clear();

private:
    YamlNode::Ptr _root;
    bool _savable = true;
};

// The process-wide settings, used on the GUI thread only.
Settings &config();
// Absolute path of the settings file, set when the settings are loaded.
QString &configfilename();
