// Taking the stairs in the window: showing another floor already read (a
// repaint, no more), showing a 256² floor for the first time (its file read),
// and listing a folder of 1,000 floors into the floor panel. The window is the
// program's own, shown in a 1200 x 800 frame on the offscreen platform.

#include "benchmaps.h"
#include "dungeon.h"
#include "floor.h"
#include "floorcommands.h"
#include "floorlist.h"
#include "mainwindow.h"
#include "mapengine.h"
#include "settings.h"
#include "yamlnode.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A folder with the floors b1f and b2f, each a 256² map as the other
// benchmarks use, and a window showing b1f.
struct TwoFloors
{
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    Floor *first = nullptr;
    Floor *second = nullptr;
};

TwoFloors &twofloors()
{
    static TwoFloors *made = nullptr;
    if (!made) {
        made = new TwoFloors;
        // Settings and recovery copies stay in the scratch folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(made->dir.filePath(QStringLiteral("data"))));
        configfilename() = made->dir.filePath(QStringLiteral("Karvelo.config"));
        config().clear();
        config().root()->set(QStringLiteral("checkForUpdates"),
                             YamlNode::scalar(QStringLiteral("false")));
        const auto map = benchmaps::makemap(256);
        for (const char *name : {"b1f", "b2f"})
            map->save(made->dir.filePath(QLatin1String(name) + QStringLiteral(".karvelo")));
        made->window =
            std::make_unique<MainWindow>(made->dir.filePath(QStringLiteral("b1f.karvelo")));
        made->window->resize(1200, 800);
        made->window->show();
        QApplication::processEvents();
        const QVector<Floor *> &floors = made->window->dungeon()->floors();
        made->first = floors.value(0);
        made->second = floors.value(1);
    }
    return *made;
}

// Shows floor as the floor panel does, and lets every widget repaint.
void showfloor(Floor *floor)
{
    twofloors().window->floors()->show(floor);
    QApplication::processEvents();
}

// Ctrl+PageDown between two floors read before, repaint included.
void BM_floor_switch(benchmark::State &state)
{
    TwoFloors &floors = twofloors();
    showfloor(floors.second);
    showfloor(floors.first);
    for (auto _ : state) {
        floors.window->floors()->next_triggered();
        QApplication::processEvents();
    }
    showfloor(floors.first);
}

// A floor not read yet shown: its file read, the canvas sized and repainted.
void BM_floor_firstshow(benchmark::State &state)
{
    TwoFloors &floors = twofloors();
    showfloor(floors.first);
    for (auto _ : state) {
        state.PauseTiming();
        showfloor(floors.first);
        floors.second->release();
        state.ResumeTiming();
        showfloor(floors.second);
    }
    showfloor(floors.first);
}

// Opening one floor of a folder of 1,000: the floor read (20²), the others
// listed unread in natural order, and the floor panel filled.
void BM_floor_list(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    MapEngine map(20, 20, 1, -1, 0, 19);
    for (int i = 1; i <= count; ++i)
        map.save(dir.filePath(QStringLiteral("b%1f.karvelo").arg(i)));
    const QString opened = dir.filePath(QStringLiteral("b1f.karvelo"));
    for (auto _ : state) {
        Dungeon dungeon;
        FloorList list;
        list.setdungeon(&dungeon);
        dungeon.open(opened);
        benchmark::DoNotOptimize(list.count());
        state.PauseTiming();
        list.setdungeon(nullptr);
        state.ResumeTiming();
    }
    state.counters["floors"] = double(count);
}

} // namespace

BENCHMARK(BM_floor_switch)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_floor_firstshow)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_floor_list)->Arg(1000)->Unit(benchmark::kMillisecond);
