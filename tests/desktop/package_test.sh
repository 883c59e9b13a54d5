#!/usr/bin/env bash
# package_test.sh BUILD_DIR APP_ID VERSION [PACKAGE.deb]
# Makes the Debian package with CPack from the build tree, in a folder of its
# own (or takes the one given), and checks it: lintian finds no error, the
# control fields are Kestrova's, the contents list holds the expected paths,
# the programs are stripped and carry no RPATH, and GIO offers the program for
# MIDI files. Without one of the tools it needs it says which package is
# missing and is skipped (status 77).
set -euo pipefail
build=$1 id=$2 version=$3 deb=${4:-}
for need in lintian:lintian dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev readelf:binutils gio:libglib2.0-bin \
    update-desktop-database:desktop-file-utils; do
    if ! command -v "${need%%:*}" >/dev/null; then
        echo "SKIP: ${need%%:*} is missing (install the Debian package ${need#*:})"
        exit 77
    fi
done
work=$(mktemp -d /tmp/kestrova-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if [ -z "$deb" ]; then
    if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
        cat "$work/cpack.log" >&2
        echo "FAIL: cpack could not make the package" >&2
        exit 1
    fi
    deb=$(echo "$work"/out/kestrova_*.deb)
fi
[ -f "$deb" ] || {
    echo "FAIL: no package at $deb" >&2
    exit 1
}
echo "package: $(basename "$deb")"

# lintian: errors fail the test; warnings and the rest are shown.
status=0
lintian --fail-on error --info "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v "running with root privileges" "$work/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian found errors (status $status)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kestrova ] || fail "the package is named $(field Package)"
[ "$(field Version)" = "$version" ] || fail "the package's version is $(field Version), not $version"
[ "$(field Section)" = sound ] || fail "the package's section is $(field Section), not sound"
[ -n "$(field Maintainer)" ] || fail "the package has no maintainer"
[ -n "$(field Description)" ] || fail "the package has no description"
depends=$(field Depends)
echo "Depends: $depends"
echo "Recommends: $(field Recommends)"
for library in 'libqt6widgets6[a-z0-9]*' 'libfluidsynth[0-9]+' 'libsdl2-2[.]0-0' qt6-translations-l10n; do
    grep -Eq "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library"
done
grep -Eq "(^|, )fluid-soundfont-gm \| timgm6mb-soundfont(,|$)" <<<"$depends" ||
    fail "Depends lacks 'fluid-soundfont-gm | timgm6mb-soundfont'"
grep -Eq "(^|, )fonts-noto-cjk(,|$)" <<<"$(field Recommends)" || fail "Recommends lacks fonts-noto-cjk"

# The contents list: each expected path, with the programs executable.
dpkg-deb -c "$deb" >"$work/contents"
for path in /usr/bin/kestrova /usr/bin/kestrova-midiinfo /usr/bin/kestrova-render \
    "/usr/share/applications/$id.desktop" "/usr/share/metainfo/$id.metainfo.xml" \
    "/usr/share/icons/hicolor/16x16/apps/$id.png" "/usr/share/icons/hicolor/32x32/apps/$id.png" \
    "/usr/share/icons/hicolor/48x48/apps/$id.png" "/usr/share/icons/hicolor/64x64/apps/$id.png" \
    "/usr/share/icons/hicolor/scalable/apps/$id.svg" \
    /usr/share/man/man1/kestrova.1.gz /usr/share/man/man1/kestrova-midiinfo.1.gz \
    /usr/share/man/man1/kestrova-render.1.gz \
    /usr/share/doc/kestrova/copyright /usr/share/doc/kestrova/changelog.gz; do
    line=$(awk -v p=".$path" '$6 == p' "$work/contents")
    if [ -z "$line" ]; then
        fail "the package lacks $path"
        continue
    fi
    case $path in
    /usr/bin/*) want=-rwxr-xr-x ;;
    *) want=-rw-r--r-- ;;
    esac
    [ "$(awk '{print $1}' <<<"$line")" = "$want" ] || fail "$path is $(awk '{print $1}' <<<"$line")"
done

# The programs: stripped, no RPATH or RUNPATH.
dpkg-deb -x "$deb" "$work/root"
for program in kestrova kestrova-midiinfo kestrova-render; do
    file=$work/root/usr/bin/$program
    [ -f "$file" ] || continue
    ! readelf -S "$file" | grep -q '\.symtab\|\.debug_' || fail "$program is not stripped"
    ! readelf -d "$file" | grep -q 'RPATH\|RUNPATH' || fail "$program has an RPATH"
done

# The desktop offers the program for MIDI files, handing it the file: asked
# of GIO with the package's files alone, once the cache that dpkg's trigger
# writes on installing is written.
entry=$work/root/usr/share/applications/$id.desktop
grep -qx 'Exec=kestrova %f' "$entry" || fail "the desktop entry does not hand kestrova the file"
update-desktop-database "$work/root/usr/share/applications"
mkdir -p "$work/home"
for type in audio/midi audio/x-midi; do
    offered=$(env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$work/home" PATH="$work/root/usr/bin:$PATH" \
        XDG_DATA_DIRS="$work/root/usr/share" gio mime "$type")
    grep -q "^Registered applications:" <<<"$offered" && grep -q "	$id.desktop$" <<<"$offered" ||
        fail "gio mime $type does not offer $id: $offered"
done

[ "$failures" = 0 ] || exit 1
echo "PASS: $(basename "$deb") passes lintian and holds what it should"
