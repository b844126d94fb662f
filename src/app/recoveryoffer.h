#pragma once

#include "recoveryfile.h"

#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class MapEngine;
class QWidget;

// At start-up, offers the recovery copies that editors which no longer run
// left behind, newest first, until one question is answered by restoring or
// closed without an answer (the copies left stay for the next start). The
// copies one editor kept of the floors of one dungeon (one folder) are
// offered together, in one question naming the floors; a copy of an untitled
// map has a question of its own. The copies are listed and read on a thread of their own, so the
// window keeps painting however many or large they are; a read that takes
// more than a moment shows a progress box that can cancel it. Copies that
// cannot be read (too large, damaged, not copies) are set aside under
// another name and reported together in one message.
class RecoveryOffer
{
public:
    // The copies in directory (those of editors that still run, this one
    // included, are left alone); questions and messages go to dialogparent.
    RecoveryOffer(QWidget *dialogparent, const QString &directory);

    // A copy chosen to be restored: the map read from it, its header, its file.
    struct Restored
    {
        std::unique_ptr<MapEngine> map;
        RecoveryFile::Info info;
        QString copy;
    };
    // The copies to restore, newest first; none when none was chosen.
    std::vector<Restored> run();

    // Milliseconds a read may take before the progress box shows, and
    // between looks at whether it is done.
    static constexpr int patience = 300;
    static constexpr int pollinterval = 10;
    // The copies named, each with its reason, in the message, and the floors
    // named in a question; the rest are counted.
    static constexpr int namedinmessage = 10;
    // Bounds of the copies offered in one question, and so read and held at
    // once: a folder with more has the rest offered in the next question.
    static constexpr int maxpergroup = 100;
    static constexpr qint64 maxgroupbytes = qint64(1) << 30;

private:
    struct SetAside
    {
        QString path;
        QString aside; // empty: it could not be renamed
        QString reason;
    };
    struct Found
    {
        QString path;
        RecoveryFile::Info info;
        qint64 size = 0;
        // The folder and the file of the map it was kept for; empty for an
        // untitled map.
        QString folder;
        QString floor;
    };
    // The copies offered in one question.
    using Group = QVector<Found>;
    static QVector<Group> groups(const QVector<Found> &found);
    // Reads the copies of group; those that cannot be read are set aside and
    // added to setaside. False when the user cancelled a read.
    bool readgroup(const Group &group, std::vector<Restored> *read, QVector<SetAside> *setaside);

    // Runs work on a thread of its own while this thread goes on painting;
    // false when the user cancelled the wait (the work then ends unseen).
    bool wait(const std::function<void()> &work, const QString &label);
    // The "復元" question for the copies read: 1 restore, 0 discard, -1
    // closed without an answer.
    int ask(const std::vector<Restored> &copies);
    static QString floorlist(const std::vector<Restored> &copies);
    void report(const QVector<SetAside> &setaside);

    QWidget *_dialogparent;
    QString _directory;
};
