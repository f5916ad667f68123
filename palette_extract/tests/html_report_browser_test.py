#!/usr/bin/python3
"""The --compare --html page as a browser draws it.

  palette_extract/tests/html_report_browser_test.py PALETTE_EXTRACT

Four bitmaps in two groups of identical tables, one of them named with <, >
and &, are compared into a page, and headless Chromium renders the page to
a screenshot at device scales 1 and 2. In the pixels, each of the four grids
(the two groups, then the two sides of their comparison) must be the
viewer's: every cell of 15 by 15 page pixels in its entry's exact colour,
white lines of 1 page pixel above and left of each cell and a white row
below; and the entries that differ must carry their black and white rings
on both sides of the comparison, and no other cell a ring. The name must
show as text, never as markup.

Chromium is found on PATH or in $CHROMIUM. Pillow reads the screenshots.
Exits 1 on any difference, with every one of them listed.
Debian's /usr/bin/python3 is used on purpose: Pillow comes from python3-pil.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

from PIL import Image

failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what)


def bitmap(table):
    """An 8-bit bitmap of 1 by 1 pixel whose colour table is table, (red, green, blue) each."""
    pixels = bytes(4)  # one index and the padding to a 4-byte row
    table_bytes = b"".join(struct.pack("<BBBB", blue, green, red, 0) for red, green, blue in table)
    offset = 14 + 40 + len(table_bytes)
    file_header = struct.pack(
        "<2sIHHI",
        b"BM",  # signature
        offset + len(pixels),  # file size
        0, 0,  # reserved
        offset)  # where the pixels start
    info_header = struct.pack(
        "<IiiHHIIiiII",
        40,  # header size: BITMAPINFOHEADER
        1, 1,  # width, height (bottom-up)
        1,  # planes
        8,  # bits per pixel
        0,  # BI_RGB
        len(pixels),  # image size
        2835, 2835,  # 72 dpi
        len(table),  # colours used
        0)  # colours important
    return file_header + info_header + table_bytes + pixels


# Two tables of 256 distinct colours, none white or black, that differ at
# three entries, the last one among them; entry 0 is the same in both, and
# is where the search for a grid starts.
FIRST = [((k * 37 + 11) % 256, (k * 53 + 101) % 256, (k * 11 + 29) % 256) for k in range(256)]
SECOND = list(FIRST)
DIFFERING = (17, 130, 255)
SECOND[17] = (250, 4, 4)
SECOND[130] = FIRST[130][:2] + ((FIRST[130][2] + 77) % 256,)
SECOND[255] = (4, 4, 250)
assert len(set(FIRST)) == 256 and all(FIRST[k] != SECOND[k] for k in DIFFERING)
assert not {(0, 0, 0), (255, 255, 255)} & (set(FIRST) | set(SECOND))

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
FORGED = "<b>x&y.bmp"


def chromium_command():
    chromium = os.environ.get("CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        sys.exit("no chromium on PATH; set CHROMIUM")
    return chromium


def screenshot(chromium, page, scale, folder):
    """The page drawn at device scale scale, as a Pillow RGB image."""
    shot = os.path.join(folder, "shot-%d.png" % scale)
    profile = tempfile.mkdtemp(prefix="profile-", dir=folder)
    command = [chromium, "--headless", "--disable-gpu", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--no-first-run",
               "--user-data-dir=" + profile, "--hide-scrollbars", "--force-color-profile=srgb",
               "--force-device-scale-factor=%d" % scale, "--window-size=900,2400",
               "--screenshot=" + shot, "file://" + page]
    # Chromium refuses to start as root with its sandbox; a user keeps it.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        command.insert(1, "--no-sandbox")
    result = subprocess.run(command, capture_output=True, timeout=120)
    if result.returncode != 0 or not os.path.exists(shot):
        sys.exit("chromium failed: " + result.stderr.decode(errors="replace")[-2000:])
    return Image.open(shot).convert("RGB")


def grid_origins(image, first_colour, scale):
    """The top-left pixel of each grid whose entry 0 has first_colour: the
    cell's own top-left pixel, white above it and to its left, less one line."""
    width, height = image.size
    pixels = image.load()
    origins = []
    for y in range(1, height):
        for x in range(1, width):
            if pixels[x, y] == first_colour and pixels[x - 1, y] == WHITE and pixels[x, y - 1] == WHITE:
                origins.append((x - scale, y - scale))
    return origins


