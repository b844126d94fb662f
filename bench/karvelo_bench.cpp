// The editor's costs on maps of 20 x 20 to 1000 x 1000 cells: the document
// text, one edit, one Undo, one pointer move, a resize and the memory of a
// full history, each the way the editing panel and the main window run it,
// with two references beside them (a repaint of the whole canvas and a plain
// copy of the document's bytes). Widgets paint on the offscreen platform.

#include "benchmaps.h"
#include "floor.h"
#include "largepageheap.h"
#include "mainframe.h"
#include "mapexporter.h"
#include "mapengine.h"
#include "mapframe.h"
#include "mapimages.h"
#include "mapregion.h"
#include "notesectioncache.h"
#include "undomanager.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#ifdef KARVELO_BENCH_LZ4
#include <lz4.h>
#endif
#ifdef KARVELO_BENCH_ZSTD
#include <zstd.h>
#endif

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

const std::vector<int> sizes = {20, 64, 256, 1000};
// The edits, their Undo and Redo, resizing and the history also run on the
// largest maps players chart, where they must cost what the edit touches.
const std::vector<int> largesizes = {20, 64, 256, 1000, 2000, 4000};
constexpr int viewportwidth = 1200;
constexpr int viewportheight = 800;

struct Fixture
{
    std::unique_ptr<MapEngine> map;
    QString text;
    QByteArray utf8;
};

// Made once per size and shared by every benchmark of that size.
const Fixture &fixture(int size)
{
    static std::map<int, Fixture> fixtures;
    auto it = fixtures.find(size);
    if (it == fixtures.end()) {
        Fixture f;
        f.map = benchmaps::makemap(size);
        f.text = f.map->savestring();
        f.utf8 = f.text.toUtf8();
        it = fixtures.emplace(size, std::move(f)).first;
    }
    return it->second;
}

std::unique_ptr<MapEngine> copymap(int size)
{
    auto map = std::make_unique<MapEngine>(*fixture(size).map);
    // A grid and a note table of its own, as the window's map has: the
    // first edit timed must not copy the fixture's.
    map->setdata(0, 0, QLatin1Char('h'), map->getdata(0, 0, QLatin1Char('h')));
    if (!map->notes().isEmpty()) {
        const auto cell = MapEngine::keytocood(map->notes().cbegin().key());
        map->setnote(cell->x(), cell->y(), map->notes().cbegin().value());
    }
    return map;
}

// The editing panel, shown, with its canvas in a 1200 x 800 viewport.
MainFrame &panel()
{
    static MainFrame *frame = nullptr;
    if (!frame) {
        frame = new MainFrame(nullptr);
        frame->show();
        auto *area = frame->findChild<QScrollArea *>(QStringLiteral("scrollarea"));
        const QSize viewport = area->viewport()->size();
        frame->resize(frame->size() + QSize(viewportwidth, viewportheight) - viewport);
        frame->layout()->activate();
        QApplication::processEvents();
    }
    return *frame;
}

QScrollArea &scrollarea()
{
    return *panel().findChild<QScrollArea *>(QStringLiteral("scrollarea"));
}

// The floor the panel shows.
std::unique_ptr<Floor> &shownfloor()
{
    static std::unique_ptr<Floor> floor;
    return floor;
}

MapEngine *currentmap()
{
    return shownfloor()->map();
}

UndoManager *undomanager()
{
    return shownfloor()->history();
}

// Shows a floor holding a copy of the map of that size, with a fresh history,
// and scrolls the canvas to the middle of the map.
void showmap(int size)
{
    MainFrame &frame = panel();
    auto floor = std::make_unique<Floor>(copymap(size));
    frame.setfloor(floor.get());
    shownfloor() = std::move(floor);
    QApplication::processEvents();
    QScrollArea &area = scrollarea();
    area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->maximum() / 2);
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
}

// The canvas rectangle the viewport shows.
QRect visiblecanvas()
{
    QScrollArea &area = scrollarea();
    const QRect shown(area.horizontalScrollBar()->value(), area.verticalScrollBar()->value(),
                      area.viewport()->width(), area.viewport()->height());
    return shown & panel().mapframe->rect();
}

