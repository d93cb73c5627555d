#!/usr/bin/env bash
# Tries the README's two commands the way a newcomer meets them: a fresh,
# minimal Debian 12 (debootstrap's minbase, what a container starts from) in
# a folder, a clone of this checkout inside it, then ./play.sh and ./test.sh
# run there as root, each timed, pinned to two cores like CI's machine.
# Needs root, debootstrap and the network to Debian's mirror (and npm's
# registry). Writes its logs and figures into OUT (default /tmp/fresh-debian):
#   tools/fresh_debian.sh [OUT]
# The figures of docs/performance.md (installing on a fresh Debian 12) come
# from it. The host's /dev and /sys are bound into
# the new system as slaves (--make-rslave), so that unmounting them there
# never unmounts the host's own (on a desktop whose mounts are shared, as
# systemd makes them, umount -R of a plain --rbind takes the host's /dev/shm
# and cgroup mounts with it); they are unmounted on any exit. OUT must be a
# folder of its own: not /, not a system folder, not a mount point's parent
# of anything but what this script mounts.
# tools/test_fresh_debian.sh runs the mount and unmount steps in a private
# mount namespace.
set -euo pipefail

# Refuses a root that unmounting or bind mounts could harm: it must be an
# absolute path below a folder, not / or a system folder, and hold no mount
# other than the ones made here.
check_root() {
  local root=$1
  case $root in
    /*) ;;
    *) echo "fresh_debian.sh: $root is not an absolute path" >&2; return 2 ;;
  esac
  case ${root%/} in
    "" | /bin | /boot | /dev | /etc | /home | /lib | /lib64 | /opt | /proc | /root | /run | /sbin | /srv | /sys | /tmp | \
      /usr | /var | /usr/* | /etc/* | /proc/* | /sys/* | /dev/* | /run/*)
      echo "fresh_debian.sh: refusing $root: a system folder" >&2; return 2 ;;
  esac
  case $root in
    *..* | *[[:space:]]*) echo "fresh_debian.sh: refusing $root: .. or white space in the path" >&2; return 2 ;;
  esac
}

# The mounts below root, deepest first.
mounts_under() {
  findmnt -rn -o TARGET | awk -v r="${1%/}/" 'index($0, r) == 1' | sort -r
}

# The host's /proc, /sys and /dev in the new system; /sys and /dev as slaves,
# so that nothing done under root propagates back to the host.
mount_host() {
  local root=$1
  check_root "$root" || return
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --make-rslave "$root/sys"
  mount --rbind /dev "$root/dev"
  mount --make-rslave "$root/dev"
}

# Unmounts everything under root (and only that), deepest first; a busy one
# is detached. Says what is left, if anything, and fails then.
unmount_host() {
  local root=$1 target left
  check_root "$root" || return
  while IFS= read -r target; do
    [ -n "$target" ] || continue
    umount "$target" 2>/dev/null || umount -l "$target" 2>/dev/null || true
  done < <(mounts_under "$root")
  left=$(mounts_under "$root")
  if [ -n "$left" ]; then
    echo "fresh_debian.sh: still mounted under $root:" $left >&2
    return 1
  fi
}

# Sourced (by its test): the functions only.
[ "${BASH_SOURCE[0]}" = "$0" ] || return 0

src=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/tmp/fresh-debian}
case $out in /*) ;; *) out=$PWD/$out ;; esac
root=${out%/}/root
mirror=${MIRROR:-http://deb.debian.org/debian}
cores=${CORES:-0,1}
[ "$(id -u)" -eq 0 ] || { echo "fresh_debian.sh: run as root (debootstrap, chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "fresh_debian.sh: apt-get install debootstrap" >&2; exit 2; }
check_root "$out" || exit 2
[ -e "$root" ] && { echo "fresh_debian.sh: $root exists; remove it first" >&2; exit 2; }
mkdir -p "$out"

cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  unmount_host "$root" || status=1
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

debootstrap --variant=minbase bookworm "$root" "$mirror" >"$out/debootstrap.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# Machines behind a proxy with its own certificate authority (as this
# workplace's are) pass it on to npm the way the host does.
mkdir -p "$root/etc/ssl/host" && cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/host/bundle.crt"
mount_host "$root"
git clone -q "$src" "$root/root/toothpaste"
echo "base system: $(chroot "$root" dpkg -l | grep -c '^ii') packages" | tee "$out/figures.txt"

run() {
  local name=$1 start status=0
  start=$(date +%s)
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    TERM=dumb NODE_EXTRA_CA_CERTS=/etc/ssl/host/bundle.crt taskset -c "$cores" \
    bash -c "cd /root/toothpaste && ./$name" >"$out/$name.out" 2>"$out/$name.err" || status=$?
  echo "$name: exit $status after $(( $(date +%s) - start )) s" | tee -a "$out/figures.txt"
  grep -hE "newly installed|Need to get|After this operation" "$out/$name.out" "$out/$name.err" | tee -a "$out/figures.txt" || true
}
run play.sh
run test.sh
echo "services and desktop packages afterwards:" \
  "$(chroot "$root" dpkg -l | awk '/^ii/{print $2}' | grep -cE '^(systemd|udev|cups|avahi-daemon)(:|$)' || true)" |
  tee -a "$out/figures.txt"
