#!/usr/bin/python3
"""Checks palette-extract against the programs its files meet.

  scripts/test-interop.py BUILD_DIR

- Pictures that Pillow and ImageMagick write (indexed PNG, GIF, PCX, TGA)
  are read by palette-extract, and every entry must equal Pillow's
  getpalette() of the same file.
- The GIMP palettes palette-extract writes are loaded by GIMP 2.10 in batch
  mode, and every entry that GIMP holds must equal the table written.
- GIMP 2.10 imports JASC, ACT and RIFF palettes only through its Import
  Palette dialog, with no procedure that a script can call: that dialog is
  driven on an Xvfb display of its own with xdotool, and the palettes that
  GIMP saves as it quits are compared entry by entry.

Runs in a temporary folder with its own GIMP profile, so the user's GIMP
settings and palettes are never touched. Reports every difference, and
exits 1 when there is any.
Debian's /usr/bin/python3 is used on purpose: Pillow comes from python3-pil.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

from PIL import Image

failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what)


def distinct_colours(count, seed):
    """count distinct, unordered-looking colours, no two alike."""
    colours = []
    for k in range(count):
        colours.append(((k * 37 + seed) % 256, (255 - k * 3 - seed) % 256, (k * 91 + 7 + seed) % 256))
    assert len(set(colours)) == count
    return colours


def indexed_image(colours):
    """A P image whose palette is colours, each used by one pixel."""
    image = Image.new("P", (len(colours), 1))
    image.putpalette([channel for colour in colours for channel in colour])
    image.putdata(list(range(len(colours))))
    return image


def rgb_image(colours):
    image = Image.new("RGB", (len(colours), 1))
    image.putdata(colours)
    return image


def run(arguments, **kwargs):
    return subprocess.run(arguments, capture_output=True, **kwargs)


def our_table(extract, path):
    """The entries palette-extract reads from path, through its JASC output."""
    result = run([extract, "-f", "jasc", "-o", "-", path])
    if result.returncode != 0:
        raise RuntimeError(result.stderr.decode(errors="replace").strip())
    lines = result.stdout.decode().split("\r\n")
    count = int(lines[2])
    return [tuple(int(value) for value in line.split()) for line in lines[3:3 + count]]


def pillow_table(path):
    palette = Image.open(path).getpalette()
    if palette is None:
        return None
    return [tuple(palette[k:k + 3]) for k in range(0, len(palette), 3)]


def check_pictures(extract, folder):
    """Pillow's and ImageMagick's indexed pictures, read here and by Pillow."""
    made = []
    for entries in (256, 16, 2):
        colours = distinct_colours(entries, entries)
        for extension in ("png", "gif", "pcx", "tga"):
            path = os.path.join(folder, "pillow-%d.%s" % (entries, extension))
            indexed_image(colours).save(path)
            made.append(("Pillow", path))
        source = os.path.join(folder, "rgb-%d.png" % entries)
        rgb_image(colours).save(source)
        # ImageMagick 6 writes an indexed PNG only as PNG8.
        for target, name in (("PNG8", "png"), ("gif", "gif"), ("pcx", "pcx"), ("tga", "tga")):
            path = os.path.join(folder, "magick-%d.%s" % (entries, name))
            subprocess.run(["convert", source, "-type", "Palette", "%s:%s" % (target, path)], check=True)
            made.append(("ImageMagick", path))
        path = os.path.join(folder, "magick-%d-rle.tga" % entries)
        subprocess.run(["convert", source, "-type", "Palette", "-compress", "RLE", "tga:" + path], check=True)
        made.append(("ImageMagick", path))

    for writer, path in made:
        name = os.path.basename(path)
        expected = pillow_table(path)
        if expected is None:
            fail("%s (%s): Pillow finds no palette" % (name, writer))
            continue
        try:
            ours = our_table(extract, path)
        except RuntimeError as error:
            fail("%s (%s): palette-extract: %s" % (name, writer, error))
            continue
        if ours != expected:
            differing = [k for k in range(max(len(ours), len(expected)))
                         if k >= len(ours) or k >= len(expected) or ours[k] != expected[k]]
            fail("%s (%s): %d entries here, %d in Pillow; first differing index %d"
                 % (name, writer, len(ours), len(expected), differing[0]))
        else:
            print("ok: %s (%s), %d entries equal to Pillow's getpalette()" % (name, writer, len(ours)))


SCRIPT_FU = """
(for-each
  (lambda (name)
    (let* ((count (car (gimp-palette-get-info name))))
      (gimp-message (string-append "palette " name " " (number->string count)))
      (let loop ((k 0))
        (if (< k count)
          (let* ((colour (car (gimp-palette-entry-get-color name k))))
            (gimp-message (string-append "entry " name " " (number->string k) " "
                                         (number->string (car colour)) " "
                                         (number->string (cadr colour)) " "
                                         (number->string (caddr colour))))
            (loop (+ k 1)))))))
  (cadr (gimp-palettes-get-list "^interop-")))
