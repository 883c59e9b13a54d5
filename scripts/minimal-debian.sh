# Sourced by scripts/try-on-debian.sh and scripts/check-package.sh: a minimal
# Debian system made from Debian's archive, as a new user's machine starts, in
# a copy that is thrown away after each use. Needs root (chroot and mount).
#
# open_debian_copy RELEASE    a fresh copy in $debian_copy, /proc and /dev mounted
# in_debian_copy COMMAND...   runs COMMAND as root in the copy, with a clean environment
# close_debian_copy           unmounts and removes the copy; safe to call twice
#
# The pristine system, made with `mmdebstrap --variant=apt` and only git and
# make beside it (and, on Debian 12, the JACK 2 library that a desktop with
# audio programs has), is kept as a tarball in $KESTROVA_DEBIAN_CACHE (by
# default ~/.cache/kestrova/debian) and made anew once it is a week old.

debian_cache=${KESTROVA_DEBIAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrova/debian}
debian_copy=

debian_extras() {
    case $1 in
    bookworm) echo git,make,libjack-jackd2-0 ;;
    *) echo git,make ;;
    esac
}

# Prints the path of RELEASE's pristine tarball, making it when missing or old.
pristine_debian() {
    local release=$1 tarball
    tarball=$debian_cache/$release.tar
    if [ -z "$(find "$tarball" -mtime -7 2>/dev/null)" ]; then
        command -v mmdebstrap >/dev/null || {
            echo "mmdebstrap is missing: scripts/install-deps.sh debian installs it" >&2
            return 1
        }
        mkdir -p "$debian_cache"
        echo "== Making a minimal Debian $release ($(debian_extras "$release")) in $tarball" >&2
        # No mirror named: mmdebstrap takes Debian's own, with the release's
        # updates and security suites, as a fresh installation has them.
        mmdebstrap --quiet --variant=apt --include="$(debian_extras "$release")" \
            "$release" "$tarball.new.tar" >&2 || {
            rm -f "$tarball.new.tar"
            return 1
        }
        mv "$tarball.new.tar" "$tarball"
    fi
    echo "$tarball"
}

open_debian_copy() {
    local release=$1 tarball
    [ "$(id -u)" -eq 0 ] || {
        echo "a Debian system in a folder needs root (chroot and mount)" >&2
        return 1
    }
    tarball=$(pristine_debian "$release") || return 1
    debian_copy=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-$release.XXXXXX")
    tar -C "$debian_copy" -xf "$tarball"
    cp /etc/resolv.conf "$debian_copy/etc/resolv.conf" 2>/dev/null || true
    mount -t proc proc "$debian_copy/proc"
    mount --rbind /dev "$debian_copy/dev"
    mount --make-rslave "$debian_copy/dev"
}

in_debian_copy() {
    chroot "$debian_copy" /usr/bin/env -i HOME=/root USER=root LOGNAME=root TERM=dumb \
        LANG=C.UTF-8 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

close_debian_copy() {
    [ -n "$debian_copy" ] && [ -d "$debian_copy" ] || return 0
    # Whatever the command left running there holds the mounts.
    local pid
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$debian_copy" ] && kill -9 "$pid" 2>/dev/null
    done
    umount -R "$debian_copy/dev" 2>/dev/null || umount -R -l "$debian_copy/dev" 2>/dev/null || true
    umount "$debian_copy/proc" 2>/dev/null || umount -l "$debian_copy/proc" 2>/dev/null || true
    # Anything a test mounted inside, and left, goes the same way.
    local mounted
    for mounted in $(awk -v root="$debian_copy/" 'index($2, root) == 1 { print $2 }' /proc/self/mounts | sort -r); do
        umount -l "$mounted" 2>/dev/null || true
    done
    if awk -v root="$debian_copy/" 'index($2, root) == 1 { found = 1 } END { exit !found }' /proc/self/mounts; then
        echo "still mounted in $debian_copy; left in place" >&2
    else
        rm -rf --one-file-system "$debian_copy"
    fi
    debian_copy=
}
