#!/usr/bin/env bash
# install-deps.sh [run|test|bench|package] [--list]
# Installs from Debian's archive what Kestrova needs and this machine lacks:
#   run    building and running the program (what `make run` asks for)
#   test   that, and the tools the tests use (what `make test` asks for)
#   bench  that, and the players the benchmarks compare against
#   package  the run set, and what building the Debian package needs
#   debian   what making minimal Debian systems to try the commands on needs
# With --list it only prints the packages of that set, one a line.
#
# It never removes a package: a person's desktop keeps the sound stack it has.
# A test tool that apt could only install by removing something (pulseaudio
# beside PipeWire, say) is left out, and the tests that need it say so and skip.
# The program itself uses whatever sound server and display the desktop runs,
# so the run set holds neither.
set -euo pipefail

purpose=${1:-run}
list_only=no
[ "${2:-}" = --list ] && list_only=yes

# "package|why", in the order they are explained.
run_packages=(
  "g++|to compile the program"
  "cmake|to build it"
  "ninja-build|to build it"
  "pkg-config|to find the libraries below"
  "qt6-base-dev|the window (Qt 6)"
  "libfluidsynth-dev|the synthesizer (FluidSynth)"
  "libsdl2-dev|sound output where neither PulseAudio nor ALSA is reachable"
  "fluid-soundfont-gm|the General MIDI instruments"
  "fonts-noto-cjk|Japanese text in the window and its messages"
  "qt6-translations-l10n|the toolkit's own words in Japanese, as the window's messages are"
)
test_packages=(
  "libgtest-dev|unit tests"
  "libgmock-dev|unit tests"
  "libbenchmark-dev|micro-benchmarks built beside the tests"
  "clang|the sanitizer and fuzzing builds"
  "libclang-rt-dev|the sanitizer and fuzzing builds"
  "llvm|function names in the sanitizers' reports (llvm-symbolizer)"
  "xvfb|a private X server for the window's end-to-end tests"
  "xdotool|clicks and key presses in those tests"
  "x11-utils|reading window sizes in those tests"
  "dbus-daemon|a private session bus in those tests, for the desktop's media controls"
  "imagemagick|pictures of the window in those tests"
  "pulseaudio|a private sound server the end-to-end tests listen to"
  "pulseaudio-utils|recording that server's output"
  "sox|measuring what was heard"
  "python3|helpers of the end-to-end tests"
  "fuse-overlayfs|a mount that stops answering, in those tests"
  "desktop-file-utils|checking the desktop entry"
  "appstream|checking the AppStream metadata"
  "lintian|checking the Debian package"
)
package_packages=(
  "dpkg-dev|building the Debian package"
  "file|finding the package's library dependencies"
  "libglib2.0-bin|asking what opens MIDI files once the package is in (gio); the tests talk to the session bus with its gdbus"
)
# A tool for trying the two commands on fresh minimal Debian systems
# (scripts/try-on-debian.sh, make package-check, and CI).
debian_packages=(
  "mmdebstrap|making minimal Debian systems from Debian's archive"
  "debian-archive-keyring|checking what that archive serves"
)
# Where a package depends on one of several, apt takes the first that installs.
# These are taken first instead, when they remove nothing: the library that
# Debian's audio programs bring is JACK 2's, and JACK 1's headers conflict with it.
preferred_alternatives=(
  "libjack-jackd2-dev|JACK 2's headers, which live beside the JACK library that audio programs bring"
)
bench_packages=(
  "fluidsynth|the player the benchmarks compare against"
  "timidity|a second player the benchmarks compare against"
)

case $purpose in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${run_packages[@]}" "${test_packages[@]}" "${package_packages[@]}") ;;
  bench) wanted=("${run_packages[@]}" "${test_packages[@]}" "${package_packages[@]}" "${bench_packages[@]}") ;;
  package) wanted=("${run_packages[@]}" "${package_packages[@]}") ;;
  debian) wanted=("${debian_packages[@]}") ;;
  *) echo "usage: $0 [run|test|bench|package|debian] [--list]" >&2; exit 2 ;;
esac

if [ $list_only = yes ]; then
  for entry in "${wanted[@]}"; do echo "${entry%%|*}"; done
  exit 0
fi

is_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}
is_run_package() {
  local entry
  for entry in "${run_packages[@]}"; do [ "${entry%%|*}" = "$1" ] && return 0; done
  return 1
}

