#include "autosave.h"
#include "dungeon.h"
#include "floor.h"
#include "documentcommands.h"
#include "karveloasksavedialog.h"
#include "mainframe.h"
#include "mainwindow.h"
#include "windowfloor.h"
#include "mapengine.h"
#include "mapframe.h"
#include "modaldriver.h"
#include "recoveryfile.h"
#include "recoveryoffer.h"
#include "settings.h"
#include "windowsettings.h"
#include "undomanager.h"
#include "windowtitle.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/resource.h>
#include <unistd.h>

using modaldriver::ModalGuard;
using modaldriver::whenmodal;

namespace {

// The user's folders of every process of this test: a scratch directory,
// never the real ones. Set before the application object exists and handed
// down to the child editors.
QTemporaryDir &home()
{
    static QTemporaryDir dir;
    return dir;
}

const QString childflag = QStringLiteral("--edit-and-wait");

QByteArray readfile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writefile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A box drawn by a drag on the canvas, from cell (1, 1) to cell (3, 2).
void drawbox(MainWindow &window)
{
    MapFrame *canvas = window.mainframe->mapframe;
    const QPoint half(canvas->pitchx() / 2, canvas->pitchy() / 2);
    modaldriver::drag(
        canvas, canvas->cellrect(1, 1).topLeft() + half,
        {canvas->cellrect(2, 2).topLeft() + half, canvas->cellrect(3, 2).topLeft() + half});
}

// The child editor: opens the map, draws a box with the pointer, and when
// given a second floor of the map's folder, shows that floor and draws a box
// there too; then runs until it is killed. Prints the path of each recovery
// copy it writes.
int childeditor(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    usewindowsettings(args.at(3), 1);
    MainWindow window(args.at(2));
    app.installEventFilter(window.mainframe->mapframe);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    drawbox(window);
    if (args.size() > 4) {
        if (!window.dungeon()->show(window.dungeon()->find(args.at(4)))) {
            QTextStream(stderr) << "the second floor could not be shown\n";
            return 1;
        }
        QApplication::processEvents();
        drawbox(window);
    }
    if (windowhistory()->commited()) {
        QTextStream(stderr) << "the drag made no edit\n";
        return 1;
    }
    QObject::connect(window.document()->autosave(), &AutoSave::written, [](const QString &path) {
        QTextStream(stdout) << path << '\n';
        fflush(stdout);
    });
    return app.exec();
}

// Peak memory of this process so far, in kilobytes.
long peakkilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QStringList copies(const QString &pattern = QLatin1Char('*') + RecoveryFile::suffix)
{
    return QDir(AutoSave::directory()).entryList({pattern}, QDir::Files, QDir::Name);
}

// The recovery copies in the folder by the map file each was kept for, with
// the text each holds; a map kept in two copies is reported in *shared.
QMap<QString, QString> copiesbyfloor(QStringList *shared)
{
    QMap<QString, QString> found;
    for (const QString &name : copies()) {
        RecoveryFile::Info info;
        QByteArray text;
        if (!RecoveryFile::read(AutoSave::directory() + QLatin1Char('/') + name, &info, &text,
                                nullptr))
            continue;
        if (found.contains(info.mapfile))
            *shared << info.mapfile;
        found.insert(info.mapfile, QString::fromUtf8(text));
    }
    return found;
}

// Answers every modal message box shown while it lives with the button
// named answer, or closes one without it; keeps the text of each.
class Answerer
{
public:
    explicit Answerer(const QString &answer)
    {
        QObject::connect(&_poller, &QTimer::timeout, [this, answer] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            shown << box->text();
            for (QAbstractButton *button : box->buttons())
                if (button->text() == answer) {
                    button->click();
                    return;
                }
            box->close();
        });
        _poller.start(5);
    }
    QStringList shown;

private:
    QTimer _poller;
};

} // namespace

