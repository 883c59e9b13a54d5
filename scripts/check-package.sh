#!/usr/bin/env bash
# check-package.sh PACKAGE.deb
# Installs Kestrova's Debian package on this machine with apt-get, checks what
# it put where, starts the installed program for a moment under a private X
# server, then removes the package and checks that it is gone. Needs root, or
# sudo. `make package-check` runs it on build/kestrova_*.deb.
set -euo pipefail
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "usage: check-package.sh PACKAGE.deb (one existing file)" >&2
    exit 2
fi
deb=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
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
