#!/usr/bin/env bash
# Runs the benchmark suite in a Release build and writes its results into the
# table in docs/performance.md, between the bench:begin and bench:end
# markers, with the machine they were measured on.
#
#   scripts/bench.sh              full run (a few minutes)
#   scripts/bench.sh --quick      fewer repetitions, to try things out
#
# Environment: KARVELO_BENCH_BUILD_DIR (default build-bench/),
# KARVELO_BENCH_REPETITIONS (default 5), KARVELO_STARTUP_RUNS (default 9).
# Start-up is measured under Xvfb when xvfb-run is installed, otherwise on
# the offscreen platform.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KARVELO_BENCH_BUILD_DIR:-$root/build-bench}
repetitions=${KARVELO_BENCH_REPETITIONS:-5}
startupruns=${KARVELO_STARTUP_RUNS:-9}
# Each repetition runs at least this long (seconds); the medians of five
# runs of a tenth of a second hold within a few per cent, and the suite runs
# within minutes.
mintime=0.1
if [ "${1:-}" = "--quick" ]; then
    repetitions=2
    startupruns=3
    mintime=0.1
fi

"$root/scripts/setup.sh"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKARVELO_BUILD_BENCH=ON \
        -DKARVELO_BUILD_TESTS=OFF
fi
cmake --build "$build" --target karvelo_bench karvelo_startup

out="$build/bench-results"
mkdir -p "$out"
started=$(date +%s)
loadbefore=$(cut -d' ' -f1-3 /proc/loadavg)

echo "Benchmarks ($repetitions repetitions each)..."
"$build/bench/karvelo_bench" \
    --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true \
    --benchmark_min_time="$mintime" \
    --benchmark_out="$out/bench.json" --benchmark_out_format=json \
    >"$out/bench.txt" 2>"$out/bench.err"

echo "Start-up ($startupruns runs each)..."
startup="$build/bench/startup"
printf 'checkForUpdates: false\n' >"$startup/Karvelo.config"
# The probe runs the program's own start: its data folder (recovery copies)
# is an empty one of its own, never the user's.
startuphome=$(mktemp -d)
export XDG_DATA_HOME="$startuphome/data" XDG_CONFIG_HOME="$startuphome/config"
"$startup/karvelo_startup" --make-map 20 "$out/map20.karvelo"
"$startup/karvelo_startup" --make-map 1000 "$out/map1000.karvelo"
if command -v xvfb-run >/dev/null; then
    platform="Xvfb (xcb)"
    # xvfb-run starts a server first: the clock starts inside it, once it is up.
    launch() {
        xvfb-run -a -s "-screen 0 1920x1080x24" sh -c 'KARVELO_LAUNCH_NS=$(date +%s%N) exec "$@"' sh "$@"
    }
else
    platform="offscreen"
    launch() { KARVELO_LAUNCH_NS=$(date +%s%N) QT_QPA_PLATFORM=offscreen "$@"; }
fi
: >"$out/startup.txt"
# The cases take turns, so that a slower minute of the machine weighs on
# each of them alike.
for _ in $(seq "$startupruns"); do
    for case in new map20 map1000; do
        if [ "$case" = new ]; then
            ms=$(launch "$startup/karvelo_startup" 2>/dev/null)
        else
            ms=$(launch "$startup/karvelo_startup" "$out/$case.karvelo" 2>/dev/null)
        fi
        echo "$case $ms" >>"$out/startup.txt"
    done
done
rm -f "$startup/Karvelo.config"
rm -rf "$startuphome"
unset XDG_DATA_HOME XDG_CONFIG_HOME
loadafter=$(cut -d' ' -f1-3 /proc/loadavg)

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
cores=$(nproc)
os=$(. /etc/os-release && echo "$PRETTY_NAME")
kernel=$(uname -r)
qt=$(pkg-config --modversion Qt5Core 2>/dev/null || echo "?")
compiler=$(c++ --version | head -1)

python3 - "$out" "$root/docs/performance.md" "$platform" "$cpu" "$cores" "$os" "$kernel" "$qt" \
    "$compiler" "$loadbefore" "$loadafter" "$repetitions" "$startupruns" "$mintime" \
    "$(( ($(date +%s) - started + 30) / 60 ))" <<'PY'
import datetime, json, re, statistics, sys

(out, readme, platform, cpu, cores, osname, kernel, qt, compiler, loadbefore, loadafter,
 repetitions, startupruns, mintime, minutes) = sys.argv[1:]
sizes = [20, 64, 256, 1000]
results = {}
for b in json.load(open(f"{out}/bench.json"))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    # Runs given a number of repetitions of their own carry it in the name.
    results[re.sub(r"/(iterations|repeats):\d+", "", b["run_name"])] = b

scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