class TestRecovery : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void restoreafterakill();
    void floorsofakillededitorcomeback();
    void everychangedfloorkeepsitsowncopy_data();
    void everychangedfloorkeepsitsowncopy();
    void copynamesdiffer();
    void onequestionperdungeon();
    void copygoeswhenthechangesend_data();
    void copygoeswhenthechangesend();
    void copiesofotherprocesses_data();
    void copiesofotherprocesses();
    void unreadablecopiesaresetaside_data();
    void unreadablecopiesaresetaside();
    void largecopyissetasideunread();
    void readingkeepsthewindowgoing();
    void manyunreadablecopiesonemessage();
    void copyneverwrittenthroughalink_data();
    void copyneverwrittenthroughalink();
    void unwritablefolderwarnsonce();

private:
    std::unique_ptr<MainWindow> makewindow(const QString &mapfile = QString());
    QString examplecopy() const;
    // A new 20 x 20 map as the floor name of the test's folder.
    QString floorfile(const QString &name) const;
    void edit();
    // Writes a copy as the editor of process pid (started at start) would;
    // tag tells the copies of one editor apart.
    QString writecopy(qint64 pid, const QString &start, const QString &mapfile, const QString &text,
                      const QString &tag = QString());

    std::unique_ptr<QTemporaryDir> _dir;
    int _edits = 0;
};

void TestRecovery::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    usewindowsettings(_dir->path(), 1);
    QDir(AutoSave::directory()).removeRecursively();
    QFile::remove(AutoSave::directory());
}

void TestRecovery::cleanup()
{
    config().clear();
    _dir.reset();
}

std::unique_ptr<MainWindow> TestRecovery::makewindow(const QString &mapfile)
{
    return std::make_unique<MainWindow>(mapfile);
}

QString TestRecovery::examplecopy() const
{
    const QString copy = _dir->filePath(QStringLiteral("b1f.karvelo"));
    // A new 20 x 20 map, room for the box the child editor draws.
    QFile::copy(QStringLiteral(KARVELO_TEST_DATA "/maps/new.karvelo"), copy);
    return copy;
}

QString TestRecovery::floorfile(const QString &name) const
{
    const QString file = _dir->filePath(name + QStringLiteral(".karvelo"));
    QFile::copy(QStringLiteral(KARVELO_TEST_DATA "/maps/new.karvelo"), file);
    return file;
}

void TestRecovery::edit()
{
    windowmap()->setmark(0, 0, QString::number(++_edits));
    windowhistory()->save(windowmap()->savestring());
}

QString TestRecovery::writecopy(qint64 pid, const QString &start, const QString &mapfile,
                                const QString &text, const QString &tag)
{
    RecoveryFile::Info info;
    info.pid = pid;
    info.processstart = start;
    info.mapfile = mapfile;
    info.written = QDateTime::currentDateTime();
    QString name = RecoveryFile::filename(info);
    if (!tag.isEmpty())
        name.insert(name.size() - RecoveryFile::suffix.size(), QLatin1Char('-') + tag);
    const QString path = AutoSave::directory() + QLatin1Char('/') + name;
    if (!writefile(path, RecoveryFile::compose(info, {text.toUtf8()})))
        return QString();
    return path;
}

// Edit in a real editor, let it write its copy, kill it, start again,
// restore, save: the file holds the edit.
void TestRecovery::restoreafterakill()
{
    const QString file = examplecopy();
    const QByteArray original = readfile(file);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {childflag, file, _dir->path()});
    QVERIFY(child.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine(), 60000);
    const QString copy = QString::fromLocal8Bit(child.readLine()).trimmed();
    QVERIFY(QFile::exists(copy));
    child.kill();
    QVERIFY(child.waitForFinished());
    QCOMPARE(readfile(file), original);

    const auto window = makewindow();
    QString question;
    QString defaultbutton;
    whenmodal<QMessageBox>([&](QMessageBox *box) {
        question = box->windowTitle() + QLatin1Char('|') + box->text();
        defaultbutton = box->defaultButton()->text();
        QStringList texts;
        for (QAbstractButton *button : box->buttons())
            texts << button->text();
        texts.sort();
        QCOMPARE(texts, QStringList({QStringLiteral("復元する"), QStringLiteral("破棄する")}));
        box->defaultButton()->click();
    });
    window->offerrecovery();
    QVERIFY2(question.startsWith(QStringLiteral("復元|")), qPrintable(question));
    QVERIFY2(question.contains(QDir::toNativeSeparators(file)), qPrintable(question));
    QCOMPARE(defaultbutton, QStringLiteral("復元する"));

    // Restored as unsaved changes of the map's file.
    QCOMPARE(windowmap()->filename, file);
    QCOMPARE(windowmap()->getdata(1, 1, QLatin1Char('h')), 1);
    QCOMPARE(windowmap()->getdata(4, 2, QLatin1Char('v')), 1);
    QVERIFY(!windowhistory()->commited());
    QCOMPARE(showntitle(window.get()), QStringLiteral("b1f* - Karvelo"));
    QVERIFY(!QFile::exists(copy));

    ModalGuard guard;
    QVERIFY(window->save_triggered());
    QCOMPARE(guard.opened(), 0);
    QCOMPARE(QString::fromUtf8(readfile(file)), windowmap()->savestring());
    MapEngine saved(1, 1, 1, 1, 0, 0);
    QVERIFY(saved.load(file));
    QCOMPARE(saved.getdata(1, 1, QLatin1Char('h')), 1);
    QTRY_COMPARE(copies(), QStringList());
}

