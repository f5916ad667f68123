#!/usr/bin/env bash
# The README's commands on a fresh Debian 12, as a newcomer runs them, in two
# minbase chroots made from one debootstrapped base:
#  - with git and make alone, as root: `make deb` first thing, then the
#    package installed with apt-get, its programs started, and the package
#    removed with its automatically installed packages;
#  - with the build packages alone (what `make install` installs, each of
#    which the README must name), as a user who has no sudo: `make install`,
#    `gio mime image/bmp` listing the viewer at once, and `make uninstall`
#    taking it back.
# Both run side by side; the test fails when any step fails. The base system,
# debootstrapped from the Debian 12 sources this machine's apt uses, and the
# packages the chroots download are kept in CACHE_DIR for the next run; the
# chroots themselves are made in WORK_DIR and removed. Needs root.
#   test-fresh.sh WORK_DIR CACHE_DIR [COMMIT]
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: test-fresh.sh WORK_DIR CACHE_DIR [COMMIT]" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "test-fresh.sh: needs root, for debootstrap, chroot and mount" >&2; exit 1; }
mkdir -p "$1" "$2"
work=$(cd "$1" && pwd)
cache=$(cd "$2" && pwd)
commit=$(git -C "$source_dir" rev-parse "${3:-HEAD}")
suite=bookworm
# A base older than this is made again, so that the chroots stay close to a
# newly installed Debian 12.
base_days=7

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

chroots=()
finish() {
  local status=$?
  for chroot in "${chroots[@]}"; do
    for mount in "$chroot/var/cache/apt/archives" "$chroot/proc"; do
      if mountpoint -q "$mount"; then umount "$mount" || umount -l "$mount"; fi
    done
    # Never across a mount that is still there.
    rm -rf --one-file-system "$chroot"
  done
  exit $status
}
trap finish EXIT

sources=$("$source_dir/scripts/debian-sources.sh" $suite)
mirror=$(awk -v suite=$suite '$2 == suite { print $1; exit }' <<<"$sources")
[ -n "$mirror" ] || fail "this machine's apt has no source for Debian 12 ($suite)"
# apt's proxy, when it has one, for debootstrap and the chroots' apt alike.
proxy=$(apt-config dump Acquire::http::Proxy | sed -n 's/^Acquire::http::Proxy "\(.*\)";$/\1/p')
chroot_env=(env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin LANG=C.UTF-8 TERM=dumb)
[ -z "$proxy" ] || chroot_env+=(http_proxy="$proxy")

started=$SECONDS
echo "== The base: Debian 12 minbase from $mirror"
base="$cache/base"
if [ ! -f "$base/.complete" ] || [ -n "$(find "$base/.complete" -mtime +$base_days)" ]; then
  rm -rf --one-file-system "$base" "$base.new"
  http_proxy=$proxy debootstrap --variant=minbase $suite "$base.new" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    fail "debootstrap: $(tail -n 30 "$work/debootstrap.log")"
  # The machine's sources, without their options: the base has Debian's keyring.
  awk '{ printf "deb %s", $1; for (i = 2; i <= NF; i++) printf " %s", $i; print "" }' <<<"$sources" \
    >"$base.new/etc/apt/sources.list"
  [ -z "$proxy" ] || echo "Acquire::http::Proxy \"$proxy\";" >"$base.new/etc/apt/apt.conf.d/01proxy"
  # The test's own speed: a chroot that is thrown away needs no fsync.
  echo force-unsafe-io >"$base.new/etc/dpkg/dpkg.cfg.d/unsafe-io"
  touch "$base.new/.complete"
  mv "$base.new" "$base"
  echo "debootstrapped in $((SECONDS - started)) s"
else
  echo "kept from $(date -r "$base/.complete" -u '+%F %R UTC')"
fi

# A copy of the base, with /proc and a package cache of its own.
new_chroot() {  # name
  local chroot="$work/$1"
  rm -rf --one-file-system "$chroot"
  chroots+=("$chroot")
  cp -a "$base" "$chroot"
  cp /etc/resolv.conf "$chroot/etc/resolv.conf"
  mkdir -p "$cache/archives-$1/partial"
  mount --bind "$cache/archives-$1" "$chroot/var/cache/apt/archives"
  mount -t proc proc "$chroot/proc"
  git clone -q "$source_dir" "$chroot/palette-viewer"
  git -C "$chroot/palette-viewer" checkout -q --detach "$commit"
}
in_chroot() {  # name, command...
  local chroot="$work/$1"
  shift
  chroot "$chroot" "${chroot_env[@]}" HOME=/root "$@"
}
apt_in_chroot() {  # name, packages...
  local name=$1
  shift
  in_chroot "$name" apt-get update -qq &&
    in_chroot "$name" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
}

