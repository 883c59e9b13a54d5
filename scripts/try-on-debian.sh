#!/usr/bin/env bash
# try-on-debian.sh RELEASE COMMAND [MAKE-VARIABLE=VALUE...]
#   RELEASE  bookworm (Debian 12) or trixie (Debian 13)
#   COMMAND  run: `make build`, as `make run` does before it opens the window
#            (there is no display), then `kestrova --version`;
#            test: `make test`
#            package: `make package`, then `make package-check`'s check of that
#            package in another fresh copy of the same release
# Tries one of README's two commands as a new user would: in a fresh copy of a
# minimal Debian system made from Debian's archive, as root, on a fresh clone
# of this checkout's HEAD. It prints where it stopped, or the CTest summaries,
# and the time of each step; the whole output stays in a log beside the
# pristine system (see scripts/minimal-debian.sh). Needs root; installs
# mmdebstrap when it is missing.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
checkout=$(realpath "$here/..")
release=${1:-}
command=${2:-}
case "$release:$command" in
bookworm:run | bookworm:test | bookworm:package | trixie:run | trixie:test | trixie:package) ;;
*)
    echo "usage: try-on-debian.sh bookworm|trixie run|test|package [MAKE-VARIABLE=VALUE...]" >&2
    exit 2
    ;;
esac
shift 2
for variable in "$@"; do
    [[ $variable =~ ^[A-Z_]+=[A-Za-z0-9_.,\ -]*$ ]] || {
        echo "not a make variable: $variable" >&2
        exit 2
    }
done
"$here/install-deps.sh" debian
# shellcheck source=scripts/minimal-debian.sh
source "$here/minimal-debian.sh"

mkdir -p "$debian_cache"
log=$debian_cache/$release-$command.log
: >"$log"
trap close_debian_copy EXIT
trap "exit 130" INT TERM
open_debian_copy "$release" > >(tee -a "$log") 2>&1
git clone --quiet --no-hardlinks "$checkout" "$debian_copy/root/kestrova"
echo "== Debian $(cat "$debian_copy/etc/debian_version"), a clone of $(git -C "$checkout" rev-parse --short HEAD)" | tee -a "$log"

# step NAME COMMAND...: runs COMMAND in the clone, its output in the log, and
# says how long it took; on a failure, what it printed last, and stops.
step() {
    local name=$1 started status=0
    shift
    started=$(date +%s)
    echo "== $name: $*" >>"$log"
    # Waited for in the background, so that an interruption reaches the trap at once.
    in_debian_copy bash -c 'cd /root/kestrova && "$@"' step "$@" >>"$log" 2>&1 </dev/null &
    wait $! || status=$?
    echo "$name: $(($(date +%s) - started)) s" | tee -a "$log"
    if [ "$status" -ne 0 ]; then
        echo "stopped at $name (status $status); its last lines, the whole in $log:"
        tail -n 40 "$log" | sed 's/^/  /'
        exit 1
    fi
}

installed() {
    echo "installed by the set-up: $(grep -c '^Setting up ' "$log") packages;" \
        "removed: $(grep -cE "^(Remv |Removing [^' ]+ \()" "$log")"
}
case $command in
run)
    step set-up make deps
    installed
    step build make build "$@"
    in_debian_copy /root/kestrova/build/kestrova --version
    ;;
test)
    step set-up make deps-test
    installed
    step "build and tests" make test "$@"
    # CTest's own summary of each tree, last.
    grep -E '^Total Test time|^The following tests (FAILED|did not run)|^\s+[0-9]+ - .*\((Failed|Skipped|Timeout|Not Run)|^[0-9]+% tests passed' "$log"
    ;;
package)
    step set-up make deps
    installed
    step package make package "$@"
    deb=$(cd "$debian_copy/root/kestrova/build" && echo kestrova_*.deb)
    mkdir -p "$debian_cache/packages"
    cp "$debian_copy/root/kestrova/build/$deb" "$debian_cache/packages/$release-$deb"
    echo "Depends: $(dpkg-deb -f "$debian_cache/packages/$release-$deb" Depends)"
    close_debian_copy
    "$here/check-package.sh" --release "$release" "$debian_cache/packages/$release-$deb" 2>&1 |
        tee -a "$log"
    ;;
esac
