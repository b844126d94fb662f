#pragma once

#include <QChar>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Where the first of the n characters at s that is a or b is; n if none.
// Eight characters are looked at a time: the texts searched are note fields
// and runs of map rows, too short for Qt's search to pay for its set-up.
inline int findeither(const QChar *s, int n, char16_t a, char16_t b)
{
    int i = 0;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi16(short(a));
    const __m128i second = _mm_set1_epi16(short(b));
    for (; i + 8 <= n; i += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(c, first), _mm_cmpeq_epi16(c, second)));
        if (mask)
            return i + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    while (i < n && s[i].unicode() != a && s[i].unicode() != b)
        ++i;
    return i;
}
