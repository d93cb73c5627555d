#!/usr/bin/env bash
# tools/fresh_debian.sh's mounts, in a private mount namespace whose mounts
# are shared among themselves, as systemd makes a desktop's: binding the
# host's /dev and /sys into the new system and unmounting them again leaves
# every mount of the namespace as it was and nothing under the new system;
# the script unmounts on an exit at any point after mounting; and roots that
# could harm the host are refused. Exits 77 (skipped) where no mount
# namespace can be made (not root, no unshare).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --inside ]; then
  [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && command -v findmnt >/dev/null || exit 77
  unshare -m --propagation private true 2>/dev/null || exit 77
  # private first: nothing done in the namespace reaches the real host.
  exec unshare -m --propagation private bash "$0" --inside
fi

mount --make-rshared /
# shellcheck source=tools/fresh_debian.sh
source "$here/fresh_debian.sh"
failures=0
fail() { echo "test_fresh_debian.sh: $*" >&2; failures=$((failures + 1)); }
scratch=$(mktemp -d /tmp/fresh-debian-test.XXXXXX)
trap 'umount -R -l "$scratch" 2>/dev/null || true; rm -rf "$scratch"' EXIT
host_mounts() { findmnt -rn -o TARGET | grep -vF "$scratch" | sort; }
before=$(host_mounts)

# The steps themselves.
root=$scratch/steps/root
mkdir -p "$root/proc" "$root/sys" "$root/dev"
mount_host "$root"
[ -n "$(mounts_under "$root")" ] || fail "mount_host mounted nothing under $root"
if findmnt -rn -o TARGET | grep -qx /dev/shm; then
  findmnt -rn -o TARGET | grep -qxF "$root/dev/shm" || fail "the host's /dev/shm is not bound into the new system"
fi
unmount_host "$root" || fail "unmount_host failed"
[ -z "$(mounts_under "$root")" ] || fail "left mounted under $root: $(mounts_under "$root" | tr '\n' ' ')"
after=$(host_mounts)
[ "$before" = "$after" ] || fail "the namespace's own mounts changed:
$(diff <(echo "$before") <(echo "$after"))"

# The whole script, stopped by a failure after it mounted: a debootstrap
# that only makes the folders, a git that fails.
bin=$scratch/bin
mkdir -p "$bin"
printf '#!/bin/sh\nmkdir -p "$3/etc" "$3/proc" "$3/sys" "$3/dev" "$3/root"\n' >"$bin/debootstrap"
printf '#!/bin/sh\necho "git: no network here" >&2\nexit 1\n' >"$bin/git"
chmod +x "$bin/debootstrap" "$bin/git"
status=0
PATH=$bin:$PATH bash "$here/fresh_debian.sh" "$scratch/run" >"$scratch/run.log" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "fresh_debian.sh passed with a git that fails"
[ -z "$(mounts_under "$scratch/run/root")" ] || fail "fresh_debian.sh left mounts after failing: $(mounts_under "$scratch/run/root" | tr '\n' ' ')"
[ "$before" = "$(host_mounts)" ] || fail "fresh_debian.sh changed the namespace's own mounts"

# Roots it refuses.
for bad in / /usr /usr/local /etc/x /proc/1 /dev relative/root "/tmp/a b" /tmp/x/../../etc; do
  if check_root "$bad" 2>/dev/null; then fail "check_root accepted $bad"; fi
done
check_root "$scratch/root" || fail "check_root refused $scratch/root"

[ "$failures" -eq 0 ] || exit 1
echo "test_fresh_debian.sh: mounts made and removed under $root, the rest untouched"
