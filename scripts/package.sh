#!/usr/bin/env bash
# Builds the Debian packages (libzrz20t0, libzrz20t-dev, xnv2wk1,
# python3-zrz20t) from a clean copy of the committed tree, runs lintian on
# them, and leaves the .deb files in OUT (dist/ unless given). The build
# runs the package's tests; DEB_BUILD_OPTIONS=nocheck leaves them out.
#
#     scripts/package.sh [OUT]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$root/dist}" && cd "${1:-$root/dist}" && pwd)"

# The packaging tools and lintian; the build-depends come below, from
# debian/control itself.
need=(dpkg-dev lintian fakeroot)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/zrz20t-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# Only what is committed: a clean tree, as a distribution's builder has it.
version="$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)"
src="$work/zrz20t-$version"
git -C "$root" archive --format=tar --prefix="zrz20t-$version/" HEAD | tar -x -C "$work"

(cd "$src" && dpkg-checkbuilddeps 2>/dev/null) ||
  (cd "$src" && "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get build-dep -y -q --no-install-recommends ./)
# The system's own commands only, as on a distribution's builder: an
# interpreter or compiler of a user's own earlier on PATH is not Debian's.
(cd "$src" && env PATH=/usr/sbin:/usr/bin:/sbin:/bin dpkg-buildpackage -us -uc -b -j"$(nproc)")
lintian --fail-on error,warning --info "$work"/*.changes
cp "$work"/*.deb "$out"/
ls -l "$out"/*.deb
