#pragma once

#include <QChar>
#include <QtGlobal>

// The text of the history's pieces: UTF-8 with a lone surrogate kept as the
// three bytes of its code unit, so that any text comes back as it went in.
namespace PieceText {

quint64 mix(quint64 h, quint64 word);
// A hash of the bytes, to find the same piece again.
quint64 hashbytes(const char *bytes, int size);
// The UTF-16 code units of n bytes of UTF-8 (or of encode()'s bytes): one
// per sequence, two for a sequence of four bytes.
int unitsof(const unsigned char *p, int n);
// Byte offset, from p, of the first sequence that begins at or after the
// given number of code units (or n); *passed gets the units before it.
int skipunits(const unsigned char *p, int n, int units, int *passed);
// Whether a piece of a text of no known form may end with the line break at
// byte end - 1: a hash of the characters before it, the same wherever the
// line stands.
bool cutafterutf8(const unsigned char *p, int end);
// UTF-8 of n UTF-16 code units into out (room for 3 n bytes); a surrogate
// without its partner is written as the three bytes of its code unit, so
// that decodeutf8() gives back any text exactly. Returns the bytes written.
int encode(const QChar *text, int n, char *out);

} // namespace PieceText
