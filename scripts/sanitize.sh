#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ (or $KARVELO_ASAN_BUILD_DIR) and runs it, leak detection on.
# Extra arguments go to ctest (e.g. -R model_).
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

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 "$@"