// An editor killed with changes on two floors, one of them switched away
// from: after the restart one question names both floors, and restoring
// brings each floor's changes back into that floor of the dungeon.
void TestRecovery::floorsofakillededitorcomeback()
{
    const QString b1f = floorfile(QStringLiteral("b1f"));
    const QString b2f = floorfile(QStringLiteral("b2f"));
    const QString b10f = floorfile(QStringLiteral("b10f"));
    const QByteArray original = readfile(b1f);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {childflag, b1f, _dir->path(), b2f});
    QVERIFY(child.waitForStarted());
    QSet<QString> written;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            while (child.canReadLine())
                written.insert(QString::fromLocal8Bit(child.readLine()).trimmed());
            return written.size() == 2;
        }(),
        60000);
    child.kill();
    QVERIFY(child.waitForFinished());
    for (const QString &file : {b1f, b2f})
        QCOMPARE(readfile(file), original);

    const auto window = makewindow();
    QString question;
    whenmodal<QMessageBox>([&](QMessageBox *box) {
        question = box->text();
        box->defaultButton()->click();
    });
    window->offerrecovery();
    QVERIFY2(question.contains(QDir::toNativeSeparators(_dir->path())), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("b1f、b2f")), qPrintable(question));
    QVERIFY2(!question.contains(QStringLiteral("b10f")), qPrintable(question));

    // Both floors hold their box as unsaved changes; the floor without a copy
    // is listed, clean.
    Dungeon *dungeon = window->dungeon();
    QCOMPARE(dungeon->floors().size(), 3);
    for (const QString &file : {b1f, b2f}) {
        Floor *floor = dungeon->find(file);
        QVERIFY(floor && floor->isread());
        QCOMPARE(floor->map()->getdata(1, 1, QLatin1Char('h')), 1);
        QCOMPARE(floor->map()->getdata(4, 2, QLatin1Char('v')), 1);
        QVERIFY(!floor->clean());
    }
    QVERIFY(dungeon->find(b10f)->clean());
    QVERIFY(window->floor() == dungeon->find(b1f) || window->floor() == dungeon->find(b2f));
    QVERIFY(showntitle(window.get()).endsWith(QStringLiteral("* - Karvelo")));
    for (const QString &copy : written)
        QVERIFY2(!QFile::exists(copy), qPrintable(copy));

    // Saved one by one: each file holds its own floor's box, and each copy
    // goes with its floor's changes.
    ModalGuard guard;
    for (const QString &file : {b1f, b2f}) {
        QVERIFY(dungeon->show(dungeon->find(file)));
        QVERIFY(window->save_triggered());
        MapEngine saved(1, 1, 1, 1, 0, 0);
        QVERIFY(saved.load(file));
        QCOMPARE(saved.getdata(1, 1, QLatin1Char('h')), 1);
    }
    QCOMPARE(guard.opened(), 0);
    QTRY_COMPARE(copies(), QStringList());
}

