// The settings reader on arbitrary bytes. Whatever it keeps, written out and
// read again, must come out the same: a second round changes nothing.
#include "settings.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Settings first;
    first.parse(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    const QByteArray written = first.serialize();

    Settings second;
    second.parse(written);
    const QByteArray rewritten = second.serialize();
    if (written != rewritten) {
        std::fprintf(stderr, "settings: the second round differs\n--- first\n%s\n--- second\n%s\n",
                     written.constData(), rewritten.constData());
        std::abort();
    }
    return 0;
}
