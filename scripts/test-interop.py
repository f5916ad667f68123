#!/usr/bin/python3
"""Checks palette-extract against the programs its files meet.

  scripts/test-interop.py BUILD_DIR

- Pictures that Pillow and ImageMagick write (indexed PNG, GIF, PCX, TGA)
  are read by palette-extract, and every entry must equal Pillow's
  getpalette() of the same file.
- The palettes palette-extract writes are opened by GIMP 2.10 in batch
  mode, and every entry that GIMP holds must equal the table written.

Runs in a temporary folder with its own GIMP profile, so the user's GIMP
settings and palettes are never touched. Exits 1 on the first difference.
Debian's /usr/bin/python3 is used on purpose: Pillow comes from python3-pil.
"""
import os
import re
import subprocess
import sys
import tempfile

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


def main():
    build = sys.argv[1]
    extract = os.path.abspath(os.path.join(build, "palette-extract"))
    with tempfile.TemporaryDirectory(prefix="palette-interop-") as folder:
        check_pictures(extract, folder)
        check_gimp(extract, folder)
    if failures:
        print("%d interoperability check(s) failed" % len(failures))
        return 1
    print("all interoperability checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
