#!/usr/bin/env bash
# The window under weston, a real Wayland compositor, at output scales 1
# and 2: the viewer opens a native Wayland window (the Wayland plugin, no
# X display to fall back on, no Xwayland), and after Load, in weston's own
# screenshot, Image2 shows its 256 cells of 15 by 15 device pixels of each
# entry's exact colour between white lines one pixel wide, Image1 the
# picture 1:1 under the same cells, and no picture lies outside its control.
#
# weston's x11 backend, inside an Xvfb of the test's own, is the seat: the
# click on Load goes through it. It renders with pixman, and its kiosk shell
# keeps the window full screen, so that all of both controls shows at scale
# 2 as well.
#   real_window_wayland_test.sh PALETTE_VIEWER MAKE_SAMPLES DESKTOP_ID
# The window's app id is the desktop entry's id, DESKTOP_ID, as libwayland's
# own log of the requests shows.
set -euo pipefail

viewer=$1
make_samples=$2
desktop_id=$3
here=$(dirname "$0")
work=$(mktemp -d)
pids=()
# shellcheck source=window_checks.sh
source "$here/window_checks.sh"
trap end_processes_and_work EXIT

mkdir -p "$work/app/genew"
cp "$viewer" "$work/app/palette-viewer"
"$make_samples" "$work/samples" >/dev/null
picture=sunset-8bit-256.bmp
cp "$work/samples/$picture" "$work/app/genew/"
# The output's size in Qt's units: room for both controls at scale 2.
output_width=640 output_height=400

start_display -screen 0 1400x900x24

for scale in 1 2; do
  runtime="$work/runtime-$scale"
  mkdir -m 700 "$runtime"
  socket=palette-viewer-test
  XDG_RUNTIME_DIR="$runtime" weston --backend=x11-backend.so --use-pixman --shell=kiosk-shell.so --no-config \
    --width=$output_width --height=$output_height --scale=$scale --idle-time=0 --debug --socket=$socket \
    >"$work/weston-$scale.log" 2>&1 &
  weston_pid=$!
  pids+=($weston_pid)
  for _ in $(seq 100); do [ -S "$runtime/$socket" ] && break; sleep 0.1; done
  [ -S "$runtime/$socket" ] || fail "weston did not start at scale $scale: $(cat "$work/weston-$scale.log")"

  # No DISPLAY: a window can only be Wayland's, and QT_QPA_PLATFORM is the
  # viewer's own choice.
  (cd / && exec env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=$socket XDG_RUNTIME_DIR="$runtime" \
    XDG_CONFIG_HOME="$work/config" WAYLAND_DEBUG=client "$work/app/palette-viewer") >"$work/viewer-$scale.log" 2>&1 &
  viewer_pid=$!
  pids+=($viewer_pid)
  for _ in $(seq 100); do grep -q libqwayland "/proc/$viewer_pid/maps" 2>/dev/null && break; sleep 0.1; done
  grep -q libqwayland "/proc/$viewer_pid/maps" || fail "the viewer at scale $scale loaded no Wayland plugin"
  ! tr '\0' '\n' <"/proc/$viewer_pid/environ" | grep -q '^DISPLAY=' || fail "the viewer has a DISPLAY"
  ps -o comm= --ppid "$weston_pid" | grep -qx Xwayland && fail "weston started Xwayland"

  # Load is pressed once the window has painted; weston's seat follows
  # the pointer of its X window, which sits at the display's corner.
  shoot() {
    rm -f "$work"/wayland-screenshot*.png
    (cd "$work" && XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=$socket weston-screenshooter) ||
      fail "weston-screenshooter failed at scale $scale"
    mv "$work"/wayland-screenshot*.png "$work/shot.png"
  }
  X=0 Y=0
  for _ in $(seq 50); do
    shoot
    [ "$(screen_colour 20 20)" != "0,0,0" ] && break
    sleep 0.2
  done
  unloaded=$(screen_colour 200 200)
  # Inside the Load button for any digit height from 13 to 39.
  xdotool mousemove $((30 * scale)) $((24 * scale))
  sleep 0.2
  xdotool click 1
  # Away from every control, so that no tooltip covers them.
  xdotool mousemove $((output_width * scale - 2)) $((output_height * scale - 2))
  # Loaded once the picture shows at a point that it covers at both scales.
  for _ in $(seq 50); do
    sleep 0.2
    shoot
    [ "$(screen_colour 200 200)" != "$unloaded" ] && break
  done
  find_placed_digit_height
  expect_grids_in_device_pixels "scale $scale"
  echo "native Wayland window at scale $scale (a digit of $digit_height device pixels):" \
    "Image2's 256 cells 15 by 15 with white lines, Image1 1:1"

  grep -qF ".set_app_id(\"$desktop_id\")" "$work/viewer-$scale.log" ||
    fail "the window's app id is not $desktop_id: $(grep -F set_app_id "$work/viewer-$scale.log")"

  kill "$viewer_pid" "$weston_pid"
  wait "$viewer_pid" "$weston_pid" 2>/dev/null || true
done
