#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is
# missing. Runs apt-get through sudo unless already root.
#   install-deps.sh [PACKAGE...]           the Linux build and its tests
#   install-deps.sh --build [PACKAGE...]   the Linux build alone (make run, make install)
#   install-deps.sh --deb [PACKAGE...]     the Debian package's build: build-essential,
#                                          debhelper, dpkg-dev and debian/control's Build-Depends
#   install-deps.sh --windows [PACKAGE...]      the 32-bit Windows cross build
#   install-deps.sh --windows-run [PACKAGE...]  that, and Wine with Xvfb to test it
# Any other option is an error (exit status 2).
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
windows_build=(cmake make g++-mingw-w64-i686 libstb-dev googletest)
linux_build=(cmake g++ make qt6-base-dev qt6-wayland libstb-dev scdoc)
linux_tests=(
  pkg-config libgtest-dev fonts-dejavu-core
  xvfb xdotool xclip imagemagick x11-utils x11-xserver-utils python3-pil
)
# The names in debian/control's Build-Depends, without versions,
# architectures or profiles, the first of alternatives; debhelper-compat is
# debhelper's. apt-get build-dep reads the field itself: these are what is
# checked and what a user without sudo is told.
build_depends() {
  awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, "") } on && /^[^ \t]/ { on = 0 } on' \
    "$source_dir/debian/control" | tr ',' '\n' | sed 's/|.*//; s/[[(<].*//; s/:.*//; s/[[:space:]]//g' |
    sed '/^$/d; s/^debhelper-compat$/debhelper/'
}
need_i386=no
build_dep=no
case "${1:-}" in
  --build)
    packages=("${linux_build[@]}" "${@:2}")
    ;;
  --deb)
    mapfile -t control_packages < <(build_depends)
    packages=(build-essential debhelper dpkg-dev "${control_packages[@]}" "${@:2}")
    build_dep=yes
    ;;
  --windows)
    packages=("${windows_build[@]}" "${@:2}")
    ;;
  --windows-run)
    # Wine's 32-bit half comes from the i386 architecture.
    packages=("${windows_build[@]}" wine wine32:i386 fonts-wine xvfb xdotool imagemagick x11-utils "${@:2}")
    need_i386=yes
    ;;
  -*)
    echo "install-deps.sh: unknown option '$1' (the options are --build, --deb, --windows and --windows-run)" >&2
    exit 2
    ;;
  *)
    packages=("${linux_build[@]}" "${linux_tests[@]}" "$@")
    ;;
esac
extras=("$@")
[[ "${1:-}" != -* ]] || extras=("${@:2}")
for package in "${extras[@]}"; do
  # An option among the packages would reach apt as a package's name.
  if [[ "$package" == -* ]]; then
    echo "install-deps.sh: unknown option '$package' (an option comes first)" >&2
    exit 2
  fi
done

missing=()
declare -A seen=()
for package in "${packages[@]}"; do
  [ -z "${seen[$package]:-}" ] || continue
  seen[$package]=1
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
add_i386=no
if [ "$need_i386" = yes ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  add_i386=yes
fi
[ ${#missing[@]} -eq 0 ] && [ "$add_i386" = no ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
  # Without sudo, or not allowed to use it: nothing is tried, and the user
  # learns what to ask for rather than sudo's own complaint.
  if ! command -v sudo >/dev/null 2>&1 || ! sudo -v 2>/dev/null; then
    echo "install-deps.sh: nothing was installed: this user cannot run sudo." >&2
    echo "palette-viewer needs these Debian packages: ${missing[*]}" >&2
    ask="sudo apt-get install ${missing[*]}"
    [ "$add_i386" = no ] || ask="sudo dpkg --add-architecture i386 && sudo apt-get update && $ask"
    echo "Ask an administrator to run: $ask" >&2
    exit 1
  fi
fi
if [ "$add_i386" = yes ]; then
  echo "Adding the i386 architecture for 32-bit Wine"
  $sudo dpkg --add-architecture i386
fi
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
# Another install running on the machine holds the lock: wait for it.
lock_wait=(-o DPkg::Lock::Timeout=300)
$sudo apt-get "${lock_wait[@]}" update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
# The field's versions too, as dpkg-buildpackage will check them.
if [ "$build_dep" = yes ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get "${lock_wait[@]}" build-dep -y -qq --no-install-recommends "$source_dir/"
fi
