#pragma once

#include <QString>

// The text of UTF-8 already found valid (no overlong forms, surrogates or
// code points beyond U+10FFFF), decoded into a string whose memory is
// advised like any large buffer before it is filled. Bytes not valid give
// an unspecified text, never a read or write out of bounds.
QString decodevalidutf8(const char *bytes, int size);
// The same into out, which has room for size code units; returns the units
// written. Also decodes what the history writes for a lone surrogate (the
// three bytes of its code unit). A sequence cut short at the end stops it.
int decodeutf8(const char *bytes, int size, QChar *out);
// The text of bytes when they are valid UTF-8 without NUL and without
// carriage returns, decoded in the same pass that checks them; a null string
// otherwise. What most map files are, read without a pass of its own.
QString decodecleanutf8(const char *bytes, int size);