def ms(name, size):
    b = results.get(f"{name}/{size}")
    return None if b is None else b["real_time"] * scale[b["time_unit"]]

def fmt_ms(v):
    if v is None:
        return "–"
    if v >= 100:
        return f"{v:.0f} ms"
    if v >= 1:
        return f"{v:.1f} ms"
    if v >= 0.01:
        return f"{v * 1000:.0f} µs"
    return f"{v * 1000:.2f} µs"

def counter(name, size, key):
    b = results.get(f"{name}/{size}")
    return None if b is None else b.get(key)

def mb(v):
    return "–" if v is None else (f"{v / 1e6:.1f} MB" if v >= 1e5 else f"{v / 1e3:.1f} kB")

def rate(name, size):
    v = counter(name, size, "bytes_per_second")
    return "" if v is None else f" ({v / 1e6:.0f} MB/s)"

# Export runs have a scale argument: 100 %, or 50 % for the 1000² PNG.
def export_run(name, size):
    for scale in (100, 50):
        b = results.get(f"{name}/{size}/{scale}")
        if b is not None:
            return b
    return None

def export_ms(name, size):
    b = export_run(name, size)
    return None if b is None else b["real_time"] * scale[b["time_unit"]]

def export_counter(name, size, key):
    b = export_run(name, size)
    return None if b is None else b.get(key)

def export_pair(name, size):
    peak = export_counter(name, size, "peak_bytes")
    if peak is None:
        return "–"
    return f"{mb(peak)}, {mb(export_counter(name, size, 'file_bytes'))}"

rows = [
    ("Document text (UTF-8)", lambda s: mb(counter("BM_savestring", s, "doc_bytes")), ""),
    ("`savestring`, every note written anew", lambda s: fmt_ms(ms("BM_savestring", s)) + rate("BM_savestring", s), ""),
    ("`savestring`, notes as last written (copied)",
     lambda s: fmt_ms(ms("BM_savestring_samenotes", s)) + rate("BM_savestring_samenotes", s), ""),
    ("`loadfromstring` into a map without those notes (as Open)",
     lambda s: fmt_ms(ms("BM_loadfromstring", s)) + rate("BM_loadfromstring", s), ""),
    ("Edit: 5×5 `growwall`, `UndoManager::save(map)`", lambda s: fmt_ms(ms("BM_editcycle", s)),
     "< 16.7 ms at 1000²"),
    ("Edit as the panel runs it, canvas repaint included", lambda s: fmt_ms(ms("BM_editcycle_repaint", s)),
     "< 8 ms at 256², < 66 ms at 1000²"),
    # Regions of side 16 and 256 on the 1000² map: one figure, in that column.
    *[(f"Copy of a {r}² region: its document text", lambda s, r=r: fmt_ms(ms("BM_region_copy", r))
       if s == 1000 else "–", "< 16.7 ms at 1000²") for r in (16, 256)],
    *[(f"Paste of a {r}² region: read, paste, `UndoManager::save(map)`",
       lambda s, r=r: fmt_ms(ms("BM_region_paste", r)) if s == 1000 else "–",
       "≤ edit + 16.7 ms at 1000²") for r in (16, 256)],
    ("Undo: `UndoManager::undo(map)`", lambda s: fmt_ms(ms("BM_undo", s)), "< 16.7 ms at 1000²"),
    ("Undo as the window runs it, canvas repaint included", lambda s: fmt_ms(ms("BM_undo_repaint", s)),
     "< 8 ms at 256², < 66 ms at 1000²"),
    ("Note edit: mark, detail, colour, `UndoManager::save(map)`",
     lambda s: fmt_ms(ms("BM_editnote", s)), "≤ 1.5 × edit, < 16.7 ms at 1000²"),
    ("Undo of a note edit: `UndoManager::undo(map)`", lambda s: fmt_ms(ms("BM_undo_note", s)),
     "≤ 1.5 × Undo, < 16.7 ms at 1000²"),
    ("Pointer move: detail label and canvas repaint", lambda s: fmt_ms(ms("BM_pointermove", s)),
     "< 4 ms; 1000² ≤ 1.5 × 20²"),
    ("Pointer move during a drag (rectangle follows)", lambda s: fmt_ms(ms("BM_pointermove_drag", s)), "< 4 ms"),
    *[(f"Viewport repaint at {z} %", lambda s, z=z: fmt_ms(ms("BM_viewportrepaint_zoom", f"{s}/{z}")),
       "< 8 ms at 1000²") for z in (10, 25, 100, 400)],
    *[(f"Pointer move at {z} %, highlight included", lambda s, z=z: fmt_ms(ms("BM_pointermove_zoom", f"{s}/{z}")),
       "< 4 ms; 1000² ≤ 1.5 × 20²") for z in (10, 25, 100, 400)],
    ("`changesize`: one column more at the right", lambda s: fmt_ms(ms("BM_changesize", s)), "< 16.7 ms at 1000²"),
    ("… at the left (the notes keep their keys, the cells move)", lambda s: fmt_ms(ms("BM_changesize_left", s)), ""),
    ("History: 128 snapshots after 128 edits, bytes held",
     lambda s: mb(counter("BM_history", s, "held_bytes")), "≤ 16 MB at 1000²"),
    ("… the notes part the writer keeps for the next edit",
     lambda s: mb(counter("BM_history", s, "notes_bytes")), ""),
    ("… both together", lambda s: mb(counter("BM_history", s, "both_bytes")), "< 28.4 MB at 1000²"),
    ("… the same 128 texts uncompressed", lambda s: mb(counter("BM_history", s, "plain_bytes")), ""),
    ("Canvas: 1200×800 viewport painted (`render`)", lambda s: fmt_ms(ms("BM_viewportrender", s)), ""),
    ("Export PNG, whole file (1000²: at 50 %, 100 % is past the PNG limit)",
     lambda s: fmt_ms(export_ms("BM_export_png", s)), "< 0.5 s at 256²"),
    ("… peak memory", lambda s: mb(export_counter("BM_export_png", s, "peak_bytes")), ""),
    ("Export SVG, whole file", lambda s: fmt_ms(export_ms("BM_export_svg", s)), ""),
    ("… peak memory, file size", lambda s: export_pair("BM_export_svg", s), ""),
    ("Export PDF, whole file", lambda s: fmt_ms(export_ms("BM_export_pdf", s)), "< 10 s at 1000²"),
    ("… peak memory, file size", lambda s: export_pair("BM_export_pdf", s), ""),
    ("*Reference*: whole canvas painted, region not consulted", lambda s: fmt_ms(ms("BM_ref_fullrepaint", s)), ""),
    ("*Reference*: `memcpy` of the document's bytes",
     lambda s: fmt_ms(ms("BM_ref_memcpy", s)) + rate("BM_ref_memcpy", s), ""),
]
lines = []
lines.append("| Operation (median) | " + " | ".join(f"{s}²" for s in sizes) + " | Target |")
lines.append("|---|" + "---:|" * len(sizes) + "---|")
for label, cell, target in rows:
    lines.append(f"| {label} | " + " | ".join(cell(s) for s in sizes) + f" | {target} |")

