// The release-feed parser on arbitrary bytes, as a server could send them.
#include "updatecheck.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto version =
        parsereleasefeed(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    // A version, when there is one, is never empty.
    if (version && version->isEmpty())
        __builtin_trap();
    return 0;
}
