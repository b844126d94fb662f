// The release-feed parser on arbitrary bytes, as a server could send them.
#include "updatecheck.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto version =
        parsereleasefeed(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    // A version, when there is one, is 1 to 64 characters of printable ASCII.
    if (version) {
        if (version->isEmpty() || version->size() > 64)
            __builtin_trap();
        for (const QChar c : *version) {
            if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
                __builtin_trap();
        }
    }
    return 0;
}
