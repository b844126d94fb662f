#pragma once

#include <QByteArray>
#include <QIODevice>

// A write-only device onto a file descriptor it does not own, through a
// buffer of its own, that remembers the first write the system refused.
// Closing it (as the PDF writer closes its device when it ends) writes the
// buffer out and leaves the descriptor open, and the failure stays known:
// whether everything reached the file is asked after the writer is done
// with the device, never read from the state of a device that was closed.
class FileSink : public QIODevice
{
public:
    explicit FileSink(int fd);
    ~FileSink() override;

    bool isSequential() const override { return true; }
    void close() override;

    // Hands the buffer to the system; false once any write failed.
    bool drain();
    // The bytes the system took.
    qint64 written() const { return _written; }
    // errno of the first failed write; 0 when none failed.
    int failure() const { return _failure; }

protected:
    qint64 readData(char *data, qint64 maxsize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool writeout(const char *data, qint64 size);

    int _fd;
    QByteArray _buffer;
    qint64 _written = 0;
    int _failure = 0;
};
