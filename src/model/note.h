#pragma once

#include <QString>

// The note of one cell. mark and detail are stored escaped (a line break as a
// backslash and n, a backslash doubled); the colours are "#rrggbb" texts and
// an empty backcolor means no background.
struct Note
{
    QString mark;
    QString detail;
    QString forecolor = QStringLiteral("#000000");
    QString backcolor;

    // A note the document writes: one with a mark, a detail or a background.
    bool written() const { return !mark.isEmpty() || !detail.isEmpty() || !backcolor.isEmpty(); }
    bool operator==(const Note &o) const
    {
        return mark == o.mark && detail == o.detail && forecolor == o.forecolor &&
               backcolor == o.backcolor;
    }
    bool operator!=(const Note &o) const { return !(*this == o); }
};
