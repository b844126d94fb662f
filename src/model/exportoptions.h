#pragma once

// What an exported or printed map carries besides the map itself.
struct ExportOptions
{
    static constexpr int minscale = 25; // percent
    static constexpr int maxscale = 800;

    int scale = 100;     // percent of the canvas at 100 %
    bool rulers = false; // view coordinates along the top and the left
    bool notes = false;  // the notes list below the map or on its own pages

    bool operator==(const ExportOptions &o) const
    {
        return scale == o.scale && rulers == o.rulers && notes == o.notes;
    }
};