void TestRecovery::everychangedfloorkeepsitsowncopy_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("b2f saved") << "save" << QStringList{"b1f"};
    QTest::newRow("b1f shown again and saved") << "save b1f" << QStringList{"b2f"};
    QTest::newRow("new, changes discarded") << "new" << QStringList();
}

// Each floor with changes has its own copy, written whether it is shown or
// not, holding that floor's map; it goes when that floor's changes end, and
// the other floor's copy stays.
void TestRecovery::everychangedfloorkeepsitsowncopy()
{
    QFETCH(QString, end);
    QFETCH(QStringList, kept);
    const QMap<QString, QString> files{{QStringLiteral("b1f"), floorfile(QStringLiteral("b1f"))},
                                       {QStringLiteral("b2f"), floorfile(QStringLiteral("b2f"))}};
    auto window = makewindow(files.value(QStringLiteral("b1f")));
    Dungeon *dungeon = window->dungeon();
    AutoSave *autosave = window->document()->autosave();
    Floor *b1f = dungeon->find(files.value(QStringLiteral("b1f")));
    Floor *b2f = dungeon->find(files.value(QStringLiteral("b2f")));
    QVERIFY(b1f && b2f);
    const auto texts = [&](const QStringList &names) {
        QMap<QString, QString> wanted;
        for (const QString &name : names) {
            Floor *floor = dungeon->find(files.value(name));
            wanted.insert(floor->filename(), floor->map()->savestring());
        }
        return wanted;
    };

    // Switched away from before its copy was written: b1f still gets one.
    edit();
    QVERIFY(dungeon->show(b2f));
    autosave->writenow();
    autosave->waitfordone();
    QStringList shared;
    QTRY_COMPARE(copiesbyfloor(&shared), texts({QStringLiteral("b1f")}));

    edit();
    autosave->writenow();
    autosave->waitfordone();
    QTRY_COMPARE(copiesbyfloor(&shared), texts({QStringLiteral("b1f"), QStringLiteral("b2f")}));
    QCOMPARE(shared, QStringList());
    QCOMPARE(copies().size(), 2);

    // Only discarding asks.
    auto guard = end == QLatin1String("new") ? nullptr : std::make_unique<ModalGuard>();
    if (end == QLatin1String("save")) {
        QVERIFY(window->save_triggered());
    } else if (end == QLatin1String("save b1f")) {
        QVERIFY(dungeon->show(b1f));
        QVERIFY(window->save_triggered());
    } else {
        whenmodal<KarveloAskSaveDialog>(
            [](KarveloAskSaveDialog *box) { box->button(QMessageBox::Discard)->click(); });
        QVERIFY(window->new_triggered());
    }
    autosave->waitfordone();
    if (guard)
        QCOMPARE(guard->opened(), 0);
    QCOMPARE(copiesbyfloor(&shared), texts(kept));
    QCOMPARE(copies().size(), kept.size());
}

// Copy names are told apart by floor and by editor: two untitled maps, one
// file open in two windows, a floor renamed to where another one was.
void TestRecovery::copynamesdiffer()
{
    AutoSave first;
    AutoSave second;
    const auto floor = [](const QString &file) {
        auto map = std::make_unique<MapEngine>(3, 3, 1, -1, 0, 2);
        map->filename = file;
        return std::make_unique<Floor>(std::move(map));
    };
    const QString a = _dir->filePath(QStringLiteral("a.karvelo"));
    const QString b = _dir->filePath(QStringLiteral("b.karvelo"));
    const auto untitled1 = floor(QString());
    const auto untitled2 = floor(QString());
    const auto a1 = floor(a);
    const auto a2 = floor(a);
    const auto renamed = floor(b);
    const QStringList names{first.path(untitled1.get()), second.path(untitled2.get()),
                            first.path(a1.get()), second.path(a2.get()), first.path(renamed.get())};
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    const QString pid = QStringLiteral("-%1-").arg(QCoreApplication::applicationPid());
    for (const QString &name : names)
        QVERIFY2(QFileInfo(name).fileName().contains(pid), qPrintable(name));
    // A floor keeps its name when its file is renamed; a new floor of the old
    // file gets a name of its own.
    renamed->setfilename(a);
    QCOMPARE(first.path(renamed.get()), names.at(4));
    const auto another = floor(b);
    QVERIFY(!names.contains(first.path(another.get())));
}

