#include "validutf8.h"

#include "largebuffer.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

QString decodevalidutf8(const char *bytes, int size)
{
    // Never more UTF-16 units than bytes; the room not used is never touched.
    QString text(size, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    advisefilling(out, qint64(size) * qint64(sizeof(char16_t)));
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    char16_t *const begin = out;
    int i = 0;
    while (i < size) {
#ifdef __SSE2__
        // Most of a map is ASCII: sixteen bytes at a time.
        if (size - i >= 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            if (_mm_movemask_epi8(b) == 0) {
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(b, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(b, zero));
                out += 16;
                i += 16;
                continue;
            }
        }
#endif
        const unsigned c = p[i];
        const int extra = c < 0xc0 ? 0 : c < 0xe0 ? 1 : c < 0xf0 ? 2 : 3;
        if (i + extra >= size) {
            *out++ = u'\uFFFD';
            break;
        }
        char32_t code = extra == 0 ? c : c & (0x3f >> extra);
        for (int k = 1; k <= extra; ++k)
            code = (code << 6) | (p[i + k] & 0x3f);
        if (code >= 0x10000 && code <= 0x10ffff) {
            *out++ = char16_t(0xd800 + ((code - 0x10000) >> 10));
            *out++ = char16_t(0xdc00 + ((code - 0x10000) & 0x3ff));
        } else {
            *out++ = char16_t(code);
        }
        i += extra + 1;
    }
    text.resize(int(out - begin));
    return text;
}
