#include "largepageheap.h"

#include <QFile>
#include <QtTest>

#if defined(Q_OS_LINUX) && defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Mapping
{
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    QByteArray name;  // "[heap]", a file's path, or empty
    QByteArray flags; // VmFlags
};

// The mapping of this process that holds address, from /proc/self/smaps.
Mapping mappingof(const void *address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    const auto at = std::uintptr_t(address);
    Mapping current;
    bool inside = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        // A mapping starts with its range, "begin-end perms ...", in hexadecimal.
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        bool range = false;
        if (dash > 0 && space > dash) {
            bool ok = false;
            const std::uintptr_t begin = line.left(dash).toULongLong(&range, 16);
            const std::uintptr_t end = line.mid(dash + 1, space - dash - 1).toULongLong(&ok, 16);
            range = range && ok;
            if (range) {
                const QList<QByteArray> fields = line.simplified().split(' ');
                current = {begin, end, fields.size() > 5 ? fields.at(5) : QByteArray(),
                           QByteArray()};
                inside = begin <= at && at < end;
            }
        }
        if (!range && inside && line.startsWith("VmFlags:")) {
            current.flags = line.mid(8).trimmed();
            return current;
        }
    }
    return {};
}

QByteArray transparenthugepages()
{
    QFile setting(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return setting.open(QIODevice::ReadOnly) ? setting.readAll() : QByteArray();
}

} // namespace

class TestLargePageHeap : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void smallblocksliewherelargepagesareadvised();
    void blocksofmegabytesstayintheheap();

private:
    bool _prepared = false;
};

void TestLargePageHeap::initTestCase()
{
    _prepared = setuplargepageheap();
#if defined(Q_OS_LINUX) && defined(__GLIBC__)
    // Only a checking tool's allocator (the sanitizer build) refuses it.
    if (!_prepared)
        qWarning("the heap was left as it was");
#else
    QVERIFY(!_prepared);
#endif
}

// The blocks a large map is read into, once those the program freed before
// are used up, come from a stretch of tens of megabytes advised for large pages.
void TestLargePageHeap::smallblocksliewherelargepagesareadvised()
{
    if (!_prepared)
        QSKIP("no glibc heap here");
    if (!transparenthugepages().contains("[madvise]") &&
        !transparenthugepages().contains("[always]"))
        QSKIP("large pages are turned off on this system");
    std::vector<std::unique_ptr<char[]>> notes;
    for (int i = 0; i < 50000; ++i)
        notes.emplace_back(new char[48]);
    const Mapping mapping = mappingof(notes.back().get());
    QVERIFY(mapping.end > mapping.begin);
    QVERIFY2(mapping.flags.split(' ').contains("hg"), mapping.flags.constData());
    QVERIFY(mapping.end - mapping.begin >= (std::uintptr_t(32) << 20));
}

// Texts of megabytes, as an edit of a large map makes them, are heap memory
// that the next edit reuses, not mappings of their own made and unmade each
// time: also once the stretch grown ahead is used up.
void TestLargePageHeap::blocksofmegabytesstayintheheap()
{
    if (!_prepared)
        QSKIP("no glibc heap here");
#if defined(Q_OS_LINUX) && defined(__GLIBC__)
    // Uses up the heap's free end but for less than a megabyte.
    std::vector<std::unique_ptr<char[]>> held;
    while (mallinfo2().keepcost >= (std::size_t(1) << 20) && held.size() < 2000)
        held.emplace_back(new char[96 << 10]);
    QVERIFY(mallinfo2().keepcost < (std::size_t(1) << 20));
    for (const std::size_t megabytes : {1, 10, 20}) {
        void *block = std::malloc(megabytes << 20);
        QVERIFY(block);
        const Mapping mapping = mappingof(block);
        std::free(block);
        QCOMPARE(mapping.name, QByteArray("[heap]"));
    }
#endif
}

QTEST_GUILESS_MAIN(TestLargePageHeap)
#include "tst_largepageheap.moc"
