#!/usr/bin/env bash
# A newcomer's machine on demand: builds a minimal Debian 12 root with
# mmdebstrap (apt, ca-certificates and git, nothing else), puts a clean clone
# of this project's committed HEAD in it and runs the test command there as
# root, with /proc, /dev, a private /dev/shm and a private /tmp mounted. The
# root's apt sources are this machine's. Everything runs in its own mount and
# PID namespaces, so the mounts and any process left over end with it.
#
#   scripts/fresh-debian.sh [--root DIR] [COMMAND...]
#
# COMMAND runs in the clone's folder (default ./test.sh). Without --root the
# root is made in a temporary folder and removed at the end; with --root it
# is made in DIR if DIR does not exist yet and kept, so that a second run can
# use it again (which is then no longer a fresh machine).
#
# A developer's tool, not part of CI; it needs root and the mmdebstrap
# package.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

root=""
keep=0
if [ "${1:-}" = "--root" ]; then
    [ $# -ge 2 ] || { echo "usage: $0 [--root DIR] [COMMAND...]" >&2; exit 2; }
    root=$(realpath -m "$2")
    keep=1
    shift 2
fi
[ $# -gt 0 ] || set -- ./test.sh

if [ "$(id -u)" -ne 0 ]; then
    echo "$0: run it as root (it builds a Debian root and mounts into it)" >&2
    exit 1
fi
source "$here/scripts/packages.sh"
ensure_packages mmdebstrap

if [ -z "$root" ]; then
    root=$(mktemp -d /var/tmp/particles-fresh-XXXXXX)
    trap 'rm -rf --one-file-system "$root"' EXIT
fi

start=$(date +%s)
if [ ! -e "$root/etc/debian_version" ]; then
    # This machine's apt sources, as they stand, for the new root.
    sources=()
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -s "$f" ] && sources+=("$f")
    done
    [ ${#sources[@]} -gt 0 ] || { echo "$0: this machine has no apt sources" >&2; exit 1; }
    echo "Making a Debian 12 root in $root"
    mmdebstrap --quiet --variant=apt --include=ca-certificates,git bookworm "$root" "${sources[@]}"
fi

rm -rf "$root/root/particles"
git clone --quiet --no-local "$here" "$root/root/particles"
echo "A clean clone of $(git -C "$here" rev-parse --short HEAD) is in $root/root/particles; running: $*"

status=0
unshare --mount --pid --fork --kill-child -- bash -s "$root" "$@" <<'INSIDE' || status=$?
set -eu
root=$1
shift
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
mount -t tmpfs -o mode=1777,nosuid,nodev tmp "$root/tmp"
cp /etc/resolv.conf "$root/etc/resolv.conf"
command=$(printf '%q ' "$@")
exec chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    TERM=dumb /bin/bash -c "cd /root/particles && $command"
INSIDE

elapsed=$(($(date +%s) - start))
printf '%s in the fresh root: status %d after %dm%02ds\n' "$*" "$status" $((elapsed / 60)) $((elapsed % 60))
[ "$keep" -eq 1 ] && echo "The root stays in $root"
exit "$status"