missing=()
for entry in "${wanted[@]}"; do
  is_installed "${entry%%|*}" || missing+=("$entry")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Kestrova needs these packages from Debian's archive, which this machine lacks:"
for entry in "${missing[@]}"; do
  printf '  %-22s %s\n' "${entry%%|*}" "${entry#*|}"
done
names=()
for entry in "${missing[@]}"; do names+=("${entry%%|*}"); done

apt_options=(-y -q --no-install-recommends --no-remove)
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then
    # sudo resets the environment; env carries the frontend through it.
    as_root=(sudo)
  else
    echo "You are not root and sudo is missing. Run this as root, then run make again:"
    echo "  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install ${apt_options[*]} ${names[*]}"
    exit 1
  fi
fi
apt() { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }

# What apt would remove to install these, asked without changing anything.
removals_for() {
  apt-get -s -q --no-install-recommends install "$@" 2>/dev/null | awk '/^Remv /{print $2}'
}

apt update -q

# Each "a | b" dependency of a package we install, one group a line, the
# alternatives in apt's order.
alternative_groups() {
  apt-cache depends --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances "$1" 2>/dev/null | awk '
    $1 == "|Depends:" || $1 == "Depends:" {
      group = group (group == "" ? "" : " ") $2
      if ($1 == "Depends:") { if (group ~ / /) print group; group = "" }
    }'
}
preferred_why() {
  local entry
  for entry in "${preferred_alternatives[@]}"; do
    [ "${entry%%|*}" = "$1" ] && { echo "${entry#*|}"; return 0; }
  done
  return 1
}
# For every such group that nothing installed satisfies yet, name the
# alternative to take: a preferred one first, then apt's order, the first that
# removes nothing. apt is left to itself where its own first choice is that one.
for name in "${names[@]}"; do
  while read -r -a group; do
    [ ${#group[@]} -gt 0 ] || continue
    satisfied=no
    for alternative in "${group[@]}"; do
      is_installed "$alternative" && satisfied=yes
    done
    [ $satisfied = no ] || continue
    ordered=()
    for alternative in "${group[@]}"; do preferred_why "$alternative" >/dev/null && ordered+=("$alternative"); done
    for alternative in "${group[@]}"; do preferred_why "$alternative" >/dev/null || ordered+=("$alternative"); done
    for alternative in "${ordered[@]}"; do
      case $alternative in "<"*) continue ;; esac
      [ -z "$(removals_for "$name" "$alternative")" ] || continue
      if why=$(preferred_why "$alternative"); then
        echo "  $(printf '%-22s' "$alternative") $why (for $name)"
        names+=("$alternative")
      elif [ "$alternative" != "${group[0]}" ]; then
        echo "  $(printf '%-22s' "$alternative") for $name, whose first choice, ${group[0]}, would remove a package"
        names+=("$alternative")
      fi
      break
    done
  done < <(alternative_groups "$name")
done

installable=()
skipped=()
if [ -z "$(removals_for "${names[@]}")" ]; then
  installable=("${names[@]}")
else
  for name in "${names[@]}"; do
    removed=$(removals_for "$name" | tr '\n' ' ')
    if [ -z "$removed" ]; then
      installable+=("$name")
    elif is_run_package "$name"; then
      echo "$name cannot be installed without removing: $removed- nothing was installed." >&2
      echo "Install it by hand if you are sure, then run make again." >&2
      exit 1
    else
      skipped+=("$name|$removed")
    fi
  done
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
fluidsynth_was_there=no
installed fluidsynth && fluidsynth_was_there=yes

if [ ${#installable[@]} -gt 0 ]; then
  apt install "${apt_options[@]}" "${installable[@]}"
fi

# Debian's fluidsynth package also starts a synthesizer for every user at login.
# The benchmarks want its command-line player only: a service this run enabled
# is disabled again, so that the desktop keeps the sound stack it had.
if [ "$fluidsynth_was_there" = no ] && installed fluidsynth &&
  [ -e /etc/systemd/user/default.target.wants/fluidsynth.service ] && command -v systemctl >/dev/null; then
  "${as_root[@]}" systemctl --global disable fluidsynth.service &&
    echo "Disabled fluidsynth's login service, which its package enables for every user."
fi
for entry in "${skipped[@]}"; do
  echo "Not installed: ${entry%%|*}, because apt would remove ${entry#*|}to make room for it." \
    "The tests that need it will be skipped; they run on a machine where it installs alone."
done
