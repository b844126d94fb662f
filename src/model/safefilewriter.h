#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// Replaces a whole file in one step: the new content goes to a temporary file
// beside it, which takes the file's place only when every byte was written
// and flushed. On any failure the old file stays exactly as it was. The new
// file keeps the old one's mode and, where the process may set it, its owner
// and group. Being a new file, it no longer shares the old one's hard links.
// A file the user may not write, a folder, a FIFO or a device is refused.
class SafeFileWriter
{
public:
    // What a symbolic link at the path stands for: Follow replaces the file
    // it points to and keeps the link (a map saved through a link); Replace
    // puts the new file in the link's place and never touches its target
    // (a file of the program's own folder, where a link is no one's choice).
    enum class Link
    {
        Follow,
        Replace
    };

    // error receives a Japanese message naming the file and the reason.
    static bool write(const QString &path, const QByteArray &content, QString *error = nullptr,
                      Link link = Link::Follow);

    // Streams the content into the temporary file instead of holding it in
    // memory: produce writes to the device and returns false with a reason
    // when it cannot go on. The file is replaced only when produce succeeded
    // and the device took every byte.
    using Producer = std::function<bool(QIODevice &device, QString *reason)>;
    static bool write(const QString &path, const Producer &produce, QString *error = nullptr);
};
