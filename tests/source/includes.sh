#!/usr/bin/env bash
# Every header the code includes comes from the tree or the system's include
# paths: an absolute path builds only on the machine that has that file.
set -euo pipefail
root=$1
if grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]/' \
    "$root/src" "$root/bench" "$root/tests" "$root/tools" "$root/fuzz" 2>/dev/null; then
    echo "includes by absolute path (above) build only where that file exists" >&2
    exit 1
fi
