#!/usr/bin/python3
"""Checks palette-extract against the programs its files meet.

  scripts/test-interop.py BUILD_DIR

- Pictures that Pillow and ImageMagick write (indexed PNG, GIF, PCX, TGA)
  are read by palette-extract, and every entry must equal Pillow's
  getpalette() of the same file.
- The GIMP palettes palette-extract writes are loaded by GIMP 2.10 in batch
  mode, and every entry that GIMP holds must equal the table written.
- The PNG swatch images palette-extract writes are opened by Pillow: the
  palette entry for entry, the pixels pixel for pixel, and the tRNS.
- Krita 5.1 loads the Adobe Swatch Exchange, Adobe Color and GIMP palettes
  palette-extract writes as resources, through kritarunner and a script of
  its own, and every entry and name must equal what was written.
- GIMP 2.10 imports JASC, ACT, Adobe Color (.aco) and RIFF palettes only
  through its Import Palette dialog, with no procedure that a script can call: that dialog is
  driven on an Xvfb display of its own with xdotool, and the palettes that
  GIMP saves as it quits are compared entry by entry.

Runs in a temporary folder with its own GIMP profile, so the user's GIMP
settings and palettes are never touched. Reports every difference, and
exits 1 when there is any.
Debian's /usr/bin/python3 is used on purpose: Pillow comes from python3-pil.
"""
import ast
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
    """JASC, the 768-byte ACT, Adobe Color and RIFF, imported by GIMP 2.10's Import Palette dialog."""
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
        # Adobe Color swatches: version 1, then version 2 with the names,
        # which GIMP 2.10 does not take (each entry is "Untitled" there).
        ("w-aco.aco", "aco", colours, colours),
        ("w-aco16.aco", "aco", small, small),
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


