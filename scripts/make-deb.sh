#!/usr/bin/env bash
# Builds the Debian package with dpkg-buildpackage in a copy of the tree, so
# that neither the tree nor any build folder of the user's is written, and
# puts palette-viewer_VERSION-REVISION_ARCH.deb, as debian/changelog names
# it, and its -dbgsym package in OUT_DIR. Packages of other versions there
# are removed only once the new ones are in place.
# JOBS, when given, is how many compilers run at once, unless
# DEB_BUILD_OPTIONS names its own parallel=.
#   make-deb.sh OUT_DIR [JOBS]
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)

# The version lives in CMake's project(); the changelog's upstream part
# must give it too. The changelog names the revision.
version=$("$source_dir/scripts/project-version.sh")
changelog_version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
upstream=${changelog_version#*:}
upstream=${upstream%-*}
if [ "$upstream" != "$version" ]; then
  echo "make-deb.sh: debian/changelog is at $changelog_version but CMakeLists.txt at $version;" \
    "add an entry for $version-1 to debian/changelog" >&2
  exit 1
fi
# As dpkg-deb names the files: the version without its epoch.
package_version=${changelog_version#*:}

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

if [ -n "${2:-}" ] && [[ " ${DEB_BUILD_OPTIONS:-} " != *" parallel="* ]]; then
  export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=$2"
fi
(cd "$tree" && dpkg-buildpackage -us -uc -b) >"$stage/build.log" 2>&1 || {
  tail -n 60 "$stage/build.log" >&2
  echo "make-deb.sh: dpkg-buildpackage failed; the lines above are the end of its log" >&2
  exit 1
}
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
built=(palette-viewer_"$package_version"_"$arch".deb palette-viewer-dbgsym_"$package_version"_"$arch".deb
  palette-viewer_"$package_version"_"$arch".changes palette-viewer_"$package_version"_"$arch".buildinfo)
cp "$stage/build.log" "$stage/palette-viewer_${package_version}_$arch.build"
built+=(palette-viewer_"$package_version"_"$arch".build)
for file in "${built[@]}"; do
  [ -f "$stage/$file" ] || { echo "make-deb.sh: dpkg-buildpackage made no $file" >&2; exit 1; }
done
# Each new file is copied beside its final name, then renamed over it; only
# then do the earlier revisions' go.
for file in "${built[@]}"; do
  cp "$stage/$file" "$out/.$file.new"
  mv -f "$out/.$file.new" "$out/$file"
done
for file in "$out"/palette-viewer_*.deb "$out"/palette-viewer-dbgsym_*.deb "$out"/palette-viewer_*.changes \
  "$out"/palette-viewer_*.buildinfo "$out"/palette-viewer_*.build; do
  [ -e "$file" ] || continue
  keep=no
  for new in "${built[@]}"; do [ "$(basename "$file")" != "$new" ] || keep=yes; done
  [ "$keep" = yes ] || rm -f "$file"
done
echo "$out/palette-viewer_${package_version}_$arch.deb"
