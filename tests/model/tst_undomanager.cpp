#include "undomanager.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

using Emitted = QList<QPair<bool, bool>>;

// The (canundo, canredo) pairs a spy on changed has seen, oldest first.
static Emitted emitted(QSignalSpy &spy)
{
    Emitted out;
    for (const QList<QVariant> &args : qAsConst(spy))
        out.append({args.at(0).toBool(), args.at(1).toBool()});
    spy.clear();
    return out;
}

static QString snapshot(int n)
{
    return QStringLiteral("t%1").arg(n);
}

class TestUndoManager : public QObject
{
    Q_OBJECT

private slots:
    void initialhistory();
    void saveundoredo();
    void savedropsredo();
    void commit();
    void cannotact();
    void beforeinit();
    void fullhistory_data();
    void fullhistory();
    void clearfull();
    void nonascii();
    void largetexts_data();
    void largetexts();
    void sharedpieces();
    void utf8init();
};

void TestUndoManager::initialhistory()
{
    UndoManager undo;
    QVERIFY(!undo.canundo());
    QVERIFY(!undo.canredo());
    QVERIFY(undo.commited());

    QSignalSpy spy(&undo, &UndoManager::changed);
    undo.init(snapshot(0));
    QCOMPARE(emitted(spy), Emitted({{false, false}, {false, false}}));
    QVERIFY(!undo.canundo());
    QVERIFY(!undo.canredo());
    QVERIFY(undo.commited());
}

void TestUndoManager::saveundoredo()
{
    UndoManager undo;
    undo.init(snapshot(0));
    QSignalSpy spy(&undo, &UndoManager::changed);

    undo.save(snapshot(1));
    QCOMPARE(emitted(spy), Emitted({{true, false}}));
    QVERIFY(!undo.commited());

    QCOMPARE(undo.undo(), snapshot(0));
    QCOMPARE(emitted(spy), Emitted({{false, true}}));
    QVERIFY(!undo.commited());

    QCOMPARE(undo.redo(), snapshot(1));
    QCOMPARE(emitted(spy), Emitted({{true, false}}));
    QVERIFY(!undo.commited());
}

void TestUndoManager::savedropsredo()
{
    UndoManager undo;
    undo.init(snapshot(0));
    undo.save(snapshot(1));
    undo.save(snapshot(2));
    QCOMPARE(undo.undo(), snapshot(1));
    QVERIFY(undo.canredo());

    QSignalSpy spy(&undo, &UndoManager::changed);
    undo.save(snapshot(3));
    QCOMPARE(emitted(spy), Emitted({{true, false}}));
    QVERIFY(!undo.canredo());
    QCOMPARE(undo.undo(), snapshot(1));
    QCOMPARE(undo.undo(), snapshot(0));
    QCOMPARE(undo.redo(), snapshot(1));
    QCOMPARE(undo.redo(), snapshot(3));
    QVERIFY(!undo.canredo());
}

void TestUndoManager::commit()
{
    UndoManager undo;
    undo.init(snapshot(0));
    undo.save(snapshot(1));
    QSignalSpy spy(&undo, &UndoManager::changed);
    undo.commit();
    QVERIFY(undo.commited());
    QCOMPARE(spy.count(), 0);
    undo.undo();
    QVERIFY(!undo.commited());
    undo.commit();
    // Coming back to the saved snapshot still counts as a change.
    undo.redo();
    QVERIFY(!undo.commited());
}

void TestUndoManager::cannotact()
{
    UndoManager undo;
    undo.init(snapshot(0));
    undo.save(snapshot(1));
    undo.commit();
    QSignalSpy spy(&undo, &UndoManager::changed);

    QCOMPARE(undo.redo(), snapshot(1));
    QCOMPARE(spy.count(), 0);
    QVERIFY(undo.commited());
    QVERIFY(undo.canundo());

    QCOMPARE(undo.undo(), snapshot(0));
    spy.clear();
    undo.commit();
    QCOMPARE(undo.undo(), snapshot(0));
    QCOMPARE(spy.count(), 0);
    QVERIFY(undo.commited());
    QVERIFY(undo.canredo());
    QCOMPARE(undo.redo(), snapshot(1));
}

void TestUndoManager::beforeinit()
{
    UndoManager undo;
    QSignalSpy spy(&undo, &UndoManager::changed);
    QCOMPARE(undo.undo(), QString());
    QCOMPARE(undo.redo(), QString());
    QCOMPARE(spy.count(), 0);
    QVERIFY(undo.commited());
}

void TestUndoManager::fullhistory_data()
{
    QTest::addColumn<int>("saves");
    QTest::addColumn<int>("oldest");
    QTest::newRow("127 saves keep the first") << 127 << 0;
    QTest::newRow("128 saves drop the first") << 128 << 1;
    QTest::newRow("300 saves keep the last 128") << 300 << 300 - 127;
}