// The copies a dead editor kept of one dungeon are offered in one question
// naming its floors in the panel's order; another dungeon, an untitled map
// and a second copy of a floor each have a question of their own. Declining
// removes the copies; a copy that cannot be read is set aside and left out.
void TestRecovery::onequestionperdungeon()
{
    const QString dungeon = _dir->filePath(QStringLiteral("dungeon"));
    const QString other = _dir->filePath(QStringLiteral("other"));
    const QString text = MapEngine(5, 5, 1, -1, 0, 4).savestring();
    const qint64 dead = 2147483646;
    QStringList written;
    const QString start = QStringLiteral("1");
    for (const QString name : {"b10f", "b2f", "b1f"})
        written << writecopy(dead, start, dungeon + '/' + name + ".karvelo", text, name);
    written << writecopy(dead, start, other + "/x.karvelo", text, QStringLiteral("x"));
    written << writecopy(dead, start, QString(), text, QStringLiteral("untitled"));
    // Another dead editor of the same dungeon.
    written << writecopy(dead - 1, start, dungeon + "/b1f.karvelo", text);
    const QString damaged =
        writecopy(dead, start, dungeon + "/b3f.karvelo", QStringLiteral("map: ["), "b3f");
    QVERIFY(!written.contains(QString()) && !damaged.isEmpty());

    const auto window = makewindow();
    const QString before = windowmap()->savestring();
    Answerer answerer(QStringLiteral("破棄する"));
    window->offerrecovery();
    QStringList questions;
    QStringList warnings;
    for (const QString &shown : qAsConst(answerer.shown))
        (shown.contains(QStringLiteral("復元しますか")) ? questions : warnings) << shown;
    QCOMPARE(questions.size(), 4);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(QFileInfo(damaged).fileName()),
             qPrintable(warnings.first()));
    QStringList named = questions.filter(QStringLiteral("b1f、b2f、b10f"));
    QCOMPARE(named.size(), 1);
    QVERIFY2(named.first().contains(QDir::toNativeSeparators(dungeon)) &&
                 !named.first().contains(QStringLiteral("b3f")),
             qPrintable(named.first()));
    QCOMPARE(questions.filter(QStringLiteral("x (")).size(), 1);
    QCOMPARE(questions.filter(QStringLiteral("無題")).size(), 1);
    QCOMPARE(questions.filter(QStringLiteral("b1f (")).size(), 1);
    for (const QString &copy : qAsConst(written))
        QVERIFY2(!QFile::exists(copy), qPrintable(copy));
    QVERIFY(QFile::exists(damaged + RecoveryFile::unreadablesuffix));
    QCOMPARE(windowmap()->savestring(), before);
    QVERIFY(windowhistory()->commited());
}

void TestRecovery::copygoeswhenthechangesend_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("save") << "save";
    QTest::newRow("close, changes discarded") << "close";
    QTest::newRow("new, changes discarded") << "new";
    QTest::newRow("open of another map") << "open";
}

// The copy is written while there are changes and goes as they end; the
// next start has nothing to offer.
void TestRecovery::copygoeswhenthechangesend()
{
    QFETCH(QString, end);
    const QString file = examplecopy();
    auto window = makewindow(file);
    edit();
    QSignalSpy written(window->document()->autosave(), &AutoSave::written);
    QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, 30000);
    const QString copy = window->document()->autosave()->path(window->floor());
    QVERIFY(QFile::exists(copy));
    // The copy holds the current snapshot and the map's file.
    RecoveryFile::Info info;
    QByteArray text;
    QVERIFY(RecoveryFile::read(copy, &info, &text, nullptr));
    QCOMPARE(QString::fromUtf8(text), windowmap()->savestring());
    QCOMPARE(info.mapfile, file);
    QCOMPARE(info.pid, QCoreApplication::applicationPid());

    if (end == QLatin1String("save")) {
        QVERIFY(window->save_triggered());
    } else {
        whenmodal<KarveloAskSaveDialog>(
            [](KarveloAskSaveDialog *box) { box->button(QMessageBox::Discard)->click(); });
        if (end == QLatin1String("close"))
            QVERIFY(window->close());
        else if (end == QLatin1String("new"))
            QVERIFY(window->new_triggered());
        else {
            QVERIFY(window->confirmdiscarding());
            QVERIFY(window->open(QStringLiteral(KARVELO_TEST_DATA "/maps/example.karvelo")));
        }
    }
    window->document()->autosave()->waitfordone();
    QVERIFY(!QFile::exists(copy));
    window.reset();

    window = makewindow();
    ModalGuard guard;
    window->offerrecovery();
    QCOMPARE(guard.opened(), 0);
}

