#include "gridresize.h"

#include <algorithm>
#include <cstring>

using Edge = MapEngine::Edge;

void GridResize::apply(MapEngine::Grid &grid, int width, int height, int top, int bottom, int left,
                       int right)
{
    const qint64 rowlength = qint64(width) + 1;
    const int sides = (top != 0) + (bottom != 0) + (left != 0) + (right != 0);
    // A grid short of its size reads as no walls where it has no entry.
    if (grid.size() != rowlength * (height + 1) || sides > 1) {
        copied(grid, width, height, top, bottom, left, right);
        return;
    }
    const int newheight = height + top + bottom;
    if (bottom != 0) {
        grid.resize(int(rowlength * (newheight + 1)));
    } else if (top > 0) {
        grid.insert(0, int(rowlength * top), Edge());
    } else if (top < 0) {
        grid.remove(0, int(rowlength * -top));
    } else if (left != 0 || right != 0) {
        columns(grid, width, height, left, right);
    }
}

// One side only, at the left or the right: each row moves once, from the
// last up when rows grow (every row's place moves later) and from the first
// down when they shrink, so that no row is overwritten before it moved.
void GridResize::columns(MapEngine::Grid &grid, int width, int height, int left, int right)
{
    const int added = left + right;
    const qint64 from = qint64(width) + 1;
    const qint64 to = from + added;
    const int shift = std::max(left, 0);
    const int skip = std::max(-left, 0);
    const qint64 kept = std::min(from, to);
    if (added > 0) {
        grid.resize(int(to * (height + 1)));
        Edge *data = grid.data();
        for (qint64 y = height; y >= 0; --y) {
            Edge *row = data + y * to;
            std::memmove(static_cast<void *>(row + shift), data + y * from, size_t(from) * sizeof(Edge));
            // The new columns: before the moved entries at the left, after them at the right.
            std::fill_n(shift > 0 ? row : row + from, added, Edge());
        }
        return;
    }
    Edge *data = grid.data();
    for (qint64 y = 0; y <= height; ++y)
        std::memmove(static_cast<void *>(data + y * to), data + y * from + skip,
                     size_t(kept) * sizeof(Edge));
    grid.resize(int(to * (height + 1)));
}

void GridResize::copied(MapEngine::Grid &grid, int width, int height, int top, int bottom, int left,
                        int right)
{
    const int w = width + left + right;
    const int h = height + top + bottom;
    const int sx = std::max(-left, 0);
    const int dx = std::max(left, 0);
    const int sy = std::max(-top, 0);
    const int dy = std::max(top, 0);
    const int copyw = std::min(width, w);
    const int copyh = std::min(height, h);
    MapEngine::Grid data = MapEngine::initialdata(w + 1, h + 1);
    Edge *to = data.data();
    const qint64 oldrow = qint64(width) + 1;
    for (int j = 0; j <= copyh; ++j) {
        const qint64 source = (qint64(j) + sy) * oldrow + sx;
        // Whole stretches where the old grid has them, no walls where it does not.
        const qint64 count = std::clamp<qint64>(grid.size() - source, 0, copyw + 1);
        std::copy_n(grid.constData() + source, count, to + (qint64(j) + dy) * (w + 1) + dx);
    }
    grid = std::move(data);
}