void TestUndoManager::fullhistory()
{
    QFETCH(int, saves);
    QFETCH(int, oldest);
    UndoManager undo;
    undo.init(snapshot(0));
    for (int i = 1; i <= saves; ++i)
        undo.save(snapshot(i));
    QSignalSpy spy(&undo, &UndoManager::changed);
    for (int i = saves - 1; i >= oldest; --i)
        QCOMPARE(undo.undo(), snapshot(i));
    QVERIFY(!undo.canundo());
    QCOMPARE(spy.count(), UndoManager::MAX_UNDO_COUNT - 1);
    QCOMPARE(spy.last(), QList<QVariant>({false, true}));

    for (int i = oldest + 1; i <= saves; ++i)
        QCOMPARE(undo.redo(), snapshot(i));
    QVERIFY(!undo.canredo());
    QVERIFY(undo.canundo());
}

void TestUndoManager::clearfull()
{
    UndoManager undo;
    undo.init(snapshot(0));
    for (int i = 1; i <= 200; ++i)
        undo.save(snapshot(i));
    undo.undo();
    QSignalSpy spy(&undo, &UndoManager::changed);
    undo.clear();
    QCOMPARE(emitted(spy), Emitted({{false, false}}));
    QVERIFY(!undo.canundo());
    QVERIFY(!undo.canredo());
    QVERIFY(undo.commited());

    undo.init(snapshot(500));
    undo.save(snapshot(501));
    QCOMPARE(undo.undo(), snapshot(500));
    QVERIFY(!undo.canundo());
}

void TestUndoManager::nonascii()
{
    UndoManager undo;
    const QString text = QStringLiteral("note:\n  +0000_+0000:\n    mark: 宝\n");
    undo.init(text);
    undo.save(snapshot(1));
    QCOMPARE(undo.undo(), text);
}

namespace {

// A document-like text: many lines, some of them long, some alike.
QStringList randomlines(QRandomGenerator &rng, int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        const int kind = rng.bounded(4);
        if (kind == 0)
            lines << QStringLiteral("- ' +-+ + +-+ '");
        else if (kind == 1)
            lines << QStringLiteral("  +%1_+%2:").arg(rng.bounded(10000)).arg(rng.bounded(100));
        else if (kind == 2)
            lines << QStringLiteral("    detail: 宝箱 %1").arg(rng.bounded(1000000));
        else
            lines << QString(rng.bounded(300), QChar(u'a' + rng.bounded(26)));
    }
    return lines;
}

// One edit of a text: lines changed, inserted or removed in one place, or a
// line break taken out or added, or the whole text replaced.
QStringList edited(QRandomGenerator &rng, QStringList lines)
{
    const int at = lines.isEmpty() ? 0 : rng.bounded(lines.size());
    switch (rng.bounded(6)) {
    case 0:
        for (int i = at; i < std::min(lines.size(), at + 5); ++i)
            lines[i] += QStringLiteral(" #");
        break;
    case 1:
        for (const QString &line : randomlines(rng, 1 + rng.bounded(6)))
            lines.insert(at, line);
        break;
    case 2:
        for (int i = 0; i < 3 && at < lines.size(); ++i)
            lines.removeAt(at);
        break;
    case 3:
        if (at + 1 < lines.size())
            lines[at] += lines.takeAt(at + 1);
        break;
    case 4:
        return randomlines(rng, rng.bounded(2000));
    default:
        break; // an edit that changed nothing
    }
    return lines;
}

QString joined(const QStringList &lines, bool finalbreak)
{
    return lines.join(QLatin1Char('\n')) + (finalbreak ? QStringLiteral("\n") : QString());
}

} // namespace

