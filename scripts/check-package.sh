#!/usr/bin/env bash
# check-package.sh [--here | --release RELEASE] PACKAGE.deb
# Installs Kestrova's Debian package in a fresh minimal system of this
# machine's Debian release, or of RELEASE (see scripts/minimal-debian.sh), as a user would,
# and starts `kestrova --version` there; then, with the tools of the check
# added, installs it again, checks what it put where, starts the installed
# program for a moment under a private X server, removes the package and
# checks that it is gone. Needs root. `make package-check` runs it on
# build/kestrova_*.deb.
# With --here it does the second part on this machine instead (root or sudo).
set -euo pipefail
on_this_machine=no
release=
case ${1:-} in
--here)
    on_this_machine=yes
    shift
    ;;
--release)
    release=${2:-}
    shift 2 || true
    ;;
esac
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "usage: check-package.sh [--here | --release RELEASE] PACKAGE.deb (one existing file)" >&2
    exit 2
fi
deb=$(realpath "$1")
here=$(dirname "$(realpath "$0")")

if [ $on_this_machine = no ]; then
    [ -n "$release" ] || release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$release" ] || {
        echo "this machine's Debian release is unknown; run check-package.sh --here to check on it" >&2
        exit 1
    }
    "$here/install-deps.sh" debian
    # shellcheck source=scripts/minimal-debian.sh
    source "$here/minimal-debian.sh"
    trap close_debian_copy EXIT
    trap "exit 130" INT TERM
    open_debian_copy "$release"
    checkout=$(realpath "$here/..")
    mkdir -p "$debian_copy/root/check/tests/e2e"
    cp -a "$checkout/scripts" "$checkout/examples" "$debian_copy/root/check/"
    cp -a "$checkout/tests/e2e/require-tools.sh" "$checkout/tests/e2e/window" "$debian_copy/root/check/tests/e2e/"
    cp "$deb" "$debian_copy/root/$(basename "$deb")"
    inside=/root/$(basename "$deb")
    echo "== In a minimal Debian $(cat "$debian_copy/etc/debian_version"): apt-get install $inside"
    in_debian_copy apt-get update -q >/dev/null
    in_debian_copy env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-remove "$inside" |
        grep -E '^(The following NEW|  |[0-9]+ upgraded)' || true
    said=$(in_debian_copy kestrova --version 2>&1) || {
        echo "FAIL: kestrova --version failed in the minimal system: $said" >&2
        exit 1
    }
    echo "kestrova --version: $said"
    in_debian_copy env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q kestrova >/dev/null
    echo "== Adding the check's tools: a private X server, xdotool, xwininfo, python3, gio and the desktop's MIME cache"
    in_debian_copy env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-remove \
        --no-install-recommends xvfb xdotool x11-utils python3 libglib2.0-bin desktop-file-utils >/dev/null
    in_debian_copy /root/check/scripts/check-package.sh --here "$inside"
    exit
fi
id=io.github.kestrova.Kestrova
version=$(dpkg-deb -f "$deb" Version)
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
installed_files() {
    echo /usr/bin/kestrova /usr/bin/kestrova-midiinfo /usr/bin/kestrova-render \
        "/usr/share/applications/$id.desktop" "/usr/share/metainfo/$id.metainfo.xml" \
        "/usr/share/icons/hicolor/scalable/apps/$id.svg" \
        /usr/share/man/man1/kestrova.1.gz /usr/share/man/man1/kestrova-midiinfo.1.gz \
        /usr/share/man/man1/kestrova-render.1.gz /usr/share/doc/kestrova/copyright
    for size in 16 32 48 64; do
        echo "/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    done
}

echo "== Installing $(basename "$deb")"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-remove --reinstall "$deb"
status=$(dpkg-query -W -f='${db:Status-Status} ${Version}' kestrova 2>/dev/null || true)
[ "$status" = "installed $version" ] || fail "dpkg says '$status', not 'installed $version'"

echo "== What it installed"
for file in $(installed_files); do
    if [ -f "$file" ]; then
        echo "ok  $file"
    else
        fail "$file is missing"
    fi
done
for tool in kestrova-midiinfo kestrova-render; do
    said=$("$tool" --version 2>&1) || fail "$tool --version failed"
    echo "$tool --version: $said"
    [ "$said" = "$tool $version" ] || fail "$tool --version said '$said'"
done
info=$(kestrova-midiinfo "$here"/../examples/*.mid) || fail "kestrova-midiinfo failed on the examples"
head -n 3 <<<"$info"
if command -v gio >/dev/null; then
    offered=$(gio mime audio/midi 2>&1) || true
    echo "gio mime audio/midi: $(tr '\n\t' '  ' <<<"$offered")"
    grep -q "$id.desktop" <<<"$offered" || fail "gio does not offer Kestrova for audio/midi"
else
    fail "gio is missing: install libglib2.0-bin to check what opens MIDI files"
fi
said=$(env -u DISPLAY kestrova --version 2>&1) || fail "kestrova --version failed"
[ "$said" = "kestrova $version" ] || fail "kestrova --version said '$said'"

echo "== Starting /usr/bin/kestrova under a private X server"
# shellcheck source=tests/e2e/window/x-session.sh
source "$here/../tests/e2e/window/x-session.sh"
program_pid=
cleanup() {
    if [ -n "$program_pid" ]; then
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    stop_x_server
}
trap cleanup EXIT
start_x_server
(cd "$here/../examples" && exec /usr/bin/kestrova) >"$x_work/program.log" 2>&1 &
program_pid=$!
# The main window, or without a sound server the first of its two messages;
# both are titled Kestrova.
if window=$(wait_for_window Kestrova 20); then
    echo "a window titled Kestrova appeared: $(window_size "$window"), $(xprop -id "$window" WM_CLASS)"
    xprop -id "$window" WM_CLASS | grep -q '"kestrova"' || fail "the window's class is not kestrova"
else
    fail "no window titled Kestrova appeared"
fi
if kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
    echo "stopped it"
else
    exit_status=0
    wait "$program_pid" || exit_status=$?
    echo "it ended by itself with status $exit_status"
    [ "$exit_status" -le 1 ] || fail "kestrova ended with status $exit_status"
fi
program_pid=
[ ! -s "$x_work/program.log" ] || {
    echo "its output:"
    sed 's/^/  /' "$x_work/program.log"
}
stop_x_server

echo "== Removing it"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y kestrova
status=$(dpkg-query -W -f='${db:Status-Status}' kestrova 2>/dev/null || true)
case $status in
"" | not-installed | config-files) echo "dpkg: ${status:-unknown package}" ;;
*) fail "dpkg still says '$status' after the removal" ;;
esac
for file in $(installed_files) /usr/share/doc/kestrova; do
    [ ! -e "$file" ] || fail "$file is still there after the removal"
done

if [ "$failures" -ne 0 ]; then
    echo "package check: $failures failure(s)" >&2
    exit 1
fi
echo "PASS: $(basename "$deb") installs, starts and removes cleanly"