# The first chroot: git and make, then the README's Debian commands.
debian_package() {
  apt_in_chroot deb git make
  mv "$work/deb/palette-viewer" "$work/deb/root/palette-viewer"
  cat >"$work/deb/root/newcomer.sh" <<'EOF'
set -eux
cd ~/palette-viewer
make deb
deb=$(ls build-deb/palette-viewer_*.deb)
apt-get install -y "./$deb"
palette-viewer --version
palette-extract --list /usr/lib/palette-viewer/genew
apt-get remove -y palette-viewer
apt-get autoremove -y
[ ! -e /usr/bin/palette-viewer ] && [ ! -e /usr/lib/palette-viewer/palette-viewer ]
EOF
  in_chroot deb sh /root/newcomer.sh
}

# The second chroot: the build packages, installed by an administrator, and
# the two tools of a desktop that the check uses: GIO's command and the MIME
# cache's. Then the user, who cannot run sudo.
user_install() {
  local build_packages
  # This tree's list, also when another commit is tried.
  read -ra build_packages < <(sed -n 's/^linux_build=(\(.*\))$/\1/p' "$source_dir/scripts/install-deps.sh") || true
  [ ${#build_packages[@]} -gt 0 ] || fail "scripts/install-deps.sh lists no build packages"
  for package in "${build_packages[@]}"; do
    grep -qw -- "$package" "$work/user/palette-viewer/README.md" || fail "the README does not name the build package $package"
  done
  apt_in_chroot user "${build_packages[@]}" libglib2.0-bin desktop-file-utils
  ! in_chroot user sh -c 'command -v sudo' || fail "the chroot has sudo"
  in_chroot user useradd --create-home --shell /bin/bash newcomer
  mv "$work/user/palette-viewer" "$work/user/home/newcomer/palette-viewer"
  cat >"$work/user/home/newcomer/newcomer.sh" <<'EOF'
set -eux
cd ~/palette-viewer
make install
~/.local/bin/palette-viewer --version
gio mime image/bmp | tee ~/gio-mime.txt
grep -q 'io.github.paletteviewer.PaletteViewer.desktop' ~/gio-mime.txt
make uninstall
gio mime image/bmp | tee ~/gio-mime.txt
! grep -q 'io.github.paletteviewer.PaletteViewer.desktop' ~/gio-mime.txt
# Only genew stays, with its pictures.
[ "$(cd ~/.local && find . -type d | sort | tr '\n' ' ')" = ". ./lib ./lib/palette-viewer ./lib/palette-viewer/genew " ]
EOF
  in_chroot user chown -R newcomer:newcomer /home/newcomer
  local ids
  ids=$(in_chroot user id -u newcomer):$(in_chroot user id -g newcomer)
  chroot --userspec="$ids" "$work/user" "${chroot_env[@]}" HOME=/home/newcomer USER=newcomer \
    LOGNAME=newcomer sh -c 'cd && exec sh newcomer.sh'
}

pids=()
names=(deb user)
for name in "${names[@]}"; do
  new_chroot "$name"
done
echo "== Side by side: make deb as root with git and make; make install as a user without sudo"
debian_package >"$work/deb.log" 2>&1 &
pids+=($!)
user_install >"$work/user.log" 2>&1 &
pids+=($!)
failed=()
for i in "${!names[@]}"; do
  if wait "${pids[$i]}"; then
    echo "${names[$i]}: passed"
  else
    failed+=("${names[$i]}")
    echo "${names[$i]}: FAILED; the end of its log:"
    tail -n 60 "$work/${names[$i]}.log"
  fi
done
echo "$((SECONDS - started)) s in all"
[ ${#failed[@]} -eq 0 ] || fail "on a fresh Debian 12: ${failed[*]}"
echo "make deb, the package's install and removal; make install without sudo, GIO's listing, make uninstall"
