#!/usr/bin/env bash
# Installs what is missing, builds Karvelo with its tests and runs the whole suite.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
cd "${KARVELO_BUILD_DIR:-$root/build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 "$@"
