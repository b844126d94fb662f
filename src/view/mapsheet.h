#pragma once

#include "exportoptions.h"
#include "maprenderer.h"
#include "noteslist.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QVector>

#include <functional>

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
    // options ask for it, as wide as the list.
    QSize size() const;

    // Paints the part area of the rulers and the map; white elsewhere.
    void paintmaparea(QPainter &painter, const QRect &area) const;
    // Paints the whole sheet.
    void paint(QPainter &painter) const;
    // Paints the part area of the sheet: what lies outside it may be left
    // out, so that a sheet painted in bands costs what it costs whole.
    void paint(QPainter &painter, const QRect &area) const;
    // Paints the whole sheet onto a device that keeps what is drawn (a
    // vector file), a band of map rows at a time, each part once; asks
    // going on before each band (rows done, rows in all) and stops, false,
    // when it says no.
    bool paintinbands(QPainter &painter, const std::function<bool(int, int)> &goon) const;

    const QVector<NotesList::Entry> &notes() const { return _notes; }
    // One line of the notes list as painted: the heading, or the parts of
    // an entry in their columns (the place on its first line only; a long
    // mark or detail goes on over the lines after it).
    struct NoteLine
    {
        QString heading;
        QString place;
        QString mark;
        QString detail;
    };
    // Lays the notes list out to lines at most width pixels wide. The
    // sheet starts with the map area's width, or a readable least width.
    void setnoteswidth(int width);
    int noteswidth() const { return _noteswidth; }
    // The heading and the lines of the notes list, and their line pitch.
    const QVector<NoteLine> &noteslines() const { return _lines; }
    int notelineheight() const;
    // Paints lines [first, first + count) of noteslines() with the first
    // one's top at top, starting at column left.
    void paintnotes(QPainter &painter, int left, int top, int first, int count) const;
    // The gap above and around the notes list.
    static constexpr int notesmargin = 8;
    // The least width of the notes list on a sheet of its own (PNG, SVG),
    // so that a small map still has a readable list.
    static constexpr int leastnoteswidth = 600;

private:
    // The ruler labels that reach area.
    void paintrulers(QPainter &painter, const QRect &area) const;
    // Every how many cells a ruler label goes, so that labels do not meet.
    int labelstep(int pitch, int labelextent) const;

    const MapEngine &_map;
    const MapImages &_images;
    ExportOptions _options;
    MapRenderer _renderer;
    QFont _font;
    // The lines of text at most width wide that text breaks into.
    QStringList wrap(const QString &text, int width) const;

    QVector<NotesList::Entry> _notes;
    QString _heading;
    QVector<NoteLine> _lines;
    int _noteswidth = 0;
    // Where the mark and the detail column begin.
    int _markcolumn = 0;
    int _detailcolumn = 0;
    int _rulerwidth = 0;
    int _rulerheight = 0;
};
