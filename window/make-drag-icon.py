#!/usr/bin/env python3
"""Writes drag.ico, the pointer picture shown while an entry of the list is dragged.

A 32 x 32 picture of a sheet with arrows above and below it, stored as a plain 32-bit
bitmap icon. Run it again after changing the drawing below.
"""
import pathlib
import struct

SIZE = 32
OUT = pathlib.Path(__file__).resolve().parent / "drag.ico"

INK = (0x1B, 0x5E, 0x20, 0xFF)     # dark green outline
FILL = (0x81, 0xC7, 0x84, 0xFF)    # light green sheet
ARROW = (0x2E, 0x7D, 0x32, 0xFF)   # green arrows
CLEAR = (0, 0, 0, 0)


def pixel(x, y):
    # The sheet in the middle, with a dark outline.
    if 8 <= x <= 23 and 11 <= y <= 20:
        edge = x in (8, 23) or y in (11, 20)
        return INK if edge else FILL
    # An arrow pointing up above it, and one pointing down below it.
    for tip, step in ((1, 1), (30, -1)):
        depth = (y - tip) * step
        if 0 <= depth <= 5 and abs(x - 15.5) <= depth + 0.5:
            return ARROW
        if 6 <= depth <= 8 and 14 <= x <= 17:
            return ARROW
    return CLEAR


def main():
    rows = []
    for y in reversed(range(SIZE)):  # bitmaps are stored bottom-up
        rows.append(b"".join(struct.pack("<BBBB", b, g, r, a) for (r, g, b, a) in (pixel(x, y) for x in range(SIZE))))
    colour = b"".join(rows)
    mask = b"\x00" * (SIZE * SIZE // 8)  # transparency comes from the alpha channel
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 22)
    OUT.write_bytes(directory + image)


if __name__ == "__main__":
    main()
