#!/usr/bin/env bash
# Tries the README's two commands the way a newcomer meets them: a fresh,
# minimal Debian 12 (debootstrap's minbase, what a container starts from) in
# a folder, a clone of this checkout inside it, then ./play.sh and ./test.sh
# run there as root, each timed, pinned to two cores like CI's machine.
# Needs root, debootstrap and the network to Debian's mirror (and npm's
# registry). Writes its logs and figures into OUT (default /tmp/fresh-debian):
#   tools/fresh_debian.sh [OUT]
# Nothing here is run by the tests; the figures of docs/performance.md (installing on a fresh Debian 12) come from it.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/tmp/fresh-debian}
root=$out/root
mirror=${MIRROR:-http://deb.debian.org/debian}
cores=${CORES:-0,1}
[ "$(id -u)" -eq 0 ] || { echo "fresh_debian.sh: run as root (debootstrap, chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "fresh_debian.sh: apt-get install debootstrap" >&2; exit 2; }
[ -e "$root" ] && { echo "fresh_debian.sh: $root exists; remove it first" >&2; exit 2; }
mkdir -p "$out"

cleanup() {
  umount -R "$root/dev" "$root/sys" 2>/dev/null || true
  umount "$root/proc" 2>/dev/null || true
}
trap cleanup EXIT

debootstrap --variant=minbase bookworm "$root" "$mirror" >"$out/debootstrap.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# Machines behind a proxy with its own certificate authority (as this
# workplace's are) pass it on to npm the way the host does.
mkdir -p "$root/etc/ssl/host" && cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/host/bundle.crt"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --rbind /dev "$root/dev"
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
