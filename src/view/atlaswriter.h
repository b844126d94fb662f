#pragma once

#include "exportoptions.h"

#include <QString>
#include <QVector>

#include <functional>

class MapEngine;
class MapImages;

// Writes several maps, the floors of a dungeon, as one PDF: a table of
// contents naming each floor and the page it starts on, then each floor's
// pages as a single map's PDF has them, under a heading with its name.
//
// The floors are taken one at a time: a floor the caller does not hold is
// read from its file when its pages are counted and again when they are
// painted, and let go in between, so the memory the atlas takes is that of
// its largest floor, not of the dungeon. Any floor that cannot be read fails
// the whole atlas, and then no file is left.
class AtlasWriter
{
public:
    struct Floor
    {
        QString name; // its heading and its line in the contents
        QString path; // the map file; read when held gives no map
        // The map as the caller holds it (unsaved changes and all), or null
        // to read path. Asked each time the floor is needed, so that a map
        // the caller has let go of in between is read from its file.
        std::function<const MapEngine *()> held;
    };

    // The most pages an atlas may have, the contents included.
    static constexpr int maxpages = 10000;

    // Told how far the atlas has come (done of total steps); returns false
    // to stop it, and the write then fails without a message.
    using Progress = std::function<bool(int done, int total)>;

    // Writes floors, in their order, to the PDF at path; false with a
    // Japanese message naming the file and the reason (empty when progress
    // stopped it). An output that is one of the floors' own files is refused.
    static bool write(const QVector<Floor> &floors, const MapImages &images, const QString &path,
                      const ExportOptions &options, QString *error = nullptr,
                      const Progress &progress = {});
};
