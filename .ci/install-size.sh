#!/usr/bin/env bash
# Prints what installing the package lists costs on a fresh Debian 12, from
# apt's own summary: packages, download and disk space. The fresh machine is
# simulated on this one: a dpkg status holding only the installed packages of
# priority "required", apt and what they depend on (a minimal base system,
# as a container starts from), and an empty archive cache, so nothing already
# downloaded or installed here counts. Nothing is installed or downloaded.
#   .ci/install-size.sh [LIST...]     (default: .ci/packages .ci/packages-web)
set -euo pipefail
cd "$(dirname "$0")/.."
lists=("$@")
[ ${#lists[@]} -gt 0 ] || lists=(.ci/packages .ci/packages-web)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/archives/partial"
python3 - "$work/status" <<'PY'
import re, sys
packages = {}
for stanza in open("/var/lib/dpkg/status").read().strip().split("\n\n"):
    fields = dict(re.findall(r"^([A-Za-z-]+): ?(.*)$", stanza, re.M))
    if "install ok installed" in fields.get("Status", ""):
        packages[fields["Package"]] = (fields, stanza)
provides = {}
for name, (fields, _) in packages.items():
    for p in fields.get("Provides", "").split(","):
        if p.strip():
            provides.setdefault(p.strip().split(" ")[0], name)
todo = [n for n, (f, _) in packages.items() if f.get("Priority") == "required"] + ["apt"]
base = set()
while todo:
    name = todo.pop()
    if name in base or name not in packages:
        continue
    base.add(name)
    fields = packages[name][0]
    for dep in (fields.get("Depends", "") + "," + fields.get("Pre-Depends", "")).split(","):
        choices = [a.strip().split(" ")[0].split(":")[0] for a in dep.split("|") if a.strip()]
        found = next((c for c in choices if c in packages), None) or next((provides[c] for c in choices if c in provides), None)
        if found:
            todo.append(found)
open(sys.argv[1], "w").write("\n\n".join(packages[n][1] for n in sorted(base)) + "\n\n")
PY
# shellcheck disable=SC2046
apt-get install --assume-no --no-install-recommends -o Debug::NoLocking=1 -o "Dir::State::status=$work/status" \
  -o "Dir::Cache::archives=$work/archives" $(grep -hv '^#' "${lists[@]}") 2>&1 |
  grep -E "newly installed|^Need to get|^After this operation" || true
echo "systemd or cups packages among them: $(apt-get install -s --no-install-recommends -o Debug::NoLocking=1 \
  -o "Dir::State::status=$work/status" $(grep -hv '^#' "${lists[@]}") 2>/dev/null |
  sed -n 's/^Inst \([^ ]*\).*/\1/p' | grep -E '^(systemd|udev|cups|libpam-systemd|avahi-daemon)' | tr '\n' ' ' || true)"
