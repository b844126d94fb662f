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
    Settings();

    // Replaces the mapping by the one in text. Text that is not YAML, holds no
    // mapping at its top level or uses an application-specific tag gives an
    // empty mapping; nothing is reported.
    void parse(const QByteArray &text);
    // The whole mapping as the settings file holds it: block style, sorted
    // keys, plain ASCII (everything else escaped), no document markers.
    QByteArray serialize() const;

    // Reads the file at path (missing or unusable: empty settings).
    void load(const QString &path);
    // Replaces the file at path in one step; false with a message on failure.
    bool save(const QString &path, QString *error = nullptr) const;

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
    // first; entries that are not texts are left out.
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
    // A boolean setting (checkForUpdates); fallback when absent or not a boolean.
    bool boolean(const QString &key, bool fallback) const;

    YamlNode::Ptr root() const { return _root; }
    void clear();

private:
    YamlNode::Ptr _root;
};

// The process-wide settings, used on the GUI thread only.
Settings &config();
// Absolute path of the settings file, set when the settings are loaded.
QString &configfilename();
