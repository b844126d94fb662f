#pragma once

#include "mapengine.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

// A rectangle of a map's cells with everything in it, held as a map of the
// rectangle's size: each cell's note and every edge on and inside the
// rectangle's border (for cells x1..x2, y1..y2 the horizontal edges of rows
// y1..y2 + 1 and the vertical edges of columns x1..x2 + 1 along them).
//
// Every operation costs what the region holds: it touches the region's
// edges and cells, never the rest of the map.
namespace MapRegion {

// Why a paste left something out, for the status bar.
struct PasteResult
{
    // The world cells of the map that received the region; empty when none did.
    QRect pasted;
    // Cells of the region that fell outside the map and were left out.
    qint64 leftout = 0;
};

// The cells of rect (world cells) that lie in the map; empty when none does.
QRect clip(const MapEngine &map, const QRect &rect);

// The region of the map's cells in rect, clipped to the map; nothing when no
// cell of rect lies in the map. The region keeps the map's signs, and its
// cells keep the view coordinates they had in the map where the document
// can carry them.
std::optional<MapEngine> extract(const MapEngine &map, const QRect &rect);

// The region as the complete document text the editor writes for a map:
// what Copy puts on the clipboard. Null when no cell of rect lies in the map.
QString copytext(const MapEngine &map, const QRect &rect);

// Reads clipboard text back as a region with the document reader, within
// its bounds. Text that is not a map document gives nothing, and error
// (Japanese, for the status bar) says why.
std::optional<MapEngine> fromtext(const QString &text, QString *error = nullptr);

// Puts the region with its top-left cell on world cell at. Inside the
// pasted rectangle everything is replaced: notes (a cell without a note in
// the region clears the map's note) and every edge strictly inside. On its
// border the region's walls are drawn and its empty edges leave the map's as
// they were, so that a pasted room joins the walls around it. What falls
// outside the map is left out and counted.
PasteResult paste(MapEngine &map, const MapEngine &region, const QPoint &at);

// Clears the cells of rect that lie in the map: their notes and every edge
// on and inside the border of the clipped rectangle.
void clear(MapEngine &map, const QRect &rect);

// Cut and paste in one: the region of rect goes to world cell to.
PasteResult move(MapEngine &map, const QRect &rect, const QPoint &to);

} // namespace MapRegion
