#pragma once

#include <QByteArray>
#include <QString>

// File names as the system holds them: bytes. A Unix file name need not be
// UTF-8, and Qt's own conversion turns every byte that is not into U+FFFD,
// which names another file or none. Here a byte that is not part of valid
// UTF-8 travels in the text as the lone surrogate U+DC80..U+DCFF, so any name
// comes back to the same bytes.
namespace FileName {

// The bytes of a name as given on the command line or read from a directory.
QString decode(const QByteArray &bytes);
// The bytes to hand to the system for a name made by decode (or typed by the
// user). A name that holds U+FFFD where the file system has a byte that is
// not UTF-8 (as Qt's file dialogs give it) is matched against the entries of
// its folder: when exactly one entry reads as that name, its bytes are taken.
QByteArray encode(const QString &name);
// The name as it can be shown: each escaped byte as U+FFFD.
QString display(const QString &name);
// True when the file of that name (its bytes as encode gives them) is a
// regular file, or a link to one.
bool isfile(const QString &name);
// Whether a and b are one file on disk (links followed, the same device and
// inode); false when either does not exist.
bool samefile(const QString &a, const QString &b);

} // namespace FileName