void TestRecovery::copiesofotherprocesses_data()
{
    QTest::addColumn<QString>("process");
    QTest::addColumn<bool>("offered");
    QTest::newRow("editor still running") << "running" << false;
    QTest::newRow("its id taken by a later process") << "id reused" << true;
    QTest::newRow("editor ended") << "ended" << true;
    // Every editor records its start: such a copy is no running editor's.
    QTest::newRow("a running process, no start in the header") << "no start" << true;
}

// Two editors at once each keep their own copy; only a copy whose editor
// is gone is offered, and Discard deletes it.
void TestRecovery::copiesofotherprocesses()
{
    QFETCH(QString, process);
    QFETCH(bool, offered);
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(other.waitForStarted());
    const qint64 pid = other.processId();
    QString start = RecoveryFile::processstart(pid);
    if (process == QLatin1String("id reused"))
        start += QLatin1Char('1');
    if (process == QLatin1String("no start"))
        start.clear();
    if (process == QLatin1String("ended")) {
        other.kill();
        QVERIFY(other.waitForFinished());
    }
    MapEngine text(5, 5, 1, -1, 0, 4);
    const QString copy = writecopy(pid, start, QString(), text.savestring());
    QVERIFY(!copy.isEmpty());

    const auto window = makewindow();
    const QString before = windowmap()->savestring();
    int asked = 0;
    QString question;
    if (offered)
        whenmodal<QMessageBox>([&](QMessageBox *box) {
            ++asked;
            question = box->text();
            for (QAbstractButton *button : box->buttons())
                if (button->text() == QStringLiteral("破棄する"))
                    button->click();
        });
    std::unique_ptr<ModalGuard> guard;
    if (!offered)
        guard = std::make_unique<ModalGuard>();
    window->offerrecovery();
    if (guard)
        QCOMPARE(guard->opened(), 0);
    QCOMPARE(asked, offered ? 1 : 0);
    QCOMPARE(QFile::exists(copy), !offered);
    if (offered)
        QVERIFY2(question.contains(QStringLiteral("無題")), qPrintable(question));
    QCOMPARE(windowmap()->savestring(), before);
    QVERIFY(windowhistory()->commited());
    other.kill();
    other.waitForFinished();
}

void TestRecovery::unreadablecopiesaresetaside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray header =
        "Karvelo recovery 1\n{\"pid\":2147483646,\"processStart\":\"1\",\"file\":\"\"}\n";
    QTest::newRow("not a recovery copy") << QByteArray("\x89PNG\r\n\x1a\n\0\0junk", 14);
    QTest::newRow("header cut short") << QByteArray("Karvelo recovery 1\n{\"pid\":21");
    QTest::newRow("header not an object") << QByteArray("Karvelo recovery 1\n[1,2]\nmap: []\n");
    QTest::newRow("document not a map") << header + "map: [\n";
    QTest::newRow("document not UTF-8") << header + "size: {x: 1, y: 1}\nnote: {}\nmap: ['\xff']\n";
    QTest::newRow("empty") << QByteArray();
}