def check_pillow_swatches(extract, folder):
    """The PNG swatch image, opened by Pillow: its palette entry for entry, its pixels pixel for pixel."""
    for entries in (256, 16, 1):
        colours = distinct_colours(entries, 50 + entries)
        source = os.path.join(folder, "swatch-source-%d.png" % entries)
        indexed_image(colours).save(source)
        for side in (None, 4):
            name = "swatch-%d%s.png" % (entries, "" if side is None else "-x%d" % side)
            path = os.path.join(folder, name)
            arguments = [extract, "-f", "png", "-o", path, source]
            if side is not None:
                arguments.append("--swatch-size=%d" % side)
            subprocess.run(arguments, check=True)
            image = Image.open(path)
            image.load()
            cell = side or 1
            columns = entries if side is None else min(entries, 16)
            rows = 1 if side is None else (entries + 15) // 16
            expected_pixels = [((y // cell) * columns + x // cell) if (y // cell) * columns + x // cell < entries else 0
                               for y in range(rows * cell) for x in range(columns * cell)]
            if image.mode != "P":
                fail("%s: Pillow opens it as %s, not P" % (name, image.mode))
            elif pillow_table(path) != colours:
                fail("%s: Pillow's palette differs from the %d entries written" % (name, entries))
            elif image.size != (columns * cell, rows * cell):
                fail("%s: Pillow finds %dx%d pixels" % ((name,) + image.size))
            elif list(image.getdata()) != expected_pixels:
                fail("%s: Pillow's pixels are not the indices" % name)
            else:
                print("ok: Pillow opens %s: %d entries equal, %dx%d pixels, each its index"
                      % (name, entries, image.size[0], image.size[1]))
    # Transparency: a GIF's transparent index becomes the swatch image's tRNS.
    colours = distinct_colours(16, 9)
    gif = os.path.join(folder, "transparent.gif")
    image = indexed_image(colours)
    image.info["transparency"] = 5
    image.save(gif, transparency=5)
    path = os.path.join(folder, "transparent-swatch.png")
    subprocess.run([extract, "-f", "png", "-o", path, gif], check=True)
    # Pillow gives a tRNS of one transparent entry as that entry's index.
    alpha = Image.open(path).info.get("transparency")
    if alpha not in (5, bytes([255] * 5 + [0])):
        fail("transparent-swatch.png: Pillow reads tRNS %r, not entry 5 transparent" % (alpha,))
    else:
        print("ok: Pillow reads transparent-swatch.png's tRNS: entry 5 transparent, as in the GIF")


KRITA_DUMP = """
import sys
from krita import Krita, Palette


def main(*arguments):
    for name, resource in sorted(Krita.instance().resources("palette").items()):
        if not resource.filename().startswith("interop-"):
            continue
        palette = Palette(resource)
        print("palette", resource.filename(), palette.colorsCountTotal())
        for k in range(palette.colorsCountTotal()):
            swatch = palette.colorSetEntryByIndex(k)
            colour = swatch.color().colorForCanvas(None)
            print("entry", resource.filename(), k, colour.red(), colour.green(), colour.blue(), ascii(swatch.name()))
    sys.stdout.flush()
"""


def named_gpl(colours, names, title):
    lines = ["GIMP Palette", "Name: " + title]
    lines += ["%d %d %d\t%s" % (colour + (name,)) for colour, name in zip(colours, names)]
    return "\n".join(lines) + "\n"


def check_krita(extract, folder):
    """Krita 5.1 loads the .ase, .aco and .gpl files palette-extract writes as palette resources.

    kritarunner runs a Python script inside Krita, on Qt's offscreen
    platform, with a profile of its own; the files are placed in its
    palettes folder, and the script prints every entry of every palette
    that Krita lists there, colour and name."""
    profile = os.path.join(folder, "krita-profile")
    share = os.path.join(profile, "share")
    palettes = os.path.join(share, "kritarunner", "palettes")
    scripts = os.path.join(folder, "krita-scripts")
    os.makedirs(palettes)
    os.makedirs(scripts)
    with open(os.path.join(scripts, "interop_dump.py"), "w") as script:
        script.write(KRITA_DUMP)
    expected = {}
    for entries in (256, 16):
        colours = distinct_colours(entries, 30 + entries)
        names = ["Swatch %d" % k for k in range(entries)]
        names[1] = "Gr\u00fcn"
        names[2] = "Brush \U0001F58C"
        source = os.path.join(folder, "named-%d.gpl" % entries)
        with open(source, "w", encoding="utf-8") as text:
            # Its own name, which a converted gpl keeps: Krita lists palettes by name.
            text.write(named_gpl(colours, names, "interop %d" % entries))
        for format in ("ase", "aco", "gpl"):
            name = "interop-%d-%s.%s" % (entries, format, format)  # Krita lists palettes by name
            subprocess.run([extract, "-f", format, "-o", os.path.join(palettes, name), source], check=True)
            expected[name] = list(zip(colours, names))
    runtime = os.path.join(profile, "runtime")
    os.makedirs(runtime, mode=0o700)
    environment = dict(os.environ, HOME=profile, XDG_DATA_HOME=share, XDG_CONFIG_HOME=os.path.join(profile, "config"),
                       XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="offscreen", PYTHONPATH=scripts)
    result = run(["kritarunner", "-s", "interop_dump", "-f", "main"], env=environment, timeout=300)
    loaded = {}
    for line in result.stdout.decode(errors="replace").splitlines():
        match = re.match(r"entry (\S+) (\d+) (\d+) (\d+) (\d+) (.*)$", line)
        if match:
            name = ast.literal_eval(match.group(6))  # ascii() of a str: a plain string literal
            loaded.setdefault(match.group(1), []).append((tuple(int(match.group(k)) for k in (3, 4, 5)), name))
        match = re.match(r"palette (\S+) (\d+)$", line)
        if match:
            loaded.setdefault(match.group(1), [])
    for name, entries in sorted(expected.items()):
        held = loaded.get(name)
        if held is None:
            fail("Krita did not load %s" % name)
            print(result.stderr.decode(errors="replace")[-2000:])
            continue
        # Krita 5.1 keeps the zero that ends each name of an .aco: its own fault.
        terminated = name.endswith(".aco") and all(swatch.endswith("\x00") for _, swatch in held)
        if terminated:
            held = [(colour, swatch[:-1]) for colour, swatch in held]
        if [colour for colour, _ in held] != [colour for colour, _ in entries]:
            fail("Krita holds %d entries of %s, not the %d written, or other colours" % (len(held), name, len(entries)))
        elif held != entries:
            fail("Krita holds other names for %s: %r" % (name, [swatch for _, swatch in held][:4]))
        else:
            print("ok: Krita loads %s with all %d entries and their names equal%s"
                  % (name, len(held), " (each name with its terminating zero kept, Krita's own fault)" if terminated else ""))


def main():
    build = sys.argv[1]
    extract = os.path.abspath(os.path.join(build, "palette-extract"))
    with tempfile.TemporaryDirectory(prefix="palette-interop-") as folder:
        check_pictures(extract, folder)
        check_pillow_swatches(extract, folder)
        check_krita(extract, folder)
        check_gimp(extract, folder)
        check_gimp_import(extract, folder)
    if failures:
        print("%d interoperability check(s) failed" % len(failures))
        return 1
    print("all interoperability checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
