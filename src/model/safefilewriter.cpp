#include "safefilewriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool fail(QString *error, const QString &path, const QString &reason)
{
    if (error)
        *error = QStringLiteral("「%1」に書き込めませんでした: %2")
                     .arg(QDir::toNativeSeparators(path), reason);
    return false;
}

} // namespace

bool SafeFileWriter::write(const QString &path, const QByteArray &content, QString *error)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        return fail(error, path,
                    QStringLiteral("フォルダ「%1」がありません")
                        .arg(QDir::toNativeSeparators(info.absolutePath())));
    if (info.isDir())
        return fail(error, path, QStringLiteral("同じ名前のフォルダがあります"));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, path,
                    QStringLiteral("一時ファイルを作れません (%1)").arg(file.errorString()));

    // QSaveFile records neither a short write nor a partial flush as an error,
    // and its commit would then put a truncated file in the old one's place
    // (full disk, file size limit). So every byte is accounted for first.
    const qint64 written = file.write(content);
    const bool flushed = written == content.size() && file.flush();
    if (!flushed || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return fail(error, path,
                    QStringLiteral("%1 バイトのうち途中までしか書けませんでした "
                                   "(ディスクの空きが足りないか、ファイルの大きさの上限を"
                                   "超えています)。元のファイルはそのままです")
                        .arg(content.size()));
    }
    if (!file.commit())
        return fail(error, path,
                    QStringLiteral("書き込んだ一時ファイルで置き換えられません (%1)。"
                                   "元のファイルはそのままです")
                        .arg(file.errorString()));
    return true;
}