"""


def gimp_palettes(profile):
    """Every palette named interop-* that GIMP loads from the profile, as GIMP holds it."""
    environment = dict(os.environ, HOME=profile, XDG_CONFIG_HOME=os.path.join(profile, "config"))
    result = run(["gimp", "-i", "-f", "-b", SCRIPT_FU, "-b", "(gimp-quit 0)"], env=environment, timeout=300)
    palettes = {}
    for line in result.stdout.decode(errors="replace").splitlines() + result.stderr.decode(errors="replace").splitlines():
        match = re.search(r"entry (\S+) (\d+) (\d+) (\d+) (\d+)$", line)
        if match:
            palettes.setdefault(match.group(1), []).append(tuple(int(match.group(k)) for k in (3, 4, 5)))
        match = re.search(r"palette (\S+) (\d+)$", line)
        if match:
            palettes.setdefault(match.group(1), [])
    return palettes


def check_gimp(extract, folder):
    """palette-extract's GIMP palettes, as GIMP 2.10 loads them."""
    profile = os.path.join(folder, "gimp-profile")
    palettes = os.path.join(profile, "config", "GIMP", "2.10", "palettes")
    os.makedirs(palettes)
    expected = {}
    for entries in (256, 16, 2):
        colours = distinct_colours(entries, 100 + entries)
        # From an indexed PNG, as a modder would convert one.
        source = os.path.join(folder, "interop-%d.png" % entries)
        indexed_image(colours).save(source)
        name = "interop-%d" % entries
        subprocess.run([extract, "-f", "gpl", "-o", os.path.join(palettes, name + ".gpl"), source], check=True)
        expected[name] = colours
    loaded = gimp_palettes(profile)
    for name, colours in sorted(expected.items()):
        if name not in loaded:
            fail("GIMP did not load %s.gpl" % name)
        elif loaded[name] != colours:
            fail("GIMP holds %d entries of %s.gpl, not the %d written, or other colours" % (len(loaded[name]), name, len(colours)))
        else:
            print("ok: GIMP loads %s.gpl with all %d entries equal" % (name, len(colours)))


class Display:
    """An Xvfb display of its own (-displayfd: never a fixed number), and xdotool on it."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                       pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()

    def close(self):
        self.server.terminate()
        self.server.wait()

    def xdotool(self, *arguments):
        result = run(["xdotool"] + [str(argument) for argument in arguments], env=dict(os.environ, DISPLAY=self.name))
        return result.stdout.decode().split()

    def window(self, name, timeout=30):
        """The visible window of exactly this name, waiting for it to appear."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % re.escape(name))
            if found:
                return found[-1]
            time.sleep(0.3)
        raise RuntimeError("no window \"%s\" appeared" % name)

    def gone(self, name, timeout=30):
        deadline = time.monotonic() + timeout
        while self.xdotool("search", "--onlyvisible", "--name", "^%s$" % re.escape(name)):
            if time.monotonic() > deadline:
                raise RuntimeError("window \"%s\" stayed open" % name)
            time.sleep(0.3)

    def origin(self, window):
        fields = dict(line.split("=") for line in self.xdotool("getwindowgeometry", "--shell", window))
        if "X" not in fields:
            raise RuntimeError("a window closed unexpectedly")
        return int(fields["X"]), int(fields["Y"])

    def click(self, window, x, y, button=1):
        """A click at (x, y) from the window's top-left corner."""
        left, top = self.origin(window)
        self.xdotool("mousemove", "--sync", left + x, top + y, "click", button)

    def screenshot(self, path):
        run(["import", "-window", "root", path], env=dict(os.environ, DISPLAY=self.name))


# Where GIMP 2.10 puts the first row of the Palettes dialog in a fresh
# profile: docked at the top right of its single window. The rest is driven
# by keys.
PALETTE_LIST_ROW = (897, 87)
MAIN_WINDOW = "GNU Image Manipulation Program"


def import_in_gimp_window(display, name):
    """Imports the file name of GIMP's working folder through GIMP's own Import Palette dialog, as a user would, and quits."""
    main = display.window(MAIN_WINDOW, timeout=120)
    time.sleep(3)  # the docks fill in after the window maps
    display.click(main, 400, 300)
    # The Palettes dialog, through "Search and Run a Command".
    display.xdotool("key", "slash")
    search = display.window("Search Actions")
    display.xdotool("windowfocus", "--sync", search)
    display.xdotool("type", "--delay", 60, "palettes")
    time.sleep(1.5)
    display.xdotool("key", "Down", "Return")
    time.sleep(2)
    # The palette list's menu: Edit Palette, New Palette, Import Palette...
    display.click(main, *PALETTE_LIST_ROW, button=3)
    time.sleep(1)
    display.xdotool("key", "Down", "Down", "Down", "Return")
    dialog = display.window("Import a New Palette")
    time.sleep(1)
    # "Palette _file", then its file button beside it.
    display.xdotool("windowfocus", "--sync", dialog)
    display.xdotool("key", "alt+f")
    time.sleep(0.5)
    display.xdotool("key", "Tab", "space")
    chooser = display.window("Select Palette File")
    display.xdotool("windowfocus", "--sync", chooser)
    # The chooser opens in GIMP's working folder, which holds the file, with
    # its location entry shown (see the profile): the name alone is typed,
    # since GTK 2 drops the first folder of a path typed there.
    display.xdotool("key", "ctrl+l", "ctrl+a")
    time.sleep(0.5)
    display.xdotool("type", "--delay", 60, name)
    time.sleep(1)
    display.xdotool("key", "Return")
    display.gone("Select Palette File")
    time.sleep(1)
    display.xdotool("windowfocus", "--sync", display.window("Import a New Palette"))
    display.xdotool("key", "alt+i")  # "_Import"
    display.gone("Import a New Palette")
    # GIMP writes the palette it imported into the profile as it quits.
    display.xdotool("windowfocus", "--sync", main)
    display.xdotool("key", "ctrl+q")