// The cells the viewport shows, for pointer moves and edits the user can see.
QRect visiblecells()
{
    const MapFrame &canvas = *panel().mapframe;
    const QRect shown = visiblecanvas();
    const QPoint first = canvas.cellat(shown.topLeft());
    const QPoint last = canvas.cellat(shown.bottomRight());
    const QRect cells(first, last);
    return cells & QRect(0, 0, currentmap()->width(), currentmap()->height());
}

// A 5 x 5 box inside the given cells, or the whole map when it is smaller.
QRect randombox(QRandomGenerator &rng, const QRect &cells)
{
    const int w = std::min(5, cells.width());
    const int h = std::min(5, cells.height());
    const int x = cells.left() + rng.bounded(cells.width() - w + 1);
    const int y = cells.top() + rng.bounded(cells.height() - h + 1);
    return QRect(x, y, w, h);
}

void documentcounters(benchmark::State &state, int size)
{
    state.counters["doc_bytes"] = double(fixture(size).utf8.size());
}

// --- Document text

// The whole text made from scratch, notes included, as after a note edit.
void BM_savestring(benchmark::State &state)
{
    const int size = int(state.range(0));
    const MapEngine &map = *fixture(size).map;
    for (auto _ : state) {
        NoteSectionCache::forget(map);
        QString text = map.savestring();
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * fixture(size).utf8.size());
    documentcounters(state, size);
}

// The text of a map whose notes are as they were last written: after an
// edit of walls, backgrounds aside, the notes part is copied.
void BM_savestring_samenotes(benchmark::State &state)
{
    const int size = int(state.range(0));
    const MapEngine &map = *fixture(size).map;
    map.savestring();
    for (auto _ : state) {
        QString text = map.savestring();
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * fixture(size).utf8.size());
    documentcounters(state, size);
}

// A document read into a map that holds none of its notes, as Open does.
void BM_loadfromstring(benchmark::State &state)
{
    const int size = int(state.range(0));
    const QString &text = fixture(size).text;
    for (auto _ : state) {
        state.PauseTiming();
        auto map = std::make_unique<MapEngine>(20, 20, 1, -1, 0, 19);
        state.ResumeTiming();
        const bool ok = map->loadfromstring(text);
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError("the document did not load");
        state.PauseTiming();
        map.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * fixture(size).utf8.size());
    documentcounters(state, size);
}

// Opening a file in the writer's form, as the window does it: the map read,
// the history started from the file's bytes (cut when first used).
void BM_open(benchmark::State &state)
{
    const int size = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.karvelo"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(fixture(size).utf8) != fixture(size).utf8.size())
        state.SkipWithError("the file could not be written");
    file.close();
    for (auto _ : state) {
        state.PauseTiming();
        auto map = std::make_unique<MapEngine>(20, 20, 1, -1, 0, 19);
        auto history = std::make_unique<UndoManager>();
        state.ResumeTiming();
        QByteArray writertext;
        if (!map->load(path, nullptr, &writertext) || writertext.isNull())
            state.SkipWithError("the file did not load as the writer's text");
        history->initutf8(writertext, *map);
        state.PauseTiming();
        history.reset();
        map.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * fixture(size).utf8.size());
    documentcounters(state, size);
}

// What opening leaves for later: the history cut into its pieces, with the
// first edit after opening.
void BM_open_firstedit(benchmark::State &state)
{
    const int size = int(state.range(0));
    const QByteArray &bytes = fixture(size).utf8;
    for (auto _ : state) {
        state.PauseTiming();
        auto map = copymap(size);
        auto history = std::make_unique<UndoManager>();
        history->initutf8(bytes, *map);
        state.ResumeTiming();
        map->growwall(size / 2, size / 2, size / 2 + 4, size / 2 + 4, false, true);
        history->save(*map);
        state.PauseTiming();
        history.reset();
        map.reset();
        state.ResumeTiming();
    }
    documentcounters(state, size);
}

// --- One edit: a 5 x 5 box, the snapshot into the history

void BM_editcycle(benchmark::State &state)
{
    const int size = int(state.range(0));
    auto map = copymap(size);
    UndoManager history;
    history.init(*map);
    QRandomGenerator rng(1);
    const QRect cells(0, 0, size, size);
    for (auto _ : state) {
        const QRect box = randombox(rng, cells);
        map->growwall(box.left(), box.top(), box.right(), box.bottom(), false, true);
        history.save(*map);
    }
    documentcounters(state, size);
}

