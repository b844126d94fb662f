#include "validutf8.h"

#include "largebuffer.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
            if (_mm_movemask_epi8(bytes16) == 0) {
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(bytes16, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8),
                                 _mm_unpackhi_epi8(bytes16, zero));
                o += 16;
                p += 16;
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
        if (c < 0x80) {
            *o++ = c;
            p += 1;
        } else if (c < 0xe0 && end - p >= 2) {
            *o++ = char16_t(((c & 0x1f) << 6) | (p[1] & 0x3f));
            p += 2;
        } else if (c < 0xf0 && end - p >= 3) {
            *o++ = char16_t(((c & 0x0f) << 12) | ((p[1] & 0x3f) << 6) | (p[2] & 0x3f));
            p += 3;
        } else if (end - p >= 4) {
            const uint code = (uint(c & 0x07) << 18) | (uint(p[1] & 0x3f) << 12) |
                              (uint(p[2] & 0x3f) << 6) | uint(p[3] & 0x3f);
            *o++ = QChar::highSurrogate(code);
            *o++ = QChar::lowSurrogate(code);
            p += 4;
        } else {
            break; // cut short: not valid
        }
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