// Texts large enough to be cut into many pieces, edited a little at a time
// and walked back and forth: every step must give back the very text saved,
// whatever pieces the neighbours share.
void TestUndoManager::largetexts_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 6; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void TestUndoManager::largetexts()
{
    QFETCH(quint32, seed);
    QRandomGenerator rng(seed);
    UndoManager undo;
    QStringList lines = randomlines(rng, 3000);
    // What the history must hold: the saved texts and the current position.
    QStringList model = {joined(lines, true)};
    int current = 0;
    undo.init(model.first());
    for (int step = 0; step < 400; ++step) {
        const int action = rng.bounded(10);
        if (action < 5) {
            lines = edited(rng, lines);
            const QString text = joined(lines, rng.bounded(8) != 0);
            model = model.mid(0, current + 1);
            model << text;
            if (model.size() > UndoManager::MAX_UNDO_COUNT)
                model.removeFirst();
            current = model.size() - 1;
            undo.save(text);
        } else if (action < 8) {
            QCOMPARE(undo.canundo(), current > 0);
            if (current > 0)
                --current;
            QCOMPARE(undo.undo(), model.at(current));
        } else {
            QCOMPARE(undo.canredo(), current + 1 < model.size());
            if (current + 1 < model.size())
                ++current;
            QCOMPARE(undo.redo(), model.at(current));
        }
        lines = model.at(current).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    // The whole history reads back, oldest to newest.
    while (undo.canundo())
        undo.undo();
    QCOMPARE(undo.undo(), model.first());
    for (int i = 1; i < model.size(); ++i)
        QCOMPARE(undo.redo(), model.at(i));
}

// 128 snapshots that differ in a few lines take little more than one: the
// history keeps what they share once.
void TestUndoManager::sharedpieces()
{
    QRandomGenerator rng(11);
    QStringList lines = randomlines(rng, 20000);
    UndoManager undo;
    undo.init(joined(lines, true));
    qint64 plain = 0;
    for (int i = 0; i < UndoManager::MAX_UNDO_COUNT; ++i) {
        lines[rng.bounded(lines.size())] += QStringLiteral(" changed");
        const QString text = joined(lines, true);
        plain += text.size() * qint64(sizeof(QChar));
        undo.save(text);
    }
    QVERIFY2(undo.bytesheld() < plain / 20,
             qPrintable(QStringLiteral("%1 of %2 bytes").arg(undo.bytesheld()).arg(plain)));
    for (int i = 0; i < 10; ++i)
        undo.undo();
    QCOMPARE(undo.redo().size(), joined(lines, true).size() - 9 * 8);
}

// A history started from the UTF-8 of a text cuts it into the very pieces
// one started from the text does (else the next snapshot would share
// nothing with it), whatever the characters around the cuts: pairs of
// surrogates across the minimum size, lines longer than a piece may be.
void TestUndoManager::utf8init()
{
    QRandomGenerator rng(29);
    const QStringList alphabet = {QStringLiteral("a"),  QStringLiteral("\n"), QStringLiteral("é"),
                                  QStringLiteral("宝"), QStringLiteral("😀"),  QStringLiteral("'")};
    QStringList texts = {QString(),
                         QStringLiteral("\n"),
                         QString(8190, QLatin1Char('a')) + QStringLiteral("😀\n") +
                             QStringLiteral("line\n").repeated(3000),
                         QString(8191, QLatin1Char('a')) + QStringLiteral("😀😀\nx\n").repeated(900),
                         QStringLiteral("宝").repeated(70000) + QStringLiteral("\n"),
                         QString(70000, QLatin1Char('b'))};
    for (int i = 0; i < 40; ++i) {
        QString text;
        const int runs = rng.bounded(4000);
        for (int r = 0; r < runs; ++r)
            text += alphabet.at(rng.bounded(alphabet.size())).repeated(1 + rng.bounded(40));
        texts << text;
    }
    for (const QString &line : randomlines(rng, 3))
        texts << joined(randomlines(rng, 4000), true) + line;
    for (const QString &text : qAsConst(texts)) {
        UndoManager fromtext;
        fromtext.init(text);
        // Undo and Redo with nothing to step to hand back the text, before
        // anything else has used the history.
        for (int step = 0; step < 2; ++step) {
            UndoManager fresh;
            fresh.initutf8(text.toUtf8());
            QCOMPARE(step == 0 ? fresh.undo() : fresh.redo(), text);
            QVERIFY(!fresh.canundo() && !fresh.canredo() && fresh.commited());
        }
        // The history alone holds the bytes it is given.
        auto fromutf8 = std::make_unique<UndoManager>();
        fromutf8->initutf8(text.toUtf8());
        QVERIFY(fromutf8->commited());
        QCOMPARE(fromutf8->currentpieces(), fromtext.currentpieces());
        // The pieces are views of those bytes, which the owners keep.
        QVector<QByteArray> owners;
        const QVector<QByteArray> views = fromutf8->currentpieces(&owners);
        QCOMPARE(views, fromtext.currentpieces());
        QCOMPARE(owners.size(), text.isEmpty() ? 0 : 1);
        for (const QByteArray &view : views) {
            QVERIFY(view.constData() >= owners.first().constData());
            QVERIFY(view.constData() + view.size() <=
                    owners.first().constData() + owners.first().size());
        }
        const qint64 given = owners.isEmpty() ? 0 : owners.first().capacity();
        const QString next = text + QStringLiteral("more\n");
        fromutf8->save(next);
        fromtext.save(next);
        // Held whole, and counted once, while a piece lies in them.
        QVERIFY(fromutf8->bytesheld() >= fromtext.bytesheld());
        QVERIFY(fromutf8->bytesheld() <= fromtext.bytesheld() + given);
        QCOMPARE(fromutf8->undo(), text);
        // Pieces taken with their owners outlive the history.
        fromutf8.reset();
        QCOMPARE(views.toList().join(), text.toUtf8());
    }
}

QTEST_GUILESS_MAIN(TestUndoManager)
#include "tst_undomanager.moc"