def read_gpl(path):
    entries = []
    with open(path) as text:
        for line in text.read().splitlines()[1:]:
            match = re.match(r"\s*(\d+)\s+(\d+)\s+(\d+)", line)
            if match:
                entries.append(tuple(int(value) for value in match.groups()))
    return entries


def check_gimp_import(extract, folder):
    """JASC, the 768-byte ACT and RIFF, imported by GIMP 2.10's Import Palette dialog."""
    profile = os.path.join(folder, "gimp-window-profile")
    # GTK's file chooser opening in the working folder, its location entry shown.
    os.makedirs(os.path.join(profile, "config", "gtk-2.0"))
    with open(os.path.join(profile, "config", "gtk-2.0", "gtkfilechooser.ini"), "w") as settings:
        # The settings as GTK 2 writes them itself, two of them changed.
        settings.write("[Filechooser Settings]\nLocationMode=filename-entry\nShowHidden=false\nShowSizeColumn=true\n"
                       "GeometryX=500\nGeometryY=0\nGeometryWidth=780\nGeometryHeight=585\n"
                       "SortColumn=name\nSortOrder=ascending\nStartupMode=cwd\n")
    colours = distinct_colours(256, 7)
    small = distinct_colours(16, 3)
    cases = [  # file, format, the table written, what GIMP is to hold
        ("w-jasc.pal", "jasc", colours, colours),
        ("w-jasc16.pal", "jasc", small, small),
        ("w-act.act", "act", colours, colours),
        # GIMP 2.10 reads a RIFF palette's entries from byte 28, where entry 1
        # lies; that it holds entries 1 to 255 shows the file is right.
        ("w-riff.pal", "riff", colours, colours[1:]),
    ]
    display = Display()
    environment = dict(os.environ, DISPLAY=display.name, HOME=profile, XDG_CONFIG_HOME=os.path.join(profile, "config"))
    try:
        for name, format, table, _ in cases:
            source = os.path.join(folder, name + ".png")
            indexed_image(table).save(source)
            path = os.path.join(folder, name)
            subprocess.run([extract, "-f", format, "-o", path, source], check=True)
            # One GIMP for each file, so that each import starts from the same window.
            with open(os.path.join(folder, name + ".gimp.log"), "w") as log:
                gimp = subprocess.Popen(["gimp", "--no-splash", "-f"], env=environment, cwd=folder, stdout=log, stderr=log)
            try:
                import_in_gimp_window(display, name)
                gimp.wait(timeout=60)
            except (RuntimeError, subprocess.TimeoutExpired) as error:
                # INTEROP_SCREENSHOT=FILE.png keeps the screen as it stood.
                if os.environ.get("INTEROP_SCREENSHOT"):
                    display.screenshot(os.environ["INTEROP_SCREENSHOT"])
                fail("GIMP's Import Palette dialog, %s: %s" % (name, error))
                print(open(os.path.join(folder, name + ".gimp.log"), errors="replace").read()[-2000:])
                gimp.kill()
                gimp.wait()
    finally:
        display.close()
    palettes = os.path.join(profile, "config", "GIMP", "2.10", "palettes")
    for name, format, _, expected in cases:
        saved = os.path.join(palettes, name + ".gpl")
        if not os.path.exists(saved):
            fail("GIMP did not import %s" % name)
            continue
        held = read_gpl(saved)
        if held != expected:
            fail("GIMP imported %d entries of %s, not the %d expected, or other colours" % (len(held), name, len(expected)))
        elif format == "riff":
            print("ok: GIMP imports %s as %d entries: all but entry 0, GIMP's own fault" % (name, len(held)))
        else:
            print("ok: GIMP imports %s with all %d entries equal" % (name, len(held)))


def main():
    build = sys.argv[1]
    extract = os.path.abspath(os.path.join(build, "palette-extract"))
    with tempfile.TemporaryDirectory(prefix="palette-interop-") as folder:
        check_pictures(extract, folder)
        check_gimp(extract, folder)
        check_gimp_import(extract, folder)
    if failures:
        print("%d interoperability check(s) failed" % len(failures))
        return 1
    print("all interoperability checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
