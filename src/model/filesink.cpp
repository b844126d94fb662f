#include "filesink.h"

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#else
#include <io.h>
#endif

namespace {

// Large enough that a writer's many small pieces cost few system calls.
constexpr int buffersize = 256 * 1024;

} // namespace

FileSink::FileSink(int fd) : _fd(fd)
{
    _buffer.reserve(buffersize);
}

FileSink::~FileSink()
{
    drain();
}

void FileSink::close()
{
    drain();
    QIODevice::close();
}

bool FileSink::drain()
{
    const bool ok = writeout(_buffer.constData(), _buffer.size());
    _buffer.clear();
    return ok;
}

bool FileSink::writeout(const char *data, qint64 size)
{
    while (size > 0 && !_failure) {
        const auto done = ::write(_fd, data, size_t(size));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            // A write that took nothing without an error would loop forever.
            _failure = done < 0 ? errno : ENOSPC;
            setErrorString(QString::fromLocal8Bit(std::strerror(_failure)));
            break;
        }
        data += done;
        size -= done;
        _written += done;
    }
    return _failure == 0;
}

qint64 FileSink::readData(char *, qint64)
{
    return -1;
}

qint64 FileSink::writeData(const char *data, qint64 size)
{
    if (_buffer.size() + size > buffersize && !drain())
        return -1;
    // A piece as large as the buffer goes straight to the file.
    if (size >= buffersize)
        return writeout(data, size) ? size : -1;
    if (_failure)
        return -1;
    _buffer.append(data, int(size));
    return size;
}
