#!/usr/bin/env bash
# install_test.sh BUILD_DIR APP_ID VERSION
# Installs the build tree under a prefix of its own with `cmake --install` and
# checks what lands where: exactly the expected files, with the usual modes,
# and the desktop entry, icons, metadata and manual pages as they should be.
set -euo pipefail
build=$1 id=$2 version=$3
root=$(mktemp -d /tmp/kestrova-install.XXXXXX)
trap 'rm -rf "$root"' EXIT
prefix=$root/usr
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >"$root/install.log" 2>&1 || {
    cat "$root/install.log" >&2
    echo "FAIL: cmake --install failed" >&2
    exit 1
}
rm "$root/install.log"

expected="bin/kestrova
bin/kestrova-midiinfo
bin/kestrova-render
share/applications/$id.desktop
share/doc/kestrova/changelog.gz
share/doc/kestrova/copyright
share/icons/hicolor/16x16/apps/$id.png
share/icons/hicolor/32x32/apps/$id.png
share/icons/hicolor/48x48/apps/$id.png
share/icons/hicolor/64x64/apps/$id.png
share/icons/hicolor/scalable/apps/$id.svg
share/man/man1/kestrova-midiinfo.1.gz
share/man/man1/kestrova-render.1.gz
share/man/man1/kestrova.1.gz
share/metainfo/$id.metainfo.xml"
actual=$(cd "$prefix" && find . -mindepth 1 ! -type d | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$(echo "$expected" | LC_ALL=C sort)" ]; then
    fail "the installed files are not the expected ones:"
    diff <(echo "$expected" | LC_ALL=C sort) <(echo "$actual") >&2 || true
fi

# Modes: programs 0755, everything else 0644, directories 0755.
while read -r mode path; do
    case $path in
    ./bin/*) want=755 ;;
    *) want=644 ;;
    esac
    [ -d "$prefix/$path" ] && want=755
    [ "$mode" = "$want" ] || fail "$path has mode $mode, not $want"
done < <(cd "$prefix" && find . -mindepth 1 -printf '%m %p\n')

# The programs run from where they were installed.
[ "$("$prefix/bin/kestrova-midiinfo" --version)" = "kestrova-midiinfo $version" ] ||
    fail "the installed kestrova-midiinfo does not say its version $version"
[ "$("$prefix/bin/kestrova-render" --version)" = "kestrova-render $version" ] ||
    fail "the installed kestrova-render does not say its version $version"

# The desktop entry starts the program with no file and names the icon.
desktop=$prefix/share/applications/$id.desktop
if [ -f "$desktop" ]; then
    grep -qx "Exec=kestrova %f" "$desktop" || fail "the desktop entry's Exec is not 'kestrova %f'"
    grep -qx "Icon=$id" "$desktop" || fail "the desktop entry's Icon is not '$id'"
    grep -qx "Name=Kestrova" "$desktop" || fail "the desktop entry is not named Kestrova"
    grep -qx "Name\[ja\]=Kestrova" "$desktop" || fail "the desktop entry has no Name[ja]=Kestrova"
    grep -q "^Comment=" "$desktop" || fail "the desktop entry has no English Comment"
    grep -q "^Comment\[ja\]=" "$desktop" || fail "the desktop entry has no Japanese Comment"
    grep -qx "Categories=AudioVideo;Audio;Midi;Player;" "$desktop" ||
        fail "the desktop entry's Categories are not AudioVideo;Audio;Midi;Player;"
    grep -qx "MimeType=audio/midi;audio/x-midi;" "$desktop" ||
        fail "the desktop entry's MimeType is not audio/midi;audio/x-midi;"
fi

# Each PNG icon is as big as its folder says (width and height in the IHDR chunk).
for size in 16 32 48 64; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -f "$png" ] || continue
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}')
    [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
done
svg=$prefix/share/icons/hicolor/scalable/apps/$id.svg
[ ! -f "$svg" ] || grep -q "<svg" "$svg" || fail "the scalable icon is not SVG"

# The metadata names the program, its desktop entry and this release.
metainfo=$prefix/share/metainfo/$id.metainfo.xml
if [ -f "$metainfo" ]; then
    grep -q "<id>$id</id>" "$metainfo" || fail "the metadata's id is not $id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "the metadata does not launch $id.desktop"
    grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$metainfo" ||
        fail "the metadata has no dated release $version"
fi

# The manual pages are gzipped roff, each with its name and the version.
for page in kestrova kestrova-midiinfo kestrova-render; do
    gz=$prefix/share/man/man1/$page.1.gz
    [ -f "$gz" ] || continue
    roff=$(gzip -dc "$gz") || {
        fail "$page.1.gz is not gzip"
        continue
    }
    head_line=$(grep -m1 '^\.TH ' <<<"$roff")
    head_line=${head_line//\\/} # KESTROVA\-RENDER is KESTROVA-RENDER
    [[ "$head_line" == ".TH ${page^^} 1 "* ]] || fail "$page.1 does not start with its .TH: $head_line"
    [[ "$head_line" == *"Kestrova $version"* ]] || fail "$page.1 does not carry version $version"
done

# The metadata, the desktop entry and the icons as the software centres see them together.
if command -v appstreamcli >/dev/null; then
    appstreamcli validate-tree --no-net "$root" >"$root/validate.log" 2>&1 ||
        fail "appstreamcli validate-tree: $(cat "$root/validate.log")"
    rm -f "$root/validate.log"
else
    echo "note: appstreamcli is missing (Debian package appstream); the installed tree was not validated"
fi

[ "$failures" = 0 ] || exit 1
echo "PASS: cmake --install laid out the $(wc -l <<<"$expected") expected files"