// The same through the panel's own handler, which repaints the canvas.
void BM_editcycle_repaint(benchmark::State &state)
{
    const int size = int(state.range(0));
    showmap(size);
    MainFrame &frame = panel();
    QRandomGenerator rng(1);
    const QRect cells = visiblecells();
    for (auto _ : state) {
        const QRect box = randombox(rng, cells);
        frame.mouse_drag_released(box.left(), box.top(), box.right(), box.bottom(), 0);
    }
    documentcounters(state, size);
}

// --- A region of side x side cells of the 1000 x 1000 map

// Copy: the region's document text, as it goes to the clipboard.
void BM_region_copy(benchmark::State &state)
{
    const int side = int(state.range(0));
    const MapEngine &map = *fixture(1000).map;
    QRandomGenerator rng(1);
    for (auto _ : state) {
        const QRect rect(rng.bounded(1000 - side + 1), rng.bounded(1000 - side + 1), side, side);
        QString text = MapRegion::copytext(map, rect);
        benchmark::DoNotOptimize(text.constData());
    }
}

// Paste: the clipboard's text read as a region and pasted, then the
// snapshot into the history, as one edit.
void BM_region_paste(benchmark::State &state)
{
    const int side = int(state.range(0));
    auto map = copymap(1000);
    UndoManager history;
    history.init(*map);
    const QString text = MapRegion::copytext(*map, QRect(100, 100, side, side));
    QRandomGenerator rng(1);
    for (auto _ : state) {
        const QPoint at(rng.bounded(1000 - side + 1), rng.bounded(1000 - side + 1));
        const std::optional<MapEngine> region = MapRegion::fromtext(text);
        MapRegion::paste(*map, *region, at);
        history.save(*map);
    }
}

void eachregion(benchmark::internal::Benchmark *b)
{
    b->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);
}

// --- One Undo: the history steps back and the map reloads the snapshot

// A history with 32 edits of the map of that size.
void editedhistory(MapEngine &map, UndoManager &history)
{
    QRandomGenerator rng(2);
    history.init(map);
    const QRect cells(0, 0, map.width(), map.height());
    for (int i = 0; i < 32; ++i) {
        const QRect box = randombox(rng, cells);
        map.growwall(box.left(), box.top(), box.right(), box.bottom(), i % 4 == 3, true);
        history.save(map);
    }
}

// Back at the first snapshot: redo everything (not timed) and go on undoing.
void rewind(benchmark::State &state, UndoManager &history, MapEngine &map)
{
    if (history.canundo())
        return;
    state.PauseTiming();
    while (history.canredo())
        history.redo(map);
    state.ResumeTiming();
}

// At the last snapshot: undo everything (not timed) and go on redoing.
void forward(benchmark::State &state, UndoManager &history, MapEngine &map)
{
    if (history.canredo())
        return;
    state.PauseTiming();
    while (history.canundo())
        history.undo(map);
    state.ResumeTiming();
}

void BM_undo(benchmark::State &state)
{
    const int size = int(state.range(0));
    auto map = copymap(size);
    UndoManager history;
    editedhistory(*map, history);
    for (auto _ : state) {
        rewind(state, history, *map);
        if (!history.undo(*map))
            state.SkipWithError("the snapshot did not load");
    }
    documentcounters(state, size);
}

void BM_redo(benchmark::State &state)
{
    const int size = int(state.range(0));
    auto map = copymap(size);
    UndoManager history;
    editedhistory(*map, history);
    for (auto _ : state) {
        forward(state, history, *map);
        if (!history.redo(*map))
            state.SkipWithError("the snapshot did not load");
    }
    documentcounters(state, size);
}

// The cells that have a note; edits go there, so the map keeps its share of
// notes however many iterations run.
QVector<QPoint> notedcells(const MapEngine &map)
{
    QVector<QPoint> cells;
    for (auto it = map.notes().cbegin(); it != map.notes().cend(); ++it)
        if (const auto cell = map.notecell(it.key()))
            cells.append(*cell);
    return cells;
}

// Edits of one note each, as the cell detail dialog makes them.
void notehistory(MapEngine &map, UndoManager &history, int edits)
{
    QRandomGenerator rng(6);
    const QVector<QPoint> cells = notedcells(map);
    history.init(map);
    for (int i = 0; i < edits; ++i) {
        const QPoint cell = cells.at(rng.bounded(cells.size()));
        const int x = cell.x();
        const int y = cell.y();
        map.setmark(x, y, benchmaps::randommark(rng));
        map.setdetail(x, y, benchmaps::randomdetail(rng));
        history.save(map);
    }
}

