#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each of them for a given
# time on a scratch copy of its seed corpus (the committed corpus stays small).
#
#   scripts/fuzz.sh [seconds] [target...]     (default: 60 seconds, every target)
#
# Targets: mapdocument, settings, releasefeed. The build goes to build-fuzz/
# (or $KARVELO_FUZZ_BUILD_DIR). A crash, leak, time-out (2 s) or use of more
# than 512 MB stops the target; its input is kept in the build directory under
# artifacts/<target>/ and the script fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(mapdocument settings releasefeed)
build=${KARVELO_FUZZ_BUILD_DIR:-$root/build-fuzz}

bash "$root/scripts/setup.sh" clang libclang-rt-14-dev
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j2

# Qt and LibYAML are not instrumented; their own leaks at exit (none known)
# would go through the same suppressions as the test suite.
# A smaller quarantine keeps ASan's own memory well under the 512 MB limit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:quarantine_size_mb=64}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

passed=0
failed=0
for target in "${targets[@]}"; do
    case $target in
        releasefeed) dict=$root/fuzz/xml.dict ;;
        *) dict=$root/fuzz/yaml.dict ;;
    esac
    scratch=$(mktemp -d)
    cp "$root/fuzz/corpus/$target/"* "$scratch/"
    artifacts=$build/artifacts/$target
    mkdir -p "$artifacts"
    echo "== fuzz_$target for ${seconds}s"
    if "$build/fuzz_$target" "$scratch" -dict="$dict" -max_total_time="$seconds" \
        -rss_limit_mb=512 -timeout=2 -max_len=8192 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" >"$build/fuzz_$target.log" 2>&1; then
        grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss_mb)' \
            "$build/fuzz_$target.log" || true
        echo "fuzz_$target: ok ($(ls "$scratch" | wc -l) inputs in the corpus)"
        passed=$((passed + 1))
    else
        tail -n 60 "$build/fuzz_$target.log"
        echo "fuzz_$target: FAILED, input kept in $artifacts/" >&2
        failed=$((failed + 1))
    fi
    rm -rf "$scratch"
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
