// The search over a dungeon: 20 floors of 256² with a note in every tenth
// cell (about 130,000 notes), from the moment the query is handed over (the
// pause after the last keystroke) to the first floor's results and to the
// last. The targets: the first result within 100 ms, all within a second.

#include "benchmaps.h"
#include "dungeonsearch.h"
#include "mapengine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int floorcount = 20;
constexpr int floorside = 256;

struct Dungeon
{
    QTemporaryDir dir;
    std::vector<std::unique_ptr<MapEngine>> maps;
    QStringList paths;
};

// Made once: the maps in memory and their files.
const Dungeon &dungeon()
{
    static Dungeon *d = nullptr;
    if (!d) {
        d = new Dungeon;
        QRandomGenerator rng(20261215);
        for (int f = 0; f < floorcount; ++f) {
            auto map = std::make_unique<MapEngine>(floorside, floorside, 1, -1, 0, floorside - 1);
            for (int i = 0; i < floorside * floorside; i += 10) {
                map->setmark(i % floorside, i / floorside, benchmaps::randommark(rng));
                map->setdetail(i % floorside, i / floorside, benchmaps::randomdetail(rng));
            }
            const QString path = d->dir.filePath(QStringLiteral("b%1f.karvelo").arg(f + 1));
            map->save(path);
            d->paths << path;
            d->maps.push_back(std::move(map));
        }
    }
    return *d;
}

enum Source
{
    InMemory,
    FilesRead,
    FilesUnread
};

QVector<NoteSearchWorker::Target> targets(Source source)
{
    QVector<NoteSearchWorker::Target> out;
    for (int f = 0; f < floorcount; ++f) {
        NoteSearchWorker::Target t;
        t.id = f;
        t.path = dungeon().paths.at(f);
        if (source == InMemory)
            t.notes = NoteSearch::Notes::of(*dungeon().maps.at(size_t(f)));
        out.append(t);
    }
    return out;
}

// One search to its end: the milliseconds to the first floor's results and
// to the last, and the notes found.
struct Timing
{
    double firstms = 0;
    double allms = 0;
    qint64 notes = 0;
};

Timing timesearch(DungeonSearch &search, const QString &query,
                  const QVector<NoteSearchWorker::Target> &floors)
{
    Timing t;
    QElapsedTimer clock;
    QEventLoop loop;
    bool first = true;
    auto a = QObject::connect(&search, &DungeonSearch::found,
                              [&](int, const QVector<NoteSearch::Hit> &hits) {
                                  if (first)
                                      t.firstms = clock.nsecsElapsed() / 1e6;
                                  first = false;
                                  t.notes += hits.size();
                              });
    auto b = QObject::connect(&search, &DungeonSearch::finished, &loop, &QEventLoop::quit);
    clock.start();
    search.start(query, floors);
    loop.exec();
    t.allms = clock.nsecsElapsed() / 1e6;
    QObject::disconnect(a);
    QObject::disconnect(b);
    return t;
}

// Arg 0: where the floors come from; arg 1: the query (0 a word, 1 two
// words, 2 the empty query that lists every note).
void BM_dungeonsearch(benchmark::State &state)
{
    const auto source = Source(state.range(0));
    static const QStringList queries = {QStringLiteral("鍵"), QStringLiteral("ＣＨＥＳＴ key"),
                                        QString()};
    const QString query = queries.at(int(state.range(1)));
    const auto floors = targets(source);
    auto search = std::make_unique<DungeonSearch>();
    if (source == FilesRead)
        timesearch(*search, query, floors);
    double first = 0;
    double worstfirst = 0;
    double worstall = 0;
    qint64 notes = 0;
    for (auto _ : state) {
        if (source == FilesUnread) {
            state.PauseTiming();
            search = std::make_unique<DungeonSearch>();
            state.ResumeTiming();
        }
        const Timing t = timesearch(*search, query, floors);
        state.SetIterationTime(t.allms / 1000);
        first += t.firstms;
        worstfirst = std::max(worstfirst, t.firstms);
        worstall = std::max(worstall, t.allms);
        notes = t.notes;
    }
    state.counters["first_ms"] = first / double(state.iterations());
    state.counters["worst_first_ms"] = worstfirst;
    state.counters["worst_all_ms"] = worstall;
    state.counters["notes"] = double(notes);
}

} // namespace

BENCHMARK(BM_dungeonsearch)
    ->ArgsProduct({{InMemory, FilesRead, FilesUnread}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
