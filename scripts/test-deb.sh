#!/usr/bin/env bash
# Checks the Debian package that make deb built: lintian --pedantic reports
# no tag that is not overridden; it installs (apt-get as root, else unpacked
# with dpkg -x into a temporary root) and its viewer, started in Xvfb with a
# folder, walks it; every artefact carries the version of CMake's project();
# a new revision is named after debian/changelog and replaces the earlier
# package only once it exists; as root, piuparts installs and purges it and
# upgrades the earlier revision to it; removing it leaves nothing of it behind.
#   test-deb.sh DEB_DIR WINDOWS_BUILD_DIR
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
deb_dir=$(cd "$1" && pwd)
windows_build=$(cd "$2" && pwd)
version=$("$source_dir/scripts/project-version.sh")
# The package's version and revision are debian/changelog's (the file names
# leave out an epoch).
package_version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb="$deb_dir/palette-viewer_${package_version#*:}_$arch.deb"

work=$(mktemp -d)
# apt-get reads the package as the user _apt.
chmod 755 "$work"
pids=()
installed_here=no
failed_shot_name=palette-viewer-deb-failed-shot.png
# shellcheck source=../palette_viewer/tests/window_checks.sh
source "$source_dir/palette_viewer/tests/window_checks.sh"
finish() {
  local status=$?
  end_processes_and_work
  if [ "$installed_here" = yes ]; then
    apt-get purge -y -qq palette-viewer >/dev/null 2>&1 || true
  fi
  exit $status
}
trap finish EXIT

[ -f "$deb" ] || fail "no $deb: make deb names its package after project()'s version $version"

echo "== lintian"
lintian --display-info --pedantic --show-overrides "$deb_dir/palette-viewer_${package_version#*:}_$arch.changes" >"$work/lintian.log" 2>&1 ||
  fail "lintian failed: $(cat "$work/lintian.log")"
cat "$work/lintian.log"
# Pedantic and informational tags too: each one that stays is overridden,
# with its reason, in debian/palette-viewer.lintian-overrides.
! grep -E '^[EWIPX]: ' "$work/lintian.log" || fail "lintian reports the tags above"
echo "no tag but those overridden"

echo "== The package installs"
if [ "$(id -u)" -eq 0 ]; then
  ! dpkg-query -W -f='${Status}' palette-viewer 2>/dev/null | grep -q 'install ok installed' ||
    fail "palette-viewer is installed on this machine already; this test would replace and remove it"
  cp "$deb" "$work/"
  # The folders of the package that exist before: other packages' too.
  dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\.||; s|/$||' | grep -v '^$' >"$work/contents"
  while read -r path; do if [ -d "$path" ]; then echo "$path"; fi; done <"$work/contents" >"$work/folders-before"
  if ! dpkg-query -W -f='${Status}' qt6-wayland 2>/dev/null | grep -q 'install ok installed'; then
    apt-get -o DPkg::Lock::Timeout=300 update -qq
  fi
  installed_here=yes
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq "$work/$(basename "$deb")" \
    >"$work/apt.log" 2>&1 || fail "apt-get install: $(cat "$work/apt.log")"
  dpkg -L palette-viewer | grep -vx "/." >"$work/listed"
  root=""
  echo "apt-get installed $(basename "$deb"), dpkg lists $(wc -l <"$work/listed") paths"
else
  root="$work/root"
  dpkg -x "$deb" "$root"
  echo "not root: unpacked into $root"
fi
[ "$(readlink "$root/usr/bin/palette-viewer")" = ../lib/palette-viewer/palette-viewer ] ||
  fail "/usr/bin/palette-viewer is not the link to the viewer: $(ls -l "$root/usr/bin/palette-viewer")"
[ -z "$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')" ] || fail "the package holds files not owned by root"
grep -qx "Exec=/usr/bin/palette-viewer %F" "$root/usr/share/applications/io.github.paletteviewer.PaletteViewer.desktop" ||
  fail "the desktop entry does not start /usr/bin/palette-viewer"
# Without the Wayland plugin the viewer still runs: on X, through Xwayland.
dpkg-deb -f "$deb" Recommends | grep -qw qt6-wayland || fail "Recommends lacks qt6-wayland: $(dpkg-deb -f "$deb" Recommends)"
! dpkg-deb -f "$deb" Depends | grep -qw qt6-wayland || fail "Depends holds qt6-wayland: $(dpkg-deb -f "$deb" Depends)"
for program in palette-extract palette-viewer; do
  readelf -d "$root/usr/bin/$program" | grep -q 'BIND_NOW' || fail "$program is not linked with BIND_NOW"
  [ -z "$(readelf -S "$root/usr/bin/$program" | grep '\.debug_info')" ] || fail "$program is not stripped"