# The edits on the largest maps, beside the 256² map they are held to.
large = [256, 1000, 2000, 4000]
def ratio(v, base):
    return "–" if v is None or base is None or base <= 0 else f"{v / base:.1f} ×"
largerows = [
    ("Edit: 5×5 `growwall`, snapshot", "BM_editcycle"),
    ("Edit as the panel runs it, canvas repaint included", "BM_editcycle_repaint"),
    ("Undo of the edit", "BM_undo"),
    ("Redo of the edit", "BM_redo"),
    ("Undo as the window runs it, canvas repaint included", "BM_undo_repaint"),
    ("Note edit: mark, detail, colour, snapshot", "BM_editnote"),
    ("Note edit as the detail dialog makes it, canvas repaint included", "BM_editnote_repaint"),
    ("Undo of a note edit", "BM_undo_note"),
    *[(f"A row or column added or removed at the {side}, snapshot", f"BM_resize", f"/{i}")
      for i, side in enumerate(("top", "bottom", "left", "right"))],
    # Going back and forth over a resize is held to the frame only: on the
    # 256² map it reads a piece of a few rows, whatever the side.
    *[(f"Undo and Redo, in turn, of a row or column added at the {side}", f"BM_resize_undo", f"/{i}",
       "< 16.7 ms") for i, side in enumerate(("top", "bottom", "left", "right"))],
]
lines.append("")
lines.append("Edits on the largest maps, each held to at most 3 × the same on the 256² map and to a 60 Hz frame:")
lines.append("")
lines.append("| Operation (median) | " + " | ".join(f"{s}²" for s in large) + " | 4000² / 256² | Target |")
lines.append("|---|" + "---:|" * (len(large) + 1) + "---|")
for row in largerows:
    label, name = row[0], row[1]
    suffix = row[2] if len(row) > 2 else ""
    target = row[3] if len(row) > 3 else "≤ 3 × 256², < 16.7 ms"
    values = [ms(name, f"{s}{suffix}") for s in large]
    lines.append(f"| {label} | " + " | ".join(fmt_ms(v) for v in values) +
                 f" | {ratio(values[-1], values[0])} | {target} |")
held = [counter("BM_history", s, "held_bytes") for s in large]
docs = [counter("BM_history", s, "doc_bytes") for s in large]
lines.append("| History: 128 snapshots after 128 edits, bytes held | " + " | ".join(mb(v) for v in held) +
             " | – | ≤ the document (" + mb(docs[-1]) + " at 4000²) and the changes |")
