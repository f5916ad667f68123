#!/usr/bin/env bash
# Builds the Debian package with dpkg-buildpackage in a copy of the tree, so
# that neither the tree nor any build folder of the user's is written, and
# puts palette-viewer_VERSION-1_ARCH.deb and its -dbgsym package in OUT_DIR.
#   make-deb.sh OUT_DIR
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)

# The version lives in CMake's project(); the changelog must give it too.
version=$("$source_dir/scripts/project-version.sh")
changelog_version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
if [ "${changelog_version%-*}" != "$version" ]; then
  echo "make-deb.sh: debian/changelog is at $changelog_version but CMakeLists.txt at $version;" \
    "add an entry for $version-1 to debian/changelog" >&2
  exit 1
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
tree="$stage/palette-viewer-$version"
mkdir "$tree"
# The files of the tree as they stand, edits included, without build folders.
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 -r sh -c 'for f; do [ -e "$f" ] || [ -L "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf -) | tar -xf - -C "$tree"
else
  (cd "$source_dir" && tar --exclude='./build' --exclude='./build-*' -cf - .) | tar -xf - -C "$tree"
fi

(cd "$tree" && dpkg-buildpackage -us -uc -b) >"$stage/build.log" 2>&1 || {
  tail -n 60 "$stage/build.log" >&2
  echo "make-deb.sh: dpkg-buildpackage failed; the lines above are the end of its log" >&2
  exit 1
}
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
rm -f "$out"/palette-viewer_*.deb "$out"/palette-viewer-dbgsym_*.deb "$out"/palette-viewer_*.changes \
  "$out"/palette-viewer_*.buildinfo
cp "$stage"/palette-viewer_"$version"-1_"$arch".deb "$stage"/palette-viewer-dbgsym_"$version"-1_"$arch".deb \
  "$stage"/palette-viewer_"$version"-1_"$arch".changes "$stage"/palette-viewer_"$version"-1_"$arch".buildinfo "$out/"
cp "$stage/build.log" "$out/palette-viewer_$version-1_$arch.build"
echo "$out/palette-viewer_$version-1_$arch.deb"
