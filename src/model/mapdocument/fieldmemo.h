#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// Short note fields the direct reader has already read and checked, by their
// text as it stands in the file: colours and marks repeat all over a large
// map, and a repeat needs neither reading nor checking again. One entry a
// slot; an entry whose slot another takes is forgotten.
class FieldMemo
{
public:
    static constexpr int maxraw = 16;

    // The value of the field (0 to 3) whose whole text is raw, when one with
    // exactly that text was inserted and is still held.
    const QString *find(int field, QStringView raw) const;
    // raw: at most maxraw characters.
    void insert(int field, QStringView raw, const QString &value);

private:
    static constexpr int slots = 512;

    struct Entry
    {
        int field = -1;
        int length = 0;
        QChar raw[maxraw];
        QString value;
    };

    static int slot(int field, QStringView raw);

    std::vector<Entry> _entries = std::vector<Entry>(slots);
};
