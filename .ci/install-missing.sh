#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are not
# installed yet (sudo only when not root). Nothing to do: no apt call at all.
# Recommended packages are left out (they brought in desktop services such as
# avahi, cups and samba): the lists name everything the build and the tests
# use, including what Debian only recommends.
set -euo pipefail

missing=()
for pkg in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
echo "Installing: ${missing[*]}" >&2
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
