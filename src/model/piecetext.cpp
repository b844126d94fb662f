#include "piecetext.h"

#include <QChar>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

namespace PieceText {

namespace {
constexpr quint64 cutmask = 7;
} // namespace

quint64 mix(quint64 h, quint64 word)
{
    h = (h ^ word) * 0x9e3779b97f4a7c15ULL;
    return h ^ (h >> 29);
}

// Four words at a time in four independent lanes: the multiplications of
// one lane do not wait for the others.
quint64 hashbytes(const char *bytes, int size)
{
    quint64 lane[4] = {0x243f6a8885a308d3ULL, 0x13198a2e03707344ULL, 0xa4093822299f31d0ULL,
                       0x082efa98ec4e6c89ULL};
    int i = 0;
    for (; i + 32 <= size; i += 32) {
        for (int k = 0; k < 4; ++k) {
            quint64 word;
            std::memcpy(&word, bytes + i + 8 * k, 8);
            lane[k] = mix(lane[k], word);
        }
    }
    quint64 h = mix(mix(mix(mix(quint64(size), lane[0]), lane[1]), lane[2]), lane[3]);
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        h = mix(h, word);
    }
    quint64 tail = 0;
    std::memcpy(&tail, bytes + i, size_t(size - i));
    return mix(h, tail);
}

// The UTF-16 code units of n bytes of UTF-8 (or of encode()'s bytes): one
// per sequence, two for a sequence of four bytes.
int unitsof(const unsigned char *p, int n)
{
    int units = 0;
    int i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        if (_mm_movemask_epi8(b) == 0) {
            units += 16;
            continue;
        }
        const __m128i continuation =
            _mm_cmpeq_epi8(_mm_and_si128(b, _mm_set1_epi8(char(0xc0))), _mm_set1_epi8(char(0x80)));
        const __m128i fourbytes =
            _mm_cmpeq_epi8(_mm_and_si128(b, _mm_set1_epi8(char(0xf0))), _mm_set1_epi8(char(0xf0)));
        units += 16 - __builtin_popcount(unsigned(_mm_movemask_epi8(continuation))) +
                 __builtin_popcount(unsigned(_mm_movemask_epi8(fourbytes)));
    }
#endif
    for (; i < n; ++i)
        units += int((p[i] & 0xc0) != 0x80) + int((p[i] & 0xf0) == 0xf0);
    return units;
}

// Byte offset, from p, of the first sequence that begins at or after the
// given number of code units (or n); *passed gets the units before it.
int skipunits(const unsigned char *p, int n, int units, int *passed)
{
    int i = 0;
    int u = 0;
    while (i < n && u < units) {
        if (units - u >= 16 && n - i >= 16) {
            u += unitsof(p + i, 16);
            i += 16;
            // A sequence cut at the block's end: finish it.
            while (i < n && (p[i] & 0xc0) == 0x80)
                ++i;
            continue;
        }
        u += 1 + int((p[i] & 0xf0) == 0xf0);
        ++i;
        while (i < n && (p[i] & 0xc0) == 0x80)
            ++i;
    }
    *passed = u;
    return i;
}

// A hash of the nine code units before the line break.
bool cutafterutf8(const unsigned char *p, int end)
{
    // The nine code units before end, the last first.
    char16_t units[9];
    int count = 0;
    int q = end;
    while (count < 9 && q > 0) {
        int first = q - 1;
        while (first > 0 && (p[first] & 0xc0) == 0x80)
            --first;
        const unsigned char c = p[first];
        uint code = c;
        if (c >= 0xf0)
            code = (uint(c & 0x07) << 18) | (uint(p[first + 1] & 0x3f) << 12) |
                   (uint(p[first + 2] & 0x3f) << 6) | uint(p[first + 3] & 0x3f);
        else if (c >= 0xe0)
            code = (uint(c & 0x0f) << 12) | (uint(p[first + 1] & 0x3f) << 6) |
                   uint(p[first + 2] & 0x3f);
        else if (c >= 0xc0)
            code = (uint(c & 0x1f) << 6) | uint(p[first + 1] & 0x3f);
        if (code >= 0x10000) {
            units[count++] = QChar::lowSurrogate(code);
            if (count < 9)
                units[count++] = QChar::highSurrogate(code);
        } else {
            units[count++] = char16_t(code);
        }
        q = first;
    }
    quint64 h = 0;
    for (int i = count - 1; i >= 0; --i)
        h = h * 31 + units[i];
    return (mix(h, 0) & cutmask) == 0;
}

// UTF-8 of n UTF-16 code units into out (room for 3 n bytes); a surrogate
// without its partner is written as the three bytes of its code unit, so
// that decodeutf8() gives back any text exactly. Returns the bytes written.
int encode(const QChar *text, int n, char *out)
{
    const auto *s = reinterpret_cast<const char16_t *>(text);
    auto *o = reinterpret_cast<unsigned char *>(out);
    int i = 0;
    while (i < n) {
        // Most of a document is ASCII: sixteen or four code units at a time.
#ifdef __SSE2__
        if (n - i >= 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + 8));
            const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(-0x80));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xffff) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(a, b));
                o += 16;
                i += 16;
                continue;
            }
        }
#endif
        if (n - i >= 4) {
            quint64 word;
            std::memcpy(&word, s + i, 8);
            if ((word & 0xff80ff80ff80ff80ULL) == 0) {
                for (int k = 0; k < 4; ++k)
                    o[k] = static_cast<unsigned char>(s[i + k]);
                o += 4;
                i += 4;
                continue;
            }
        }
        const char16_t c = s[i++];
        if (c < 0x80) {
            *o++ = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            *o++ = static_cast<unsigned char>(0xc0 | (c >> 6));
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3f));
        } else if (QChar::isHighSurrogate(c) && i < n && QChar::isLowSurrogate(s[i])) {
            const uint code = QChar::surrogateToUcs4(c, s[i++]);
            *o++ = static_cast<unsigned char>(0xf0 | (code >> 18));
            *o++ = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3f));
            *o++ = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3f));
            *o++ = static_cast<unsigned char>(0x80 | (code & 0x3f));
        } else {
            *o++ = static_cast<unsigned char>(0xe0 | (c >> 12));
            *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3f));
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3f));
        }
    }
    return int(o - reinterpret_cast<unsigned char *>(out));
}


} // namespace PieceText
