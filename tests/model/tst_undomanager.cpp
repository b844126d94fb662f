#include "undomanager.h"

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
    void holder();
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

void TestUndoManager::holder()
{
    setundomanager(std::make_unique<UndoManager>());
    QVERIFY(undomanager());
    undomanager()->init(snapshot(0));
    QVERIFY(undomanager()->commited());
    setundomanager(nullptr);
    QVERIFY(!undomanager());
}

QTEST_GUILESS_MAIN(TestUndoManager)
#include "tst_undomanager.moc"