// A damaged copy is reported, kept under another name and never offered
// again; the open map stays as it was.
void TestRecovery::unreadablecopiesaresetaside()
{
    QFETCH(QByteArray, bytes);
    const QString copy = AutoSave::directory() + QStringLiteral("/karvelo-2147483646-1.recovery");
    QVERIFY(writefile(copy, bytes));
    const auto window = makewindow();
    const QString before = windowmap()->savestring();

    QString warning;
    QStringList buttons;
    whenmodal<QMessageBox>([&](QMessageBox *box) {
        warning = box->windowTitle() + QLatin1Char('|') + box->text();
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
    });
    window->offerrecovery();
    QVERIFY2(warning.startsWith(QStringLiteral("復元|")), qPrintable(warning));
    QVERIFY2(warning.contains(QDir::toNativeSeparators(AutoSave::directory())) &&
                 warning.contains(QFileInfo(copy).fileName()),
             qPrintable(warning));
    QVERIFY2(!buttons.contains(QStringLiteral("復元する")), qPrintable(buttons.join(',')));
    QCOMPARE(windowmap()->savestring(), before);
    QVERIFY(windowhistory()->commited());
    QVERIFY(!QFile::exists(copy));
    QCOMPARE(readfile(copy + RecoveryFile::unreadablesuffix), bytes);

    ModalGuard guard;
    window->offerrecovery();
    QCOMPARE(guard.opened(), 0);
}

// A copy larger than a map file may be is set aside by its size, without
// being read: the window neither dies nor waits for it.
void TestRecovery::largecopyissetasideunread()
{
    const QString copy = writecopy(2147483646, QStringLiteral("1"), QString(), QString());
    QVERIFY(!copy.isEmpty());
    // Sparse: no disk and no time to make.
    QVERIFY(QFile::resize(copy, RecoveryFile::MAX_BYTES + 1));
    const auto window = makewindow();
    const long before = peakkilobytes();
    QString warning;
    whenmodal<QMessageBox>([&](QMessageBox *box) {
        warning = box->text();
        box->close();
    });
    window->offerrecovery();
    QVERIFY2(warning.contains(QDir::toNativeSeparators(AutoSave::directory())) &&
                 warning.contains(QFileInfo(copy).fileName()),
             qPrintable(warning));
    QVERIFY2(warning.contains(QStringLiteral("大きすぎます")), qPrintable(warning));
    QVERIFY(!QFile::exists(copy));
    QCOMPARE(QFileInfo(copy + RecoveryFile::unreadablesuffix).size(), RecoveryFile::MAX_BYTES + 1);
    QVERIFY2(peakkilobytes() - before < 64 * 1024,
             qPrintable(QStringLiteral("%1 kB more").arg(peakkilobytes() - before)));
}

// A large copy is read while the window goes on (its timers run, it
// paints); the question comes once the copy is read.
void TestRecovery::readingkeepsthewindowgoing()
{
    MapEngine large(20, 20, 1, -1, 0, 19);
    large.setmark(2, 3, QStringLiteral("ボス"));
    large.setdetail(2, 3, QString(30 << 20, QLatin1Char('d')));
    const QString copy = writecopy(2147483646, QStringLiteral("1"), QString(), large.savestring());
    QVERIFY(!copy.isEmpty());
    const auto window = makewindow();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    int ticksatquestion = -1;
    whenmodal<QMessageBox>(
        [&](QMessageBox *box) {
            ticksatquestion = ticks;
            for (QAbstractButton *button : box->buttons())
                if (button->text() == QStringLiteral("復元する"))
                    button->click();
        },
        6000);
    window->offerrecovery();
    QVERIFY2(ticksatquestion >= 3, qPrintable(QString::number(ticksatquestion)));
    QCOMPARE(windowmap()->getmark(2, 3), QStringLiteral("ボス"));
    QCOMPARE(windowmap()->getdetail(2, 3).size(), 30 << 20);
}

// However many copies cannot be read, one message tells of them all, and
// each is kept under another name.
void TestRecovery::manyunreadablecopiesonemessage()
{
    const int count = 1000;
    for (int i = 0; i < count; ++i)
        QVERIFY(writefile(AutoSave::directory() + QStringLiteral("/junk%1").arg(i) +
                              RecoveryFile::suffix,
                          "junk " + QByteArray::number(i)));
    const auto window = makewindow();
    QStringList shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown << box->text();
            box->close();
        }
    });
    closer.start(5);
    window->offerrecovery();
    QCOMPARE(shown.size(), 1);
    const QString warning = shown.first();
    QVERIFY2(warning.contains(QStringLiteral("%1 個").arg(count)), qPrintable(warning));
    QVERIFY2(
        warning.contains(QStringLiteral("ほかに %1 個").arg(count - RecoveryOffer::namedinmessage)),
        qPrintable(warning));
    QCOMPARE(copies().size(), 0);
    QCOMPARE(copies(QLatin1Char('*') + RecoveryFile::unreadablesuffix).size(), count);
}

