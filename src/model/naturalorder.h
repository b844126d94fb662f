#pragma once

#include <QString>

// The order people expect of numbered names: a run of digits counts as the
// number it writes, so "b2f" comes before "b10f", and letters compare
// without regard to case, so "B1F" sits beside "b1f". Names equal in that
// order (case, leading zeros) still get a fixed order, so a sort is the same
// on every run.
class NaturalOrder
{
public:
    // Negative, zero or positive as a sorts before, with or after b.
    static int compare(const QString &a, const QString &b);
    static bool less(const QString &a, const QString &b) { return compare(a, b) < 0; }
};
