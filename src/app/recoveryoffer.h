#pragma once

#include "recoveryfile.h"

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class MapEngine;
class QWidget;

// At start-up, offers the recovery copies that editors which no longer run
// left behind, newest first, one question each, until one is restored or a
// question is closed without an answer (the copies left stay for the next
// start). The copies are listed and read on a thread of their own, so the
// window keeps painting however many or large they are; a read that takes
// more than a moment shows a progress box that can cancel it. Copies that
// cannot be read (too large, damaged, not copies) are set aside under
// another name and reported together in one message.
class RecoveryOffer
{
public:
    // The copies in directory, except ownname (this editor's own copy);
    // questions and messages go to dialogparent.
    RecoveryOffer(QWidget *dialogparent, const QString &directory, const QString &ownname);

    struct Chosen
    {
        // The map read from the copy to restore; null when none was chosen.
        std::unique_ptr<MapEngine> map;
        RecoveryFile::Info info;
        QString copy;
    };
    Chosen run();

    // Milliseconds a read may take before the progress box shows, and
    // between looks at whether it is done.
    static constexpr int patience = 300;
    static constexpr int pollinterval = 10;
    // The copies named, each with its reason, in the message; the rest are
    // counted.
    static constexpr int namedinmessage = 10;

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
    };

    // Runs work on a thread of its own while this thread goes on painting;
    // false when the user cancelled the wait (the work then ends unseen).
    bool wait(const std::function<void()> &work, const QString &label);
    // The "復元" question: 1 restore, 0 discard, -1 closed without an answer.
    int ask(const RecoveryFile::Info &info);
    void report(const QVector<SetAside> &setaside);

    QWidget *_dialogparent;
    QString _directory;
    QString _ownname;
};
