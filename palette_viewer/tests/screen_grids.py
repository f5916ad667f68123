#!/usr/bin/python3
"""Checks a screenshot of the window after Load, in device pixels, against
the loaded picture: Image2's 256 cells of 15 by 15 pixels of each entry's
exact colour between pure white lines one pixel wide, on white, Image1's
picture 1:1 with the same cells over it and the form's background past it,
and areas that only the form's background may cover.

  screen_grids.py SHOT PICTURE --image1 X,Y,W,H --image2 X,Y,W,H
                  [--clear X,Y,W,H ...] --background X,Y

Rectangles are the controls' device-pixel bounds in the screenshot. Prints
the first faults and exits 1 when there are any."""
import argparse
import sys

from PIL import Image

WHITE = (255, 255, 255)
PITCH = 16  # a cell's 15 pixels and the line before it


def rect(text):
    x, y, w, h = (int(v) for v in text.split(","))
    return x, y, w, h


def cell_at(x, y):
    """The entry whose cell holds (x, y) of a grid, None on a line or outside."""
    if not (0 <= x < 16 * PITCH and 0 <= y < 16 * PITCH) or x % PITCH == 0 or y % PITCH == 0:
        return None
    return 16 * (y // PITCH) + x // PITCH


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("shot")
    parser.add_argument("picture")
    parser.add_argument("--image1", type=rect, required=True)
    parser.add_argument("--image2", type=rect, required=True)
    parser.add_argument("--clear", type=rect, action="append", default=[])
    parser.add_argument("--background", required=True)
    args = parser.parse_args()

    shot = Image.open(args.shot).convert("RGB")
    pixels = shot.load()
    with open(args.picture, "rb") as file:
        data = file.read()
    # The 8-bit picture's table: 256 entries of blue, green, red and a spare
    # byte, from offset 54, right after the two headers.
    table = [(data[56 + 4 * k], data[55 + 4 * k], data[54 + 4 * k]) for k in range(256)]
    picture = Image.open(args.picture).convert("RGB")
    picture_pixels = picture.load()
    bx, by = (int(v) for v in args.background.split(","))
    background = pixels[bx, by]

    faults = []

    def expect(label, x, y, wanted):
        if not (0 <= x < shot.width and 0 <= y < shot.height):
            faults.append(f"{label}: {x},{y} is outside the screenshot")
            return
        seen = pixels[x, y]
        if seen != wanted:
            faults.append(f"{label} at {x},{y}: expected {wanted}, saw {seen}")

    # Image2: the table alone on a white picture of the control's size.
    x2, y2, w2, h2 = args.image2
    for y in range(h2):
        for x in range(w2):
            entry = cell_at(x, y)
            wanted = WHITE if entry is None else table[entry]
            expect(f"Image2 {'white' if entry is None else f'entry {entry}'} ({x},{y})", x2 + x, y2 + y, wanted)
    # Image1: the picture 1:1, the cells over it where it reaches.
    x1, y1, w1, h1 = args.image1
    for y in range(h1):
        for x in range(w1):
            if x < picture.width and y < picture.height:
                entry = cell_at(x, y)
                wanted = picture_pixels[x, y] if entry is None else table[entry]
                expect(f"Image1 {'picture' if entry is None else f'entry {entry}'} ({x},{y})", x1 + x, y1 + y, wanted)
            else:
                expect(f"Image1 past its picture ({x},{y})", x1 + x, y1 + y, background)
    # Where no picture may be.
    for cx, cy, cw, ch in args.clear:
        for y in range(cy, cy + ch):
            for x in range(cx, cx + cw):
                expect(f"the form's background {cx},{cy} {cw}x{ch}", x, y, background)

    if faults:
        print(f"{len(faults)} pixels differ; the first:", file=sys.stderr)
        for fault in faults[:10]:
            print("  " + fault, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