// One note edited: mark, detail and colour set, the snapshot saved.
void BM_editnote(benchmark::State &state)
{
    const int size = int(state.range(0));
    auto map = copymap(size);
    const QVector<QPoint> cells = notedcells(*map);
    UndoManager history;
    history.init(*map);
    QRandomGenerator rng(7);
    for (auto _ : state) {
        const QPoint cell = cells.at(rng.bounded(cells.size()));
        const int x = cell.x();
        const int y = cell.y();
        map->setmark(x, y, benchmaps::randommark(rng));
        map->setdetail(x, y, benchmaps::randomdetail(rng));
        map->setforecolor(x, y, QStringLiteral("#000000"));
        history.save(*map);
    }
    documentcounters(state, size);
}

// The same edit as the detail dialog's OK makes it on a note the viewport
// shows: the floor records it and tells the canvas, which repaints.
void BM_editnote_repaint(benchmark::State &state)
{
    const int size = int(state.range(0));
    showmap(size);
    MapEngine &map = *currentmap();
    const QRect shown = visiblecells();
    QVector<QPoint> cells;
    for (const QPoint &cell : notedcells(map))
        if (shown.contains(cell))
            cells.append(cell);
    if (cells.isEmpty())
        cells.append(shown.center());
    QRandomGenerator rng(8);
    for (auto _ : state) {
        const QPoint cell = cells.at(rng.bounded(cells.size()));
        map.setmark(cell.x(), cell.y(), benchmaps::randommark(rng));
        map.setdetail(cell.x(), cell.y(), benchmaps::randomdetail(rng));
        map.setforecolor(cell.x(), cell.y(), QStringLiteral("#000000"));
        shownfloor()->record();
    }
    documentcounters(state, size);
}

// The Undo of a note edit: the notes part differs from the map's.
void BM_undo_note(benchmark::State &state)
{
    const int size = int(state.range(0));
    auto map = copymap(size);
    UndoManager history;
    notehistory(*map, history, 32);
    for (auto _ : state) {
        rewind(state, history, *map);
        if (!history.undo(*map))
            state.SkipWithError("the snapshot did not load");
    }
    documentcounters(state, size);
}

// As the window runs it: the canvas follows the map's size and repaints.
void BM_undo_repaint(benchmark::State &state)
{
    const int size = int(state.range(0));
    showmap(size);
    MapFrame &canvas = *panel().mapframe;
    editedhistory(*currentmap(), *undomanager());
    for (auto _ : state) {
        rewind(state, *undomanager(), *currentmap());
        // The floor tells the canvas, which takes the map's size and repaints.
        shownfloor()->undo();
    }
    documentcounters(state, size);
}

// --- One pointer move: the detail label and the repaint of the viewport

void BM_pointermove(benchmark::State &state)
{
    const int size = int(state.range(0));
    showmap(size);
    MainFrame &frame = panel();
    const QRect cells = visiblecells();
    QRandomGenerator rng(3);
    for (auto _ : state) {
        const int x = cells.left() + rng.bounded(cells.width());
        const int y = cells.top() + rng.bounded(cells.height());
        frame.mouse_moved(x, y, 0);
        // The label repaints from the event loop, within the same move.
        QCoreApplication::sendPostedEvents();
    }
    state.counters["viewport_px"] = double(visiblecanvas().width() * visiblecanvas().height());
}