void TestRecovery::copyneverwrittenthroughalink_data()
{
    QTest::addColumn<bool>("tothemap");
    QTest::newRow("a link to the open map") << true;
    QTest::newRow("a link to another file") << false;
}

// A link planted at the copy's name is never written through: to the open
// map it is refused, to anything else it is replaced by the copy.
void TestRecovery::copyneverwrittenthroughalink()
{
    QFETCH(bool, tothemap);
    const QString file = examplecopy();
    const QString other = _dir->filePath(QStringLiteral("other.txt"));
    QVERIFY(writefile(other, "someone's file\n"));
    const QByteArray original = readfile(file);
    auto window = makewindow(file);
    AutoSave *autosave = window->document()->autosave();
    const QString own = autosave->path(window->floor());
    // Opening the map removes any copy: after that, the link is planted.
    autosave->waitfordone();
    QVERIFY(QDir().mkpath(AutoSave::directory()));
    QVERIFY(QFile::link(tothemap ? file : other, own));
    QSignalSpy failed(autosave, &AutoSave::writefailed);
    QSignalSpy written(autosave, &AutoSave::written);
    edit();
    autosave->writenow();
    autosave->waitfordone();
    QTRY_COMPARE(failed.count() + written.count(), 1);
    QCOMPARE(readfile(file), original);
    QCOMPARE(readfile(other), QByteArray("someone's file\n"));
    if (tothemap) {
        QCOMPARE(failed.count(), 1);
        QVERIFY2(failed.first().first().toString().contains(QDir::toNativeSeparators(file)),
                 qPrintable(failed.first().first().toString()));
        QVERIFY(QFileInfo(own).isSymLink());
    } else {
        QCOMPARE(written.count(), 1);
        QVERIFY(!QFileInfo(own).isSymLink());
        QVERIFY(RecoveryFile::read(own, nullptr, nullptr, nullptr));
    }
    // Closing removes the copy, never the map the link leads to.
    whenmodal<KarveloAskSaveDialog>(
        [](KarveloAskSaveDialog *box) { box->button(QMessageBox::Discard)->click(); });
    QVERIFY(window->close());
    window.reset();
    QCOMPARE(readfile(file), original);
    QCOMPARE(readfile(other), QByteArray("someone's file\n"));
}

// A recovery folder that cannot be made: one warning, that does not stop
// the editing, however many writes fail after it.
void TestRecovery::unwritablefolderwarnsonce()
{
    // A file where the folder should be stops even a user who may write anywhere.
    QVERIFY(writefile(AutoSave::directory(), "not a folder"));
    const auto window = makewindow();
    AutoSave *autosave = window->document()->autosave();
    QSignalSpy failed(autosave, &AutoSave::writefailed);
    const auto warnings = [&] {
        int shown = 0;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("autosavewarning") && widget->isVisible())
                ++shown;
        return shown;
    };
    for (int round = 0; round < 3; ++round) {
        edit();
        autosave->writenow();
        autosave->waitfordone();
        QTest::qWait(50);
    }
    QCOMPARE(failed.count(), 1);
    QVERIFY2(
        failed.first().first().toString().contains(QDir::toNativeSeparators(AutoSave::directory())),
        qPrintable(failed.first().first().toString()));
    QCOMPARE(warnings(), 1);
    // The box is not modal: the edits went on and the window still takes them.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(windowmap()->getmark(0, 0), QString::number(_edits));
    QVERIFY(window->undoact->isEnabled());
}

int main(int argc, char *argv[])
{
    // A child editor inherits the folders of the test that started it.
    if (argc > 3 && QString::fromLocal8Bit(argv[1]) == childflag)
        return childeditor(argc, argv);
    // Before anything asks QStandardPaths.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home().filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home().filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home().filePath(QStringLiteral("cache"))));
    QApplication app(argc, argv);
    TestRecovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recovery.moc"
