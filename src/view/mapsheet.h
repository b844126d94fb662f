#pragma once

#include "exportoptions.h"
#include "maprenderer.h"
#include "noteslist.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QVector>

class MapEngine;
class MapImages;
class QPainter;

// A map laid out for export and printing, in sheet pixels (the canvas's
// pixels at 100 %): the coordinate rulers along the top and the left when
// asked for, the map beside them, and the notes list below. It paints at
// scale 1; whoever wants another scale scales the painter.
class MapSheet
{
public:
    // The scale of the options is not applied here. Everything passed must
    // outlive the sheet.
    MapSheet(const MapEngine &map, const MapImages &images, const ExportOptions &options,
             MapRenderer::Tiles tiles, const QFont &font);

    // The rulers and the map.
    QSize mapareasize() const;
    // Where the map's top-left corner lies on the sheet.
    QPoint maporigin() const { return QPoint(_rulerwidth, _rulerheight); }
    // The whole sheet: the map area with the notes list below it when the
    // options ask for it; wide enough for the longest line of the list.
    QSize size() const;

    // Paints the part area of the rulers and the map; white elsewhere.
    void paintmaparea(QPainter &painter, const QRect &area) const;
    // Paints the whole sheet.
    void paint(QPainter &painter) const;
    // Paints the part area of the sheet: what lies outside it may be left
    // out, so that a sheet painted in bands costs what it costs whole.
    void paint(QPainter &painter, const QRect &area) const;

    const QVector<NotesList::Entry> &notes() const { return _notes; }
    // The heading and the lines of the notes list, and their line pitch.
    const QStringList &noteslines() const;
    int notelineheight() const;
    // Paints lines [first, first + count) of noteslines() with the first
    // one's top at top, starting at column left.
    void paintnotes(QPainter &painter, int left, int top, int first, int count) const;
    // The gap above and around the notes list.
    static constexpr int notesmargin = 8;

private:
    void paintrulers(QPainter &painter) const;
    // Every how many cells a ruler label goes, so that labels do not meet.
    int labelstep(int pitch, int labelextent) const;

    const MapEngine &_map;
    const MapImages &_images;
    ExportOptions _options;
    MapRenderer _renderer;
    QFont _font;
    QVector<NotesList::Entry> _notes;
    QStringList _lines;
    int _rulerwidth = 0;
    int _rulerheight = 0;
};