opened = ms("BM_open", 4000)
read = ms("BM_loadfromstring", 4000)
lines.append("")
lines.append(f"Opening the 4000² file ({mb(counter('BM_open', 4000, 'doc_bytes'))}): {fmt_ms(opened)}, "
             f"reading its text (`loadfromstring`) {fmt_ms(read)}, {ratio(opened, read)} (target ≤ 1.5 ×); "
             f"the first edit after opening, which cuts the history into its pieces: "
             f"{fmt_ms(ms('BM_open_firstedit', 4000))}.")

lines.append("")
lines.append("Snapshot compression, whole document text (UTF-8), 1000² map:")
lines.append("")
lines.append("| Compressor | Size | Compress | Decompress |")
lines.append("|---|---:|---:|---:|")
# Decompression is measured on the level-1 output (zlib, zstd) only.
def comp(name, label, args, dname):
    b = results.get(f"{name}/1000/{args}" if args else f"{name}/1000")
    d = results.get(f"{dname}/1000") if args in (None, "1") else None
    if b is None:
        return
    dec = f"{d['bytes_per_second'] / 1e6:.0f} MB/s" if d else "–"
    lines.append(f"| {label} | {b['ratio'] * 100:.1f} % | {b['bytes_per_second'] / 1e6:.0f} MB/s | {dec} |")
comp("BM_compress_zlib", "zlib level 1 (`qCompress`)", "1", "BM_decompress_zlib")
comp("BM_compress_zlib", "zlib level 6 (`qCompress` default)", "6", "BM_decompress_zlib")
comp("BM_compress_lz4", "LZ4", None, "BM_decompress_lz4")
comp("BM_compress_zstd", "zstd level 1", "1", "BM_decompress_zstd")
comp("BM_compress_zstd", "zstd level 3", "3", "BM_decompress_zstd")

lines.append("")
lines.append("Floors of a dungeon, in the window (floor panel, rulers and all), 1200×800:")
lines.append("")
lines.append("| Operation (median) | Time | Target |")
lines.append("|---|---:|---|")
lines.append(f"| Showing another floor read before (two 256² floors, Ctrl+PageDown), repaint included "
             f"| {fmt_ms(ms('BM_floor_switch', 256))} | < 16.7 ms (one 60 Hz frame) |")
lines.append(f"| Showing a 256² floor for the first time: its file read, repaint included "
             f"| {fmt_ms(ms('BM_floor_firstshow', 256))} | < 100 ms |")
lines.append(f"| Opening one floor of a folder of 1,000 and listing the others in the panel "
             f"| {fmt_ms(ms('BM_floor_list', 1000))} | well under a second |")

startup = {}
for line in open(f"{out}/startup.txt"):
    parts = line.split()
    if len(parts) == 2:
        startup.setdefault(parts[0], []).append(float(parts[1]))
def med(case):
    v = startup.get(case)
    return "–" if not v else f"{statistics.median(v):.0f} ms"

def spread(case):
    v = startup.get(case)
    return "–" if not v else f"{min(v):.0f}–{max(v):.0f} ms"
lines.append("")
lines.append(f"Start-up to the canvas's first paint, `checkForUpdates: false`, {platform}, "
             f"median of {startupruns} runs, the three cases launched in turn:")
lines.append("")
lines.append("| Map | Start-up | Runs | Target |")
lines.append("|---|---:|---:|---|")
lines.append(f"| none (the new 20² map) | {med('new')} | {spread('new')} | < 300 ms |")
lines.append(f"| 20² file on the command line | {med('map20')} | {spread('map20')} | < 300 ms |")
lines.append(f"| 1000² file on the command line (10 MB) | {med('map1000')} | {spread('map1000')} "
             f"| < 150 ms |")
lines.append("")
lines.append(f"Measured {datetime.date.today().isoformat()} on {cpu}, {cores} cores, {osname} "
             f"(Linux {kernel}), Qt {qt}, {compiler}, Release build; "
             f"{repetitions} repetitions of each benchmark (3 on the 2000² and 4000² maps, and "
             f"for the history's size), each at least {mintime} s. Load average before and after "
             f"the run: {loadbefore} / {loadafter}; the run took {minutes} minutes.")

text = open(readme, encoding="utf-8").read()
begin, end = "<!-- bench:begin -->", "<!-- bench:end -->"
table = begin + "\n" + "\n".join(lines) + "\n" + end
if begin in text and end in text:
    text = text[:text.index(begin)] + table + text[text.index(end) + len(end):]
else:
    text = text.rstrip("\n") + "\n\n## Performance\n\n" + table + "\n"
open(readme, "w", encoding="utf-8").write(text)
print("\n".join(lines))
PY
