#include "decodebuffer.h"

#include "largebuffer.h"
#include "validutf8.h"

#include <climits>
#include <system_error>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// A room of less would be ready before a thread had started.
constexpr qint64 worthwhile = qint64(8) << 20;

} // namespace

DecodeBuffer::DecodeBuffer(qint64 bytes, qint64 maxbytes)
{
    if (bytes < worthwhile || bytes > maxbytes || bytes > qint64(INT_MAX))
        return;
    _text = QString(int(bytes), Qt::Uninitialized);
    char *const begin = reinterpret_cast<char *>(_text.data());
    const qint64 length = bytes * qint64(sizeof(QChar));
    advisefilling(begin, length);
#if defined(Q_OS_LINUX) && defined(MADV_POPULATE_WRITE)
    try {
        _filler = std::thread([this, begin, length] { fill(begin, length); });
    } catch (const std::system_error &) {
        // No thread to be had: the decoding backs the room as it goes.
    }
#endif
}

DecodeBuffer::~DecodeBuffer()
{
    join();
}

void DecodeBuffer::join()
{
    _stop.store(true, std::memory_order_relaxed);
    if (_filler.joinable())
        _filler.join();
}

void DecodeBuffer::fill(char *begin, qint64 bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_POPULATE_WRITE)
    // Steps of one large page, so that a stop is seen within a few
    // milliseconds and the meeting with the decoding costs one step at most.
    constexpr qint64 step = qint64(2) << 20;
    const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr start = quintptr(begin) & ~(page - 1);
    quintptr end = quintptr(begin) + quintptr(bytes);
    while (end > start && !_stop.load(std::memory_order_relaxed)) {
        const quintptr from =
            end - start > quintptr(step) ? (end - quintptr(step)) & ~(page - 1) : start;
        // Refused by a system without it: the decoding does it all, then.
        if (madvise(reinterpret_cast<void *>(from), end - from, MADV_POPULATE_WRITE) != 0)
            return;
        end = from;
    }
#else
    Q_UNUSED(begin);
    Q_UNUSED(bytes);
#endif
}

QString DecodeBuffer::decodeclean(const char *bytes, int size)
{
    if (_text.size() < size) {
        // A file that grew since its size was taken, or no room at all.
        release();
        return decodecleanutf8(bytes, size);
    }
    const int units = decodecleanutf8(bytes, size, _text.data());
    join();
    if (units < 0) {
        _text = QString();
        return QString();
    }
    _text.resize(units);
    return std::move(_text);
}

void DecodeBuffer::release()
{
    join();
    _text = QString();
}