done
[ -f "$deb_dir/palette-viewer-dbgsym_${package_version#*:}_$arch.deb" ] || fail "no -dbgsym package beside it"
# The package's manual page tells the package's genew, which an upgrade
# replaces and a purge removes.
man_page="$root/usr/share/man/man1/palette-viewer.1.gz"
MANWIDTH=80 man -l "$man_page" 2>/dev/null | tr -s ' \n' '  ' >"$work/palette-viewer.txt"
grep -qF 'The folder and its samples are the package'"'"'s: an upgrade replaces them and a purge removes them.' "$work/palette-viewer.txt" &&
  ! grep -q 'PREFIX' "$work/palette-viewer.txt" || fail "palette-viewer.1 does not tell the package's genew: $(cat "$work/palette-viewer.txt")"
echo "the link, root's samples, the desktop entry, Recommends, BIND_NOW, stripped with a -dbgsym package, the manual's genew"

echo "== One version everywhere: $version"
metainfo="$root/usr/share/metainfo/io.github.paletteviewer.PaletteViewer.metainfo.xml"
appstreamcli validate --pedantic --no-net "$metainfo" || fail "appstreamcli validate --pedantic"
versions="package $(dpkg-deb -f "$deb" Version)
palette-extract --version: $("$root/usr/bin/palette-extract" --version)
palette-viewer --version: $(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/palette-viewer" --version)
AppStream release: $(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo")
zip: $(cd "$windows_build" && ls palette-viewer-*-win32.zip)"
# The VERSIONINFO resource: the fixed part's numbers and the texts.
for exe in palette-viewer.exe palette-extract.exe; do
  versions+="
$exe $(python3 - "$windows_build/$exe" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
# VS_FIXEDFILEINFO: its signature, the structure's version, then the file
# version's high and low words and the product version's.
at = data.find(struct.pack("<I", 0xFEEF04BD))
_, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", data, at)
def text(ms, ls):
    return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
def value(key):
    key = (key + "\0").encode("utf-16-le")
    start = data.find(key) + len(key)
    start += (4 - start % 4) % 4  # the value starts on a 32-bit boundary
    end = data.find("\0".encode("utf-16-le"), start)
    while (end - start) % 2:
        end = data.find("\0".encode("utf-16-le"), end + 1)
    return data[start:end].decode("utf-16-le")
print("fixed", text(file_ms, file_ls), text(product_ms, product_ls),
      "FileVersion", value("FileVersion"), "ProductVersion", value("ProductVersion"),
      "OriginalFilename", value("OriginalFilename"))
EOF
)"
done
echo "$versions"
expected="package $package_version
palette-extract --version: palette-extract $version
palette-viewer --version: palette-viewer $version
AppStream release: $version
zip: palette-viewer-$version-win32.zip
palette-viewer.exe fixed $version.0 $version.0 FileVersion $version ProductVersion $version OriginalFilename palette-viewer.exe
palette-extract.exe fixed $version.0 $version.0 FileVersion $version ProductVersion $version OriginalFilename palette-extract.exe"
[ "$versions" = "$expected" ] || fail "the versions differ: $(diff <(echo "$expected") <(echo "$versions"))"
echo "all agree"

echo "== A new revision is named after debian/changelog; the earlier package stays until it exists"
# A copy of the tree whose changelog has one more entry; its make-deb.sh
# writes into a folder holding this build's package.
revised="$work/revised"
mkdir "$revised"
(cd "$source_dir" && git ls-files -z | xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
  tar --null -T - -cf -) | tar -xf - -C "$revised"
out="$work/revised-out"
mkdir "$out"
cp "$deb_dir"/palette-viewer*_"${package_version#*:}"_* "$out/"
earlier=$(cd "$out" && ls | sort)
next_version="${package_version%-*}-$((${package_version##*-} + 1))"
with_entry() {  # version: the changelog with an entry for it on top
  { printf 'palette-viewer (%s) unstable; urgency=medium\n\n  * A new revision.\n\n' "$1"
    printf ' -- The Palette Viewer developers <palette-viewer@example.org>  %s\n\n' "$(date -R)"
    cat "$source_dir/debian/changelog"; } >"$revised/debian/changelog"
}
# An upstream part other than project()'s is refused, before anything else.
with_entry 9.9.9-1
! "$revised/scripts/make-deb.sh" "$out" >"$work/revised.log" 2>&1 || fail "make-deb.sh built 9.9.9-1 from $version"
grep -q "debian/changelog is at 9.9.9-1 but CMakeLists.txt at $version" "$work/revised.log" ||
  fail "make-deb.sh says: $(cat "$work/revised.log")"
[ "$(cd "$out" && ls | sort)" = "$earlier" ] || fail "a refused build changed $out: $(ls "$out")"
# A build of the new revision that fails leaves the earlier package as well.
with_entry "$next_version"
cp "$revised/debian/rules" "$work/rules"
printf '#!/usr/bin/make -f\n%%:\n\t@echo a failing build >&2; false\n' >"$revised/debian/rules"
! "$revised/scripts/make-deb.sh" "$out" >"$work/revised.log" 2>&1 || fail "make-deb.sh succeeded with a failing debian/rules"
[ "$(cd "$out" && ls | sort)" = "$earlier" ] || fail "a failed build changed $out: $(ls "$out")"
cp "$work/rules" "$revised/debian/rules"
"$revised/scripts/make-deb.sh" "$out" "$(nproc)" >"$work/revised.log" 2>&1 || fail "make-deb.sh for $next_version: $(cat "$work/revised.log")"
revised_files=$(cd "$out" && ls | sort)
expected_files=$(for name in "palette-viewer_${next_version}_$arch".{build,buildinfo,changes,deb} "palette-viewer-dbgsym_${next_version}_$arch.deb"; do
  echo "$name"; done | sort)
[ "$revised_files" = "$expected_files" ] || fail "after $next_version, $out holds: $revised_files"
[ "$(dpkg-deb -f "$out/palette-viewer_${next_version}_$arch.deb" Version)" = "$next_version" ] || fail "the package is not at $next_version"
echo "$next_version built beside $package_version, which then went; 9.9.9-1 refused and a failed build, both leaving it"

if [ "$(id -u)" -eq 0 ]; then
  echo "== piuparts: the new revision installs and purges, and upgrades $package_version"
  # The earlier revision from a repository of its own, as apt would have it.
  repository="$work/earlier"
  mkdir "$repository"
  cp "$deb" "$repository/"
  (cd "$repository" && dpkg-scanpackages . >Packages 2>/dev/null)
  mirror=$("$source_dir/scripts/debian-sources.sh" bookworm | awk '$2 == "bookworm" { print $1; exit }')
  [ -n "$mirror" ] || fail "this machine's apt has no source for Debian 12"
  piuparts -d bookworm -m "$mirror" --bindmount="$repository" --extra-repo="deb [trusted=yes] file://$repository ./" \
    "$out/palette-viewer_${next_version}_$arch.deb" >"$work/piuparts.log" 2>&1 ||
    fail "piuparts: $(grep -E 'ERROR|FAIL' "$work/piuparts.log" | head -n 20; tail -n 40 "$work/piuparts.log")"
  grep -q 'PASS: Installation and purging test' "$work/piuparts.log" &&
    grep -q 'PASS: Installation, upgrade and purging tests' "$work/piuparts.log" ||
    fail "piuparts left out a test: $(grep -E 'INFO: (PASS|apt-cache)' "$work/piuparts.log")"
  grep -E 'INFO: PASS' "$work/piuparts.log" | sed 's/^[0-9ms.]* INFO: //'
fi

echo "== The installed viewer, given a folder, walks it in Xvfb"
# The user's own pictures, in a folder of their own: the samples, copied.
pictures="$work/my pictures"
cp -r "$root/usr/lib/palette-viewer/genew" "$pictures"
last=$("$root/usr/bin/palette-extract" --list "$pictures" | tail -n1 | sed 's/: bitmap.*//; s/.*[\\/]//')
start_display
mkdir -p "$work/home"
(cd / && HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" exec "$root/usr/bin/palette-viewer" "$pictures") \
  >"$work/viewer.log" 2>&1 &
viewer_pid=$!
pids+=($viewer_pid)
window=$(timeout 20 xdotool search --sync --name '^Form1$' | head -n1) || fail "no window titled Form1: $(cat "$work/viewer.log")"
xdotool mousemove --window "$window" 30 24 click 1
wait_for_caption "$window" "$last"
kill "$viewer_pid"
wait "$viewer_pid" 2>/dev/null || true
echo "caption $last, the last of $pictures"

if [ "$(id -u)" -eq 0 ]; then
  echo "== Removed, it leaves nothing"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 purge -y -qq palette-viewer >"$work/apt.log" 2>&1 ||
    fail "apt-get purge: $(cat "$work/apt.log")"
  installed_here=no
  left=$(while read -r path; do
    if [ -e "$path" ] || [ -L "$path" ]; then grep -qxF -- "$path" "$work/folders-before" || echo "$path"; fi
  done <"$work/listed")
  [ -z "$left" ] || fail "left after the purge: $left"
  echo "every path that dpkg -L listed is gone, but the folders that were there before"
fi
