#pragma once

#include "exportoptions.h"
#include "mapsheet.h"

#include <QPageLayout>
#include <QSize>
#include <QString>

#include <functional>

class MapEngine;
class MapImages;
class QPainter;
class QPdfWriter;

// The pages one map takes in a PDF: the map area (rulers and map) cut into
// pages of at most MapExporter::maxpdfpagecells cells a side, each page the
// size of its part, left to right, then top to bottom; then the notes list
// on A4 pages. A page's content is held until the page is done, so the bound
// on a page's cells also bounds the memory a large map takes.
//
// With a heading, each of the map's pages carries it in a band above the map
// (a map on several pages says which part the page is), so that a map among
// others is found by its name on any of its pages.
class PdfMapPages
{
public:
    // Everything passed must outlive the pages.
    PdfMapPages(const MapEngine &map, const MapImages &images, const ExportOptions &options,
                const QString &heading = QString());

    qint64 mappages() const { return qint64(_columns) * _rows; }
    int notespages() const;
    qint64 count() const { return mappages() + notespages(); }
    // Why the map cannot be written so (more map pages than a PDF may have),
    // in Japanese with what to do instead; empty when it can.
    QString refusal() const;
    // The first page's layout: set it on the writer before a painter begins
    // on it, when the map's pages are the first of the document.
    QPageLayout firstlayout() const { return layout(0, 0); }

    // Paints the pages. The first goes on the writer's current page when
    // onpage (a document just begun with firstlayout()), else on a new
    // page. step is asked before each page; false stops (false).
    bool paint(QPdfWriter &pdf, QPainter &painter, bool onpage,
               const std::function<bool()> &step) const;

private:
    // The PDF pixels of page (column, row) of the map area, heading band left out.
    QSize partsize(int column, int row) const;
    QPageLayout layout(int column, int row) const;
    void paintheading(QPainter &painter, int column, int row, int width) const;
    int notesperpage() const;

    MapSheet _sheet;
    QString _heading;
    double _z = 1.0;
    QSize _whole; // the map area in PDF pixels
    QSize _side;  // a page's most PDF pixels of it
    int _columns = 1;
    int _rows = 1;
    int _headingheight = 0; // PDF pixels; 0 without a heading
    int _headingwidth = 0;
};
