#!/usr/bin/env bash
# Installs the build tree into a scratch prefix as `cmake --install` does for
# a user, and checks what the desktop needs of it: the program in bin/, its
# data in share/karvelo/, a valid desktop entry that names the map type, the
# MIME type of *.karvelo as a kind of YAML, the icon in every size and valid
# AppStream metadata, and what the Debian package recommends beside it.
# usage: installedtree.sh <build dir>
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share
id=org.example.karvelo

[ -x "$prefix/bin/karvelo" ] || fail "no bin/karvelo"
[ "$(ls "$share/karvelo/images"/wall_*.png | wc -l)" -eq 20 ] || fail "share/karvelo/images lacks tiles"
[ -f "$share/karvelo/help/index.html" ] || fail "no share/karvelo/help/index.html"
# Nothing of the program's own lies beside it any more.
[ ! -e "$prefix/bin/images" ] && [ ! -e "$prefix/bin/help" ] || fail "data files in bin/"

desktop=$share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
grep -qx 'MimeType=application/x-karvelo;' "$desktop" || fail "desktop entry lacks the map type"
grep -qx "Icon=$id" "$desktop" || fail "desktop entry names another icon"

# The MIME database built from the installed package knows the glob and the parent type.
update-mime-database "$share/mime"
grep -qx 'application/x-karvelo:\*\.karvelo' "$share/mime/globs" || fail "no *.karvelo glob"
grep -qx 'application/x-karvelo application/x-yaml' "$share/mime/subclasses" ||
    fail "the map type is no sub-class of YAML"

[ -f "$share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
for size in 16 24 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -f "$png" ] || fail "no ${size}x${size} icon"
    # A PNG's width and height sit at bytes 16..23 of its header, big-endian.
    dims=$(od -An -tu1 -j16 -N8 "$png" |
        awk '{ printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }')
    [ "$dims" = "${size}x${size}" ] || fail "${size}x${size} icon is $dims"
done

appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" >/dev/null ||
    fail "AppStream metadata does not validate"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$share/metainfo/$id.metainfo.xml" ||
    fail "AppStream metadata launches another desktop entry"
# The package recommends what the program uses when it is there: a font with
# Japanese glyphs, and Qt's translations, without which Qt's own dialogs (file,
# colour, print) speak English.
recommends=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[[ "$recommends" == *fonts-noto-cjk* ]] || fail "the package does not recommend a Japanese font"
[[ "$recommends" == *qttranslations5-l10n* ]] || fail "the package does not recommend Qt's translations"
echo "installed tree OK"
