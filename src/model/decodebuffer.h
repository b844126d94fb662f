#pragma once

#include <QString>

#include <atomic>
#include <thread>

// Room for the text a file's bytes decode to, made ready while the file is
// read. Fresh memory costs a fault the first time each page is written, and
// on some virtual machines (the host backs a page only when the guest first
// touches it) those faults took longer than reading and decoding a large
// map together. A thread of its own asks the system to back the room, from
// its end toward its start, while the caller reads the file; decoding then
// writes from the start, into memory that is mostly ready, and the two meet
// without a page done twice. The thread never touches the room's content,
// so the decoding may write it meanwhile.
//
// Rooms below a few megabytes are not made: a thread would not pay. Where
// the system cannot back memory ahead (not Linux, or older than 5.14) the
// room is only allocated and advised, and decoding costs what it did.
class DecodeBuffer
{
public:
    // Room for the text of about bytes bytes (the file's size before it is
    // read); none for a size that is negative, small or beyond maxbytes.
    DecodeBuffer(qint64 bytes, qint64 maxbytes);
    // Joins the thread.
    ~DecodeBuffer();
    DecodeBuffer(const DecodeBuffer &) = delete;
    DecodeBuffer &operator=(const DecodeBuffer &) = delete;

    // What decodecleanutf8() gives for the bytes (null unless they are valid
    // UTF-8 without NUL or carriage return), decoded into the room when it
    // holds them. The thread is joined first; the room is used once.
    QString decodeclean(const char *bytes, int size);
    // Gives the room back unused and joins the thread.
    void release();

    // The units of room made, for tests: 0 when none was.
    int roomsize() const { return _text.size(); }

private:
    void join();
    void fill(char *begin, qint64 bytes);

    QString _text;
    std::atomic<bool> _stop{false};
    std::thread _filler;
};
