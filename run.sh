#!/usr/bin/env bash
# Installs what is missing, builds Karvelo and starts it, with an optional map file.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
exec "${KARVELO_BUILD_DIR:-$root/build}/bin/karvelo" "$@"
