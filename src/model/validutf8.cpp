#include "validutf8.h"

#include "largebuffer.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

#ifdef __SSE2__
// Sixteen ASCII bytes as sixteen code units.
inline void widen16(__m128i bytes16, char16_t *o)
{
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(bytes16, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(bytes16, zero));
}

// The plain ASCII bytes at p that begin its block of sixteen, up to the
// first one mask marks, widened to o: their number. Text with a character
// beyond ASCII every few bytes (Japanese notes) is then not looked at again
// byte by byte between them. Writes no unit past those it gives: the
// history decodes piece after piece into a text just long enough.
inline int asciiprefix(const unsigned char *p, __m128i bytes16, int mask, char16_t *o)
{
    if (mask == 0) {
        widen16(bytes16, o);
        return 16;
    }
    const int ascii = __builtin_ctz(unsigned(mask));
    for (int k = 0; k < ascii; ++k)
        o[k] = p[k];
    return ascii;
}
#endif

// The sequence of length bytes (2 to 4) at p, as one or two code units.
inline char16_t *putsequence(const unsigned char *p, int length, char16_t *o)
{
    if (length == 2) {
        *o++ = char16_t(((p[0] & 0x1f) << 6) | (p[1] & 0x3f));
    } else if (length == 3) {
        *o++ = char16_t(((p[0] & 0x0f) << 12) | ((p[1] & 0x3f) << 6) | (p[2] & 0x3f));
    } else {
        const uint code = (uint(p[0] & 0x07) << 18) | (uint(p[1] & 0x3f) << 12) |
                          (uint(p[2] & 0x3f) << 6) | uint(p[3] & 0x3f);
        *o++ = QChar::highSurrogate(code);
        *o++ = QChar::lowSurrogate(code);
    }
    return o;
}

} // namespace

int decodeutf8(const char *bytes, int size, QChar *out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    const unsigned char *end = p + size;
    auto *o = reinterpret_cast<char16_t *>(out);
    const char16_t *begin = o;
    while (p < end) {
#ifdef __SSE2__
        if (end - p >= 16) {
            const __m128i bytes16 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            if (const int ascii = asciiprefix(p, bytes16, _mm_movemask_epi8(bytes16), o)) {
                o += ascii;
                p += ascii;
                continue;
            }
        }
#endif
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                for (int k = 0; k < 8; ++k)
                    o[k] = p[k];
                o += 8;
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        const int length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        if (end - p < length)
            break; // cut short: not valid
        if (length == 1)
            *o++ = c;
        else
            o = putsequence(p, length, o);
        p += length;
    }
    return int(o - begin);
}

QString decodevalidutf8(const char *bytes, int size)
{
    // Never more UTF-16 units than bytes; the room not used is never touched.
    QString text(size, Qt::Uninitialized);
    advisefilling(text.data(), qint64(size) * qint64(sizeof(QChar)));
    text.resize(decodeutf8(bytes, size, text.data()));
    return text;
}

namespace {

// decodeutf8() for bytes not yet checked: -1 at the first byte that is not
// valid UTF-8, a NUL or a carriage return.
int decodeclean(const unsigned char *p, const unsigned char *end, char16_t *o)
{
    const char16_t *begin = o;
    while (p < end) {
#ifdef __SSE2__
        if (end - p >= 16) {
            const __m128i bytes16 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i special =
                _mm_or_si128(_mm_cmpeq_epi8(bytes16, _mm_setzero_si128()),
                             _mm_cmpeq_epi8(bytes16, _mm_set1_epi8('\r')));
            const int mask = _mm_movemask_epi8(_mm_or_si128(bytes16, special));
            if (const int ascii = asciiprefix(p, bytes16, mask, o)) {
                o += ascii;
                p += ascii;
                continue;
            }
        }
#endif
        const unsigned char c = *p;
        if (c < 0x80) {
            if (c == 0 || c == '\r')
                return -1;
            *o++ = c;
            ++p;
            continue;
        }
        const int length = utf8sequence(p, end - p);
        if (length == 0)
            return -1;
        o = putsequence(p, length, o);
        p += length;
    }
    return int(o - begin);
}

} // namespace

int decodecleanutf8(const char *bytes, int size, QChar *out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    return decodeclean(p, p + size, reinterpret_cast<char16_t *>(out));
}

QString decodecleanutf8(const char *bytes, int size)
{
    QString text(size, Qt::Uninitialized);
    advisefilling(text.data(), qint64(size) * qint64(sizeof(QChar)));
    const int units = decodecleanutf8(bytes, size, text.data());
    if (units < 0)
        return QString();
    text.resize(units);
    return text;
}
