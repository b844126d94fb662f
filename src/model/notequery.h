#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// What the user looks for in the notes: one or more words, every one of which
// a note must hold. Texts are compared folded: case ignored, full-width
// letters, digits and signs read as their ASCII forms, half-width katakana as
// full-width (a voiced or semi-voiced mark joined to its kana), and every run
// of white space (spaces, ideographic spaces, tabs, line breaks) as one space.
class NoteQuery
{
public:
    // A part of a text found, in UTF-16 units of the text as given.
    struct Span
    {
        int start = 0;
        int length = 0;
        bool operator==(const Span &o) const { return start == o.start && length == o.length; }
    };

    NoteQuery() = default;
    explicit NoteQuery(const QString &text);

    // No word at all: every note matches (the notes index).
    bool isempty() const { return _words.isEmpty(); }
    // The words, folded, each once, longest first.
    const QStringList &words() const { return _words; }

    // Whether every word occurs in one or the other folded text.
    bool matchesfolded(const QString &foldedmark, const QString &foldeddetail) const;
    bool matches(const QString &mark, const QString &detail) const;
    // Where the words occur in text, in text's own units, sorted and never
    // overlapping; nothing for an empty query.
    QVector<Span> spans(const QString &text) const;

    // The folded text of s. With origin, origin[i] is the index in s where
    // the character that became folded[i] starts, and origin[size] is s's
    // size: a folded range [a, b) is s's range [origin[a], origin[b]).
    static QString fold(const QString &s, QVector<int> *origin = nullptr);

private:
    QStringList _words;
};
