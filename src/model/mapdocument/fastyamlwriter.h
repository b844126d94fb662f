#pragma once

#include <QChar>
#include <QHash>
#include <QString>

#include <cstring>

// The fast path of writing: the reference is LibYAML's emitter (YamlEmitter,
// through MapWriter::libyamlsavestring), and a randomized test holds the two
// to the same bytes.
//
// Block-style YAML text written straight into a QString, byte for byte as
// LibYAML's emitter writes it with the document writer's settings (line width
// 80, indent 2, Unicode as is) for the texts it handles: those made only of
// printable characters of the basic plane with no line break (handled()).
// Anything else is left to the emitter; the caller checks handled() first or
// watches the result of scalar().
class FastYamlWriter
{
public:
    explicit FastYamlWriter(int capacity = 0);

    // Every character printable for LibYAML, no line break, no surrogate.
    static bool handled(const QChar *s, int n);
    // The emitter would write this text plain in block context: nothing in it
    // marks it as an indicator, and a YAML 1.1 reader reads it back as text.
    bool plain(const QChar *s, int n);

    void ascii(const char *s);
    void ascii(char c);
    void spaces(int n);
    // Characters as they are, for texts known to stand plain.
    void text(const QChar *s, int n);
    void newline();
    // Whole lines of text already written, copied as they are.
    void lines(const QChar *s, int n);
    void integer(qint64 value);
    // A text as a scalar at the current column. leadspace: a space goes
    // before it (a value after "key:" or "-"); a key comes right after its
    // indentation. breaks: long lines may fold at single spaces, continuing
    // at column indent. False, and nothing usable written, when the text is
    // not handled().
    bool scalar(const QChar *s, int n, int indent, bool breaks, bool leadspace);

    // A map row: a quoted scalar of wall letters and spaces, which hold no
    // quote and are all handled; the same text scalar() writes for it.
    void row(const QChar *s, int n, int indent);
    // Characters from .. to - 1 of such a row, without its quotes, as row()
    // writes them once it has written those before: the line folds as it
    // would there, from the column the writer is at. A row written part by
    // part is the row written whole.
    void rowpart(const QChar *s, int n, int from, int to, int indent);
    // The other way: whether text (available characters) begins with exactly
    // what row() writes at column for a row of n characters without a quote,
    // which then goes to out. The characters read, or -1.
    static int readrow(const QChar *text, int available, int n, int column, int indent, QChar *out);

    int column() const { return _column; }
    int size() const { return _size; }
    const QChar *data() const { return _data; }
    // Forgets what was written and goes on as if at column.
    void restart(int column);
    // The text written; the writer is empty afterwards.
    QString take();

private:
    void reserve(int more)
    {
        if (_size + more > _capacity)
            grow(more);
    }
    void grow(int more);
    void put(QChar c)
    {
        _data[_size++] = c;
        ++_column;
    }
    // n characters on the current line, room reserved.
    void copy(const QChar *s, int n)
    {
        std::memcpy(_data + _size, s, size_t(n) * sizeof(QChar));
        _size += n;
        _column += n;
    }
    void fold(int indent);
    bool plainsafe(const QChar *s, int n);

    QString _text;
    QChar *_data = nullptr;
    int _size = 0;
    int _capacity = 0;
    int _column = 0;
    QHash<QString, bool> _plainsafe;
};
