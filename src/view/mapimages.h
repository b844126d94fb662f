#pragma once

#include <QChar>
#include <QIcon>
#include <QImage>
#include <QString>

#include <array>
#include <memory>

// The wall tile set: one tile image, icon and menu text for every wall code
// (0..9) and edge direction ('v' vertical, 'h' horizontal). The two code-0
// tiles draw the empty grid and fix the canvas geometry: the cell pitch is
// one pixel less than their length and the margins are half their thickness.
class MapImages
{
public:
    // Second index of the tables: 0 for a vertical edge, 1 for a horizontal one.
    using Table = std::array<std::array<QImage, 2>, 10>;
    using IconTable = std::array<std::array<QIcon, 2>, 10>;
    using TextTable = std::array<std::array<QString, 2>, 10>;

    // Loads the tiles from the "images" directory beside the program, falling
    // back to the built-in tiles (see the directory overload). With
    // show_wall_menu_string false every menu text is empty and the wall menus
    // show the icons alone.
    explicit MapImages(bool show_wall_menu_string);

    // Loads wall_{v,h}_{00..09}.png from directory. When either code-0 tile
    // there is missing or too small to give a pitch (an "h" tile narrower
    // than 2 pixels or a "v" tile lower than 2 pixels), the whole set comes
    // from the tiles compiled into the program instead: mixing the files of
    // two sets would misplace every tile drawn against the other set's grid.
    // Otherwise the files on disk are used as they are, and a missing tile of
    // another code stays empty and draws nothing.
    MapImages(bool show_wall_menu_string, const QString &directory);

    // "wall_v_03.png" for code 3 on a vertical edge.
    static QString tilefilename(int code, QChar direction);
    // The directory of the built-in tiles (":/images").
    static QString builtindirectory();

    // Metrics in pixels: tile length along each axis and margin of grid line 0.
    int width() const { return wall_images[0][1].width(); }
    int height() const { return wall_images[0][0].height(); }
    int widthoffset() const { return wall_images[0][0].width() / 2; }
    int heightoffset() const { return wall_images[0][1].height() / 2; }

    // The tile of code index (0..9) for direction 'v' or 'h'; an empty image
    // for anything else.
    const QImage &wall(int index, QChar direction) const;
    const QIcon &icon(int code, QChar direction) const;
    QString text(int code, QChar direction) const;

    // The directory the tiles were read from: the one asked for, or the
    // built-in one after a fallback.
    QString directory() const { return _directory; }

    Table wall_images;
    IconTable wall_icons;
    TextTable wall_texts;

private:
    void load(const QString &directory);
    bool usable() const;

    QString _directory;
};

// The tile set of the run, made once by the main window.
MapImages *mapimages();
void setmapimages(std::unique_ptr<MapImages> images);
