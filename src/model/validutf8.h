#pragma once

#include <QString>

// The text of UTF-8 already found valid (no overlong forms, surrogates or
// code points beyond U+10FFFF), decoded into a string whose memory is
// advised like any large buffer before it is filled. Bytes not valid give
// an unspecified text, never a read or write out of bounds.
QString decodevalidutf8(const char *bytes, int size);
// The same into out, which has room for the code units the bytes decode to
// (never more than size); returns the units written. Also decodes what the
// history writes for a lone surrogate (the three bytes of its code unit). A
// sequence cut short at the end stops it.
int decodeutf8(const char *bytes, int size, QChar *out);
// The length (2 to 4) of the valid UTF-8 sequence of more than one byte that
// begins at p, which has left bytes; 0 when there is none there: overlong
// forms, surrogates and code points beyond U+10FFFF are not valid.
inline int utf8sequence(const unsigned char *p, qint64 left)
{
    const unsigned char c = p[0];
    int extra = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) {
        extra = 1;
    } else if (c >= 0xe0 && c <= 0xef) {
        extra = 2;
        if (c == 0xe0)
            lo = 0xa0; // overlong
        else if (c == 0xed)
            hi = 0x9f; // surrogates
    } else if (c >= 0xf0 && c <= 0xf4) {
        extra = 3;
        if (c == 0xf0)
            lo = 0x90; // overlong
        else if (c == 0xf4)
            hi = 0x8f; // beyond U+10FFFF
    } else {
        return 0;
    }
    if (left <= extra || p[1] < lo || p[1] > hi)
        return 0;
    for (int k = 2; k <= extra; ++k) {
        if (p[k] < 0x80 || p[k] > 0xbf)
            return 0;
    }
    return extra + 1;
}
// The text of bytes when they are valid UTF-8 without NUL and without
// carriage returns, decoded in the same pass that checks them; a null string
// otherwise. What most map files are, read without a pass of its own.
QString decodecleanutf8(const char *bytes, int size);
// The same into out, which has room for size code units; returns the units
// written, or -1 for bytes that are not clean (out then holds anything).
int decodecleanutf8(const char *bytes, int size, QChar *out);
