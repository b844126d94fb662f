#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ (or $KARVELO_ASAN_BUILD_DIR) and runs it, leak detection on.
# Extra arguments go to ctest (e.g. -R savefaults).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KARVELO_ASAN_BUILD_DIR:-$root/build-asan}

bash "$root/scripts/setup.sh"
if [ ! -f "$build/build.ninja" ]; then
    # -O1 keeps the instrumented suite quick without hiding the stack traces.
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DKARVELO_SANITIZE=ON \
        -DKARVELO_BUILD_BENCH=OFF -DKARVELO_BUILD_TOOLS=OFF
fi
cmake --build "$build" -j2

options=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
cd "$build"
# The widget tests need the slow unwinder: Qt is built without frame
# pointers, and only full stacks show the frames the leak suppressions name.
# The YAML and model tests (Qt Core only) run with the quick one.
slow=$options:fast_unwind_on_malloc=0:malloc_context_size=16
if [ $# -gt 0 ]; then
    ASAN_OPTIONS=${ASAN_OPTIONS:-$slow} ctest --output-on-failure -j2 "$@"
else
    ASAN_OPTIONS=${ASAN_OPTIONS:-$options} ctest --output-on-failure -j2 -R '^(yaml|model)_'
    ASAN_OPTIONS=${ASAN_OPTIONS:-$slow} ctest --output-on-failure -j2 -E '^(yaml|model)_'
fi
