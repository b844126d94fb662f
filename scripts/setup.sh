#!/usr/bin/env bash
# Installs the Debian packages Karvelo needs to build, run and test, and only
# those that are missing. As root it installs them; as another user it prints
# the command to run and stops.
set -euo pipefail

packages=(qtbase5-dev libqt5svg5-dev poppler-utils librsvg2-bin libyaml-dev zlib1g-dev cmake ninja-build g++ pkg-config fonts-noto-cjk liblz4-dev libzstd-dev libbenchmark-dev qttranslations5-l10n)
# Installing and packaging: the desktop entry and AppStream validators, the
# MIME database tool and dpkg-shlibdeps.
packages+=(desktop-file-utils appstream shared-mime-info dpkg-dev)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

cmd="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    echo "Karvelo needs these packages: ${missing[*]}" >&2
    echo "Install them as root, then run this command again:" >&2
    echo "  sudo sh -c '$cmd'" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
