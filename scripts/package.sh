#!/usr/bin/env bash
# Builds the Debian packages liboculon1, liboculon-dev, oculon (the
# command-line tool), roadmind and python3-oculon with debhelper, and
# checks them with lintian, which must report no errors.  Everything goes
# to build-packages/ (covered by .gitignore): a copy of the source, the .deb
# files and the .changes file.  The tests are run by scripts/test.sh, not here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh" --package

out="$root/build-packages"
rm -rf "$out"
mkdir -p "$out/source"
# dpkg-buildpackage writes beside the source folder and cleans inside it, so
# it works on a copy of the tracked files as they stand.
git -C "$root" ls-files -z | tar -C "$root" --null -T - -cf - | tar -C "$out/source" -xf -

jobs=$(nproc 2>/dev/null || echo 2)
(( jobs > 2 )) && jobs=2
cd "$out/source"
DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -b -us -uc

cd "$out"
echo "Packages in $out:"
ls -1 ./*.deb
lintian --fail-on error --display-level ">=warning" ./*.changes
