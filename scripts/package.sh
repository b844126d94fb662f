#!/usr/bin/env bash
# Builds the Debian package of Karvelo with CPack into build-package/ and
# prints the path of the .deb as its last line. Install it with
#   sudo apt install ./karvelo_<version>_<arch>.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KARVELO_PACKAGE_DIR:-$root/build-package}
bash "$root/scripts/setup.sh" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKARVELO_BUILD_TESTS=OFF -DKARVELO_BUILD_BENCH=OFF -DKARVELO_BUILD_TOOLS=OFF >&2
cmake --build "$build" >&2
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >&2)
deb=$(ls "$build"/*.deb)
dpkg-deb --info "$deb" >&2
echo "$deb"
