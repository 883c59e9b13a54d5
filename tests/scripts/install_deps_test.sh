#!/usr/bin/env bash
# install_deps_test.sh SCRIPT
# Runs the install script against a stand-in apt, dpkg, id and sudo that only
# record what they were asked, case by case; then asks the real apt-cache
# whether the run set could bring in a sound server or an X server.
set -euo pipefail
script=$(realpath "$1")
work=$(mktemp -d /tmp/kestrova-deps.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0

# stand_ins INSTALLED UID HAS_SUDO REMOVES [ALTERNATIVES]: a PATH of its own in
# $work/bin. INSTALLED lists the packages dpkg knows; REMOVES maps
# "package=victim" for apt's simulation, or "package=victim:cure" where asking
# for cure beside package removes nothing; ALTERNATIVES maps "package=a|b" for
# apt-cache's list of a package's dependencies.
stand_ins() {
    rm -rf "$work/bin" && mkdir -p "$work/bin" && : >"$work/calls"
    for tool in bash awk grep tr cat env; do
        ln -s "$(command -v "$tool")" "$work/bin/$tool"
    done
    cat >"$work/bin/dpkg-query" <<STUB
#!$(command -v bash)
for p in $1; do [ "\$p" = "\${@: -1}" ] && { echo -n 'install ok installed'; exit 0; }; done
exit 1
STUB
    printf '#!%s\necho %s\n' "$(command -v bash)" "$2" >"$work/bin/id"
    cat >"$work/bin/apt-get" <<STUB
#!$(command -v bash)
echo "apt-get DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-} \$*" >>"$work/calls"
if [ "\$1" = -s ]; then
    for pair in $4; do
        rule=\${pair#*=} cured=no
        case \$rule in *:*) for arg in "\$@"; do [ "\$arg" = "\${rule#*:}" ] && cured=yes; done ;; esac
        [ \$cured = yes ] && continue
        for arg in "\$@"; do [ "\$arg" = "\${pair%=*}" ] && echo "Remv \${rule%:*} [1.0]"; done
    done
fi
exit 0
STUB
    printf '%s\n' ${5:-} >"$work/alternatives"
    cat >"$work/bin/apt-cache" <<STUB
#!$(command -v bash)
while read -r pair; do
    [ "\${pair%=*}" = "\${@: -1}" ] || continue
    echo "\${pair%=*}"
    alternatives=\${pair#*=}
    while [ "\${alternatives#*|}" != "\$alternatives" ]; do
        echo " |Depends: \${alternatives%%|*}"
        alternatives=\${alternatives#*|}
    done
    echo "  Depends: \$alternatives"
done <"$work/alternatives"
STUB
    if [ "$3" = yes ]; then
        printf '#!%s\necho sudo "$@" >>"%s"\nexec "$@"\n' "$(command -v bash)" "$work/calls" >"$work/bin/sudo"
    fi
    chmod +x "$work/bin"/*
}

# check NAME EXPECTED_STATUS ARGS -- then greps, each "+PATTERN" (must appear in
# the calls or the output) or "-PATTERN" (must not).
check() {
    local name=$1 expected=$2 status=0 output
    shift 2
    local args=()
    while [ "$1" != -- ]; do args+=("$1"); shift; done
    shift
    output=$(PATH=$work/bin "$script" "${args[@]}" 2>&1) || status=$?
    local seen
    seen=$(cat "$work/calls"; echo "$output")
    local problem=
    [ "$status" = "$expected" ] || problem="status $status, expected $expected"
    for want in "$@"; do
        case $want in
        +*) grep -qE -- "${want:1}" <<<"$seen" || problem+=" missing /${want:1}/" ;;
        -*) ! grep -qE -- "${want:1}" <<<"$seen" || problem+=" unwanted /${want:1}/" ;;
        esac
    done
    if [ -n "$problem" ]; then
        echo "FAIL $name:$problem"
        sed 's/^/    /' <<<"$seen"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

all_run=$(PATH=/usr/bin:/bin "$script" run --list | tr '\n' ' ')
all_test=$(PATH=/usr/bin:/bin "$script" test --list | tr '\n' ' ')

stand_ins "$all_run" 1000 no ""
check "everything there: silent, no apt" 0 run -- "-apt-get" "-."

stand_ins "$all_run" 1000 no ""
check "the run set never holds a server or a test tool" 0 run --list -- \
    "+fluid-soundfont-gm" "+fonts-noto-cjk" "-pulseaudio|pipewire|xvfb|xserver|gtest"

stand_ins "cmake" 1000 no ""
check "no root, no sudo: the root command, and nothing done" 1 run -- \
    "+apt-get install .*--no-remove.* qt6-base-dev" "-^apt-get DEBIAN"

stand_ins "cmake" 1000 yes ""
check "sudo: says what and why, then installs without removing" 0 run -- \
    "+qt6-base-dev +the window" "+^sudo env DEBIAN_FRONTEND=noninteractive apt-get install" \
    "+^apt-get DEBIAN_FRONTEND=noninteractive install .*--no-remove.* g\+\+" "-install .*pulseaudio"

stand_ins "$all_run" 0 no "pulseaudio=pipewire-pulse"
check "a test tool that would remove something is left out" 0 test -- \
    "+^apt-get DEBIAN_FRONTEND=noninteractive install .*--no-remove.* xvfb" \
    "-^apt-get DEBIAN_FRONTEND=noninteractive install .* pulseaudio( |$)" \
    "+Not installed: pulseaudio, because apt would remove pipewire-pulse"

stand_ins "" 0 no "qt6-base-dev=libqt5-old"
check "a run package that would remove something stops everything" 1 run -- \
    "-^apt-get DEBIAN_FRONTEND=noninteractive install" "+qt6-base-dev cannot be installed"

# libfluidsynth-dev's JACK headers: "libjack-dev | libjack-jackd2-dev". apt's
# first choice removes JACK 2's library where audio programs brought it.
jack="libfluidsynth-dev=libjack-dev|libjack-jackd2-dev"
jack_removals="libfluidsynth-dev=libjack-jackd2-0:libjack-jackd2-dev libjack-dev=libjack-jackd2-0"
for case in \
    "JACK 2's library there: its headers|libjack-jackd2-0|+install -y.*--no-remove.* libjack-jackd2-dev|-install -y.* libjack-dev( |$)" \
    "JACK 1's library there: apt's own choice|libjack0|-install -y.*libjack-jackd2-dev|-install -y.* libjack-dev( |$)" \
    "neither: JACK 2's headers|-|+install -y.*--no-remove.* libjack-jackd2-dev|-install -y.* libjack-dev( |$)"; do
    IFS='|' read -r name there want unwanted <<<"$case"
    case $there in
    libjack-jackd2-0) removals=$jack_removals ;;
    libjack0) removals="libjack-jackd2-dev=libjack0" ;;
    *) removals= ;;
    esac
    stand_ins "cmake ${there/-/}" 0 no "$removals" "$jack"
    check "$name" 0 run -- "$want" "$unwanted" "-cannot be installed"
done

# The packages the run set would bring in, as Debian's archive has them.
if command -v apt-cache >/dev/null && apt-cache show qt6-base-dev >/dev/null 2>&1; then
    closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
        --no-breaks --no-replaces --no-enhances $all_run 2>/dev/null | grep -v '^ ' | sort -u)
    servers=$(grep -E '^(pulseaudio|pipewire|wireplumber|jackd|xserver-|xvfb|xwayland)' <<<"$closure" || true)
    if [ -n "$servers" ]; then
        echo "FAIL the run set brings in servers: $servers"
        failures=$((failures + 1))
    else
        echo "ok   the run set brings in no sound server or X server ($(wc -l <<<"$closure") packages)"
    fi
else
    echo "note: apt-cache has no package lists here; the run set's closure is not checked"
fi
[ -n "$all_test" ]
exit $((failures > 0))