// A move during a drag, from the press through the canvas's own handling:
// the drag rectangle follows the pointer across the viewport.
void BM_pointermove_drag(benchmark::State &state)
{
    const int size = int(state.range(0));
    showmap(size);
    MapFrame &canvas = *panel().mapframe;
    const QRect shown = visiblecanvas();
    const auto send = [&canvas](QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons) {
        QMouseEvent event(type, pos, canvas.mapToGlobal(pos), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        canvas.eventFilter(&canvas, &event);
    };
    send(QEvent::MouseButtonPress, shown.center(), Qt::LeftButton);
    QRandomGenerator rng(5);
    for (auto _ : state) {
        const QPoint pos(shown.left() + rng.bounded(shown.width()),
                         shown.top() + rng.bounded(shown.height()));
        send(QEvent::MouseMove, pos, Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
    }
    // The release edits the map; the next benchmark starts from its own copy.
    send(QEvent::MouseButtonRelease, shown.center(), Qt::NoButton);
}

// --- Zoom: the viewport repainted whole, and one pointer move with its
// highlight, at a zoom; the canvas goes back to 100 % afterwards.

void showmapat(int size, int zoom)
{
    showmap(size);
    panel().mapframe->setzoom(zoom);
    QApplication::processEvents();
    QScrollArea &area = scrollarea();
    area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->maximum() / 2);
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
}

void BM_viewportrepaint_zoom(benchmark::State &state)
{
    const int size = int(state.range(0));
    showmapat(size, int(state.range(1)));
    MapFrame &canvas = *panel().mapframe;
    QImage image(viewportwidth, viewportheight, QImage::Format_ARGB32_Premultiplied);
    const QRegion viewport(visiblecanvas());
    for (auto _ : state)
        canvas.render(&image, QPoint(), viewport);
    canvas.setzoom(100);
}

// A move without a button, through the canvas's own handling: the detail
// label, and the highlight leaving one edge or centre for another.
void BM_pointermove_zoom(benchmark::State &state)
{
    const int size = int(state.range(0));
    showmapat(size, int(state.range(1)));
    MapFrame &canvas = *panel().mapframe;
    const QRect shown = visiblecanvas();
    QRandomGenerator rng(6);
    for (auto _ : state) {
        const QPoint pos(shown.left() + rng.bounded(shown.width()),
                         shown.top() + rng.bounded(shown.height()));
        QMouseEvent event(QEvent::MouseMove, pos, canvas.mapToGlobal(pos), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        canvas.eventFilter(&canvas, &event);
        QCoreApplication::sendPostedEvents();
    }
    canvas.setzoom(100);
}

void eachsizeandzoom(benchmark::internal::Benchmark *b)
{
    for (int size : {20, 1000})
        for (int zoom : {10, 25, 100, 400})
            b->Args({size, zoom});
    b->Unit(benchmark::kMicrosecond);
}

// --- Resizing

// A column added at one side and taken away again; only the adding is timed.
void addcolumn(benchmark::State &state, int left, int right)
{
    const int size = int(state.range(0));
    auto map = copymap(size);
    for (auto _ : state) {
        map->changesize(0, 0, left, right);
        state.PauseTiming();
        map->changesize(0, 0, -left, -right);
        state.ResumeTiming();
    }
}

void BM_changesize(benchmark::State &state)
{
    addcolumn(state, 0, 1);
}

// A row or a column at one side (0 top, 1 bottom, 2 left, 3 right) added
// and taken away again in turn, each with its snapshot, as the window runs
// it; the time is that of one of them.
void BM_resize(benchmark::State &state)
{
    const int size = int(state.range(0));
    const int side = int(state.range(1));
    auto map = copymap(size);
    UndoManager history;
    history.init(*map);
    int by = 1;
    for (auto _ : state) {
        map->changesize(side == 0 ? by : 0, side == 1 ? by : 0, side == 2 ? by : 0,
                        side == 3 ? by : 0);
        history.save(*map);
        by = -by;
    }
    documentcounters(state, size);
}

// Undo and Redo, in turn, of a row or column added at one side.
void BM_resize_undo(benchmark::State &state)
{
    const int size = int(state.range(0));
    const int side = int(state.range(1));
    auto map = copymap(size);
    UndoManager history;
    history.init(*map);
    map->changesize(side == 0, side == 1, side == 2, side == 3);
    history.save(*map);
    for (auto _ : state) {
        if (!(history.canundo() ? history.undo(*map) : history.redo(*map)))
            state.SkipWithError("the snapshot did not load");
    }
    documentcounters(state, size);
}

// The text of the snapshot after a column at the left, as a recovery copy
// takes it on the window's thread: the rows, held framed, are written later,
// on the copy's own thread.
void BM_resize_pieces(benchmark::State &state)
{
    const int size = int(state.range(0));
    auto map = copymap(size);
    UndoManager history;
    history.init(*map);
    map->changesize(0, 0, 1, 0);
    history.save(*map);
    for (auto _ : state)
        benchmark::DoNotOptimize(history.currentsnapshot());
    documentcounters(state, size);
}

// The notes keep their view coordinates but move to new world cells: the
// note table is made anew.
void BM_changesize_left(benchmark::State &state)
{
    addcolumn(state, 1, 0);
}

// --- Memory of a full history: 128 snapshots after 128 edits, and the notes
// part the writer keeps beside it to copy or patch at the next edit

void BM_history(benchmark::State &state)
{
    const int size = int(state.range(0));
    qint64 held = 0;
    qint64 notes = 0;
    for (auto _ : state) {
        auto map = copymap(size);
        UndoManager history;
        history.init(*map);
        QRandomGenerator rng(4);
        const QRect cells(0, 0, size, size);
        for (int i = 0; i < UndoManager::MAX_UNDO_COUNT; ++i) {
            const QRect box = randombox(rng, cells);
            map->growwall(box.left(), box.top(), box.right(), box.bottom(), false, true);
            history.save(*map);
        }
        held = history.bytesheld();
        notes = NoteSectionCache::bytesheld(*map);
    }
    state.counters["held_bytes"] = double(held);
    state.counters["notes_bytes"] = double(notes);
    state.counters["both_bytes"] = double(held + notes);
    state.counters["plain_bytes"] = double(fixture(size).utf8.size()) * UndoManager::MAX_UNDO_COUNT;
    documentcounters(state, size);
}

// --- References

// The canvas painted whole, as if the paint event's region were not consulted:
// every cell is drawn, the raster engine clips what lies outside the image.
void BM_ref_fullrepaint(benchmark::State &state)
{
    const int size = int(state.range(0));
    showmap(size);
    MapFrame &canvas = *panel().mapframe;
    QImage image(viewportwidth, viewportheight, QImage::Format_ARGB32_Premultiplied);
    const QRegion everything(canvas.rect());
    for (auto _ : state)
        canvas.render(&image, QPoint(), everything);
}

// The viewport painted into an image the same way, to set beside the above.
void BM_viewportrender(benchmark::State &state)
{
    const int size = int(state.range(0));
    showmap(size);
    MapFrame &canvas = *panel().mapframe;
    QImage image(viewportwidth, viewportheight, QImage::Format_ARGB32_Premultiplied);
    const QRegion viewport(visiblecanvas());
    for (auto _ : state)
        canvas.render(&image, QPoint(), viewport);
}

// The floor no text building can beat: copying the document's bytes.
void BM_ref_memcpy(benchmark::State &state)
{
    const int size = int(state.range(0));
    const QByteArray &bytes = fixture(size).utf8;
    std::vector<char> buffer(size_t(bytes.size()));
    for (auto _ : state) {
        std::memcpy(buffer.data(), bytes.constData(), size_t(bytes.size()));
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// --- Export: the file written whole, as the menu and the command line do it

// Resident memory of the process in bytes: now (VmRSS), or its peak since
// the last reset (VmHWM).
qint64 residentbytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// Makes the peak the current size, so that the next peak belongs to what follows.
void resetpeak()
{
    // Not through QFile: it opens for writing with O_TRUNC, which the proc
    // file refuses, and the peak would stay that of an earlier benchmark.
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::write(fd, "5", 1) != 1)
        std::fprintf(stderr, "peak memory not reset: figures include earlier benchmarks\n");
    ::close(fd);
}

// Arguments: map size, scale in percent.
void exportbench(benchmark::State &state, const char *suffix)
{
    const int size = int(state.range(0));
    const MapEngine &map = *fixture(size).map;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.") + QLatin1String(suffix));
    ExportOptions options;
    options.scale = int(state.range(1));
    // Freed memory of earlier benchmarks goes back first: reused, it would
    // hide what the export needs.
    malloc_trim(0);
    resetpeak();
    const qint64 before = residentbytes("VmRSS:");
    for (auto _ : state) {
        QString error;
        if (!MapExporter::write(map, *mapimages(), path, MapExporter::formatof(path), options,
                                &error))
            state.SkipWithError(qPrintable(error));
    }
    state.counters["peak_bytes"] = double(std::max<qint64>(0, residentbytes("VmHWM:") - before));
    state.counters["file_bytes"] = double(QFileInfo(path).size());
}

void BM_export_png(benchmark::State &state)
{
    exportbench(state, "png");
}

void BM_export_svg(benchmark::State &state)
{
    exportbench(state, "svg");
}

void BM_export_pdf(benchmark::State &state)
{
    exportbench(state, "pdf");
}

// 256² and 1000² at 100 %; the 1000² PNG at 50 %, as 100 % is beyond the PNG limit.
void exportsizes(benchmark::internal::Benchmark *b, bool png)
{
    b->Args({256, 100});
    b->Args({1000, png ? 50 : 100});
    b->Unit(benchmark::kMillisecond);
}

// --- Compression of one whole document, to choose how snapshots are stored

void compresscounters(benchmark::State &state, const QByteArray &plain, qint64 packed)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * plain.size());
    state.counters["ratio"] = double(packed) / double(plain.size());
}

void BM_compress_zlib(benchmark::State &state)
{
    const QByteArray &plain = fixture(int(state.range(0))).utf8;
    const int level = int(state.range(1));
    QByteArray packed;
    for (auto _ : state)
        packed = qCompress(plain, level);
    compresscounters(state, plain, packed.size());
}

void BM_decompress_zlib(benchmark::State &state)
{
    const QByteArray &plain = fixture(int(state.range(0))).utf8;
    const QByteArray packed = qCompress(plain, 1);
    for (auto _ : state) {
        QByteArray out = qUncompress(packed);
        benchmark::DoNotOptimize(out.constData());
    }
    compresscounters(state, plain, packed.size());
}

#ifdef KARVELO_BENCH_LZ4
void BM_compress_lz4(benchmark::State &state)
{
    const QByteArray &plain = fixture(int(state.range(0))).utf8;
    std::vector<char> out(size_t(LZ4_compressBound(plain.size())));
    int packed = 0;
    for (auto _ : state)
        packed = LZ4_compress_default(plain.constData(), out.data(), plain.size(), int(out.size()));
    compresscounters(state, plain, packed);
}

void BM_decompress_lz4(benchmark::State &state)
{
    const QByteArray &plain = fixture(int(state.range(0))).utf8;
    std::vector<char> packed(size_t(LZ4_compressBound(plain.size())));
    const int n =
        LZ4_compress_default(plain.constData(), packed.data(), plain.size(), int(packed.size()));
    std::vector<char> out(size_t(plain.size()));
    for (auto _ : state) {
        const int got = LZ4_decompress_safe(packed.data(), out.data(), n, int(out.size()));
        benchmark::DoNotOptimize(got);
    }
    compresscounters(state, plain, n);
}
#endif

#ifdef KARVELO_BENCH_ZSTD
void BM_compress_zstd(benchmark::State &state)
{
    const QByteArray &plain = fixture(int(state.range(0))).utf8;
    const int level = int(state.range(1));
    std::vector<char> out(ZSTD_compressBound(size_t(plain.size())));
    size_t packed = 0;
    for (auto _ : state)
        packed =
            ZSTD_compress(out.data(), out.size(), plain.constData(), size_t(plain.size()), level);
    compresscounters(state, plain, qint64(packed));
}

void BM_decompress_zstd(benchmark::State &state)
{
    const QByteArray &plain = fixture(int(state.range(0))).utf8;
    std::vector<char> packed(ZSTD_compressBound(size_t(plain.size())));
    const size_t n =
        ZSTD_compress(packed.data(), packed.size(), plain.constData(), size_t(plain.size()), 1);
    std::vector<char> out(size_t(plain.size()));
    for (auto _ : state) {
        const size_t got = ZSTD_decompress(out.data(), out.size(), packed.data(), n);
        benchmark::DoNotOptimize(got);
    }
    compresscounters(state, plain, qint64(n));
}
#endif

void eachsize(benchmark::internal::Benchmark *b)
{
    for (int size : sizes)
        b->Arg(size);
    b->Unit(benchmark::kMicrosecond);
}

void eachlargesize(benchmark::internal::Benchmark *b)
{
    for (int size : largesizes)
        b->Arg(size);
    b->Unit(benchmark::kMicrosecond);
}

// Each repetition on the 2000² and 4000² maps makes its map and history
// again, which takes seconds: those run three repetitions, whatever the
// command line asks, so that a run of the suite stays within minutes.
constexpr int largestrepetitions = 3;

void largeonly(benchmark::internal::Benchmark *b, bool largest, bool sides)
{
    for (int size : largesizes) {
        if ((size >= 2000) != largest)
            continue;
        for (int side = 0; side < (sides ? 4 : 1); ++side) {
            if (sides)
                b->Args({size, side});
            else
                b->Arg(size);
        }
    }
    b->Unit(benchmark::kMicrosecond);
    if (largest)
        b->Repetitions(largestrepetitions);
}

// A benchmark on every size of the edits on the largest maps (and each side
// of the map), in two registrations of the same name.
void registerlarge(const char *name, void (*function)(benchmark::State &), bool sides = false)
{
    if (sides) {
        benchmark::RegisterBenchmark(name, function)->Apply([](auto *b) {
            largeonly(b, false, true);
        });
        benchmark::RegisterBenchmark(name, function)->Apply([](auto *b) {
            largeonly(b, true, true);
        });
        return;
    }
    benchmark::RegisterBenchmark(name, function)->Apply([](auto *b) {
        largeonly(b, false, false);
    });
    benchmark::RegisterBenchmark(name, function)->Apply([](auto *b) { largeonly(b, true, false); });
}

void eachsizeandlevel(benchmark::internal::Benchmark *b, std::initializer_list<int> levels)
{
    for (int size : sizes)
        for (int level : levels)
            b->Args({size, level});
    b->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_savestring)->Apply(eachsize);
BENCHMARK(BM_savestring_samenotes)->Apply(eachsize);
BENCHMARK(BM_loadfromstring)->Apply(eachsize)->Arg(4000);
BENCHMARK(BM_open)->Arg(256)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_firstedit)->Arg(256)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
const bool largeregistered = [] {
    registerlarge("BM_editcycle", BM_editcycle);
    registerlarge("BM_editcycle_repaint", BM_editcycle_repaint);
    registerlarge("BM_undo", BM_undo);
    registerlarge("BM_redo", BM_redo);
    registerlarge("BM_undo_repaint", BM_undo_repaint);
    registerlarge("BM_editnote", BM_editnote);
    registerlarge("BM_editnote_repaint", BM_editnote_repaint);
    registerlarge("BM_undo_note", BM_undo_note);
    registerlarge("BM_resize", BM_resize, true);
    registerlarge("BM_resize_undo", BM_resize_undo, true);
    return true;
}();
BENCHMARK(BM_region_copy)->Apply(eachregion);
BENCHMARK(BM_region_paste)->Apply(eachregion);
BENCHMARK(BM_pointermove)->Apply(eachsize);
BENCHMARK(BM_pointermove_drag)->Apply(eachsize);
BENCHMARK(BM_viewportrepaint_zoom)->Apply(eachsizeandzoom);
BENCHMARK(BM_pointermove_zoom)->Apply(eachsizeandzoom);
BENCHMARK(BM_changesize)->Apply(eachsize);
BENCHMARK(BM_changesize_left)->Apply(eachsize);
BENCHMARK(BM_resize_pieces)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_history)->Apply(eachlargesize)->Iterations(1)->Repetitions(largestrepetitions);
BENCHMARK(BM_ref_fullrepaint)->Apply(eachsize);
BENCHMARK(BM_viewportrender)->Apply(eachsize);
BENCHMARK(BM_ref_memcpy)->Apply(eachsize);
BENCHMARK(BM_export_png)->Apply([](auto *b) { exportsizes(b, true); });
BENCHMARK(BM_export_svg)->Apply([](auto *b) { exportsizes(b, false); });
BENCHMARK(BM_export_pdf)->Apply([](auto *b) { exportsizes(b, false); });
BENCHMARK(BM_compress_zlib)->Apply([](auto *b) { eachsizeandlevel(b, {1, 6}); });
BENCHMARK(BM_decompress_zlib)->Apply(eachsize);
#ifdef KARVELO_BENCH_LZ4
BENCHMARK(BM_compress_lz4)->Apply(eachsize);
BENCHMARK(BM_decompress_lz4)->Apply(eachsize);
#endif
#ifdef KARVELO_BENCH_ZSTD
BENCHMARK(BM_compress_zstd)->Apply([](auto *b) { eachsizeandlevel(b, {1, 3}); });
BENCHMARK(BM_decompress_zstd)->Apply(eachsize);
#endif

int main(int argc, char **argv)
{
    // The program's own heap, so that the figures are the program's.
    setuplargepageheap();
    // No window system needed: widgets paint into offscreen backing stores.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication app(argc, argv);
    setmapimages(std::make_unique<MapImages>(false, MapImages::builtindirectory()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
