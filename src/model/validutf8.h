#pragma once

#include <QString>

// The text of UTF-8 already found valid (no overlong forms, surrogates or
// code points beyond U+10FFFF), decoded into a string whose memory is
// advised like any large buffer before it is filled. Bytes not valid give
// an unspecified text, never a read or write out of bounds.
QString decodevalidutf8(const char *bytes, int size);
