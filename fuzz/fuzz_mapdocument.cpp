// The map document reader on arbitrary bytes, as a map file would bring them.
// A document that loads must write a text that reads back to the same text,
// and the general reader (LibYAML) must read it to the same map as the direct
// reader of the writer's own text; one that does not load must leave the map
// exactly as it was, with a reason.
#include "mapengine.h"
#include "mapreader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "mapdocument: %s\n", what);
    std::abort();
}

// The file's text as the readers see it: no byte order mark, LF line ends.
QString filetext(QByteArray bytes)
{
    if (bytes.startsWith("\xef\xbb\xbf"))
        bytes.remove(0, 3);
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    return QString::fromUtf8(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    MapEngine map(20, 20, 1, -1, 0, 19);
    map.setmark(3, 4, QStringLiteral("S"));
    const QString before = map.savestring();

    QString error;
    if (!MapReader::loadfromfile(bytes, map, &error)) {
        check(!error.isEmpty(), "a refused document gives no reason");
        check(map.savestring() == before, "a refused document changed the map");
        return 0;
    }
    const QString text = map.savestring();
    MapEngine general(1, 1, 1, 1, 0, 0);
    QString generalerror;
    check(MapReader::loadfromstringgeneral(filetext(bytes), general, &generalerror),
          "the general reader refuses a document that loaded");
    check(general.savestring() == text, "the general reader reads another map");

    MapEngine again(1, 1, 1, 1, 0, 0);
    QString againerror;
    check(again.loadfromstring(text, &againerror), "the written text does not read back");
    check(again.savestring() == text, "the written text reads back to another text");
    return 0;
}
