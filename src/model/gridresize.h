#pragma once

#include "mapengine.h"

// Resizes a map's edge grid, (width + 1) x (height + 1) entries row by row,
// for rows and columns added (positive) or removed (negative) on each side:
// every entry that stays keeps its walls, every new one has none.
//
// A map of thousands of cells a side holds tens of megabytes of grid. When
// one side changes, the grid is resized where it lies: rows at the bottom
// cost a row, other sides one pass that moves each row once, and nothing is
// allocated but what the grid grows by.
class GridResize
{
public:
    static void apply(MapEngine::Grid &grid, int width, int height, int top, int bottom, int left,
                      int right);

private:
    static void copied(MapEngine::Grid &grid, int width, int height, int top, int bottom, int left,
                       int right);
    static void columns(MapEngine::Grid &grid, int width, int height, int left, int right);
};