def check_grid(image, origin, table, marked, scale, what):
    """Every pixel of the 256 by 257 page pixels of one grid at origin."""
    pixels = image.load()
    ox, oy = origin
    wrong = []
    for y in range(257 * scale):
        for x in range(256 * scale):
            page_x, page_y = x // scale, y // scale
            line = page_x % 16 == 0 or page_y % 16 == 0 or page_y == 256
            if line:
                expected = WHITE
            else:
                index = (page_y // 16) * 16 + page_x // 16
                # Within the cell, in device pixels: the distance to its nearest edge.
                cell_x = x - ((page_x // 16) * 16 + 1) * scale
                cell_y = y - ((page_y // 16) * 16 + 1) * scale
                edge = min(cell_x, cell_y, 15 * scale - 1 - cell_x, 15 * scale - 1 - cell_y)
                if index in marked and edge < 2 * scale:
                    expected = BLACK
                elif index in marked and edge < 4 * scale:
                    expected = WHITE
                else:
                    expected = table[index]
            got = pixels[ox + x, oy + y]
            if got != expected:
                wrong.append((page_x, page_y, x, y, got, expected))
    if wrong:
        page_x, page_y, x, y, got, expected = wrong[0]
        fail("%s at scale %d: %d pixels wrong; first at page pixel (%d, %d), device (%d, %d): %s, not %s"
             % (what, scale, len(wrong), page_x, page_y, x, y, got, expected))
    else:
        print("ok: %s at scale %d, every pixel of the 256 cells, lines and marks" % (what, scale))


def main():
    extract = os.path.abspath(sys.argv[1])
    chromium = chromium_command()
    with tempfile.TemporaryDirectory(prefix="palette-html-") as folder:
        inputs = []
        for name, table in (("a.bmp", FIRST), (FORGED, FIRST), ("c.bmp", SECOND), ("d.bmp", SECOND)):
            path = os.path.join(folder, name)
            with open(path, "wb") as out:
                out.write(bitmap(table))
            inputs.append(path)
        page = os.path.join(folder, "report.html")
        result = subprocess.run([extract, "--compare", "--html", "-o", page] + inputs, capture_output=True)
        if result.returncode != 0:
            sys.exit("palette-extract failed: " + result.stderr.decode(errors="replace"))
        with open(page, encoding="utf-8") as text:
            markup = text.read()
        shown = FORGED.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
        if FORGED in markup or shown not in markup:
            fail("the name %s is not escaped in the page" % FORGED)
        for scale in (1, 2):
            image = screenshot(chromium, page, scale, folder)
            origins = sorted(grid_origins(image, FIRST[0], scale), key=lambda point: (point[1], point[0]))
            if len(origins) != 4:
                fail("scale %d: %d grids found in the screenshot, not 4: %s" % (scale, len(origins), origins))
                continue
            expected = (("group 1's grid", FIRST, ()), ("group 2's grid", SECOND, ()),
                        ("group 1's side of the comparison", FIRST, DIFFERING),
                        ("group 2's side of the comparison", SECOND, DIFFERING))
            for origin, (what, table, marked) in zip(origins, expected):
                check_grid(image, origin, table, marked, scale, what)
            # The two sides stand side by side, on one row.
            if origins[2][1] != origins[3][1] or origins[3][0] <= origins[2][0] + 256 * scale:
                fail("scale %d: the comparison's grids are not side by side: %s" % (scale, origins[2:]))
    if failures:
        print("%d check(s) of the HTML report failed" % len(failures))
        return 1
    print("the HTML report draws every table as the viewer does, at scales 1 and 2")
    return 0


if __name__ == "__main__":
    sys.exit(main())
