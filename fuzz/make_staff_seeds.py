#!/usr/bin/env python3
"""Writes the seed corpus of the staff detection's fuzz target (fuzz/corpus/staff_detection).

Each seed is a page in the target's input form (fuzz_staff_detection.cpp): staves of five lines
with barlines; a grand staff joined at its start; rows of fret grids (six strings, five frets)
over a staff, alone and narrower than four units; short five-line grids at the page's right
edge and its bottom; faint and broken lines; sloping staves; lines that run into the page's
edges or into each other; a staff under a block of ink and among specks; a staff with its
starting bar at the page's left edge (a find of the fuzzer, shortened).
"""
import os
import struct

folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "staff_detection")

LINES, STROKES, GAP, BLOCK, SPECKS, BROKEN = range(6)


def header(dpi=300, width=96, height=96):
    return bytes([(dpi - 100) // 50, width, height])


def shape(kind, count=5, gap=25, thick=3, x=32, y=32, length=192, extra=0):
    return struct.pack("<BBBBBBBB", kind, (count - 1) % 256, (gap - 2) % 256, (thick - 1) % 256, x, y, length,
                       extra % 256)


def staff(x, y, length, gap=25, thick=3, slope=0):
    return shape(LINES, 5, gap, thick, x, y, length, slope)


def barlines(x, y, length, rows, gap=25, thick=3, bars=4):
    """Strokes over a staff's height, `bars` of them spread over its length (in 256ths)."""
    step = length // bars
    return b"".join(shape(STROKES, 1, 2, thick, x + k * step, y, 1, rows) for k in range(1, bars + 1))


def fret_grid(x, y, gap=8, thick=1):
    """Six strings and five frets, `gap` pixels apart."""
    return shape(STROKES, 6, gap, thick, x, y, 1, 5) + shape(LINES, 5, gap, thick, x, y, 8)


seeds = {
    "staves": header() + b"".join(staff(24, 24 + 40 * k, 208) + barlines(24, 24 + 40 * k, 208, 12) for k in range(5)),
    "grand-staff": header() + staff(24, 40, 208) + staff(24, 80, 208) + shape(STROKES, 1, 2, 4, 24, 40, 1, 52),
    "fret-grids-over-staff": header() + b"".join(fret_grid(24 + 40 * k, 24) for k in range(5)) + staff(24, 64, 208),
    "fret-grids-alone": header(200) + b"".join(fret_grid(20 + 44 * k, 40 + 60 * (k % 2), 6) for k in range(5)),
    "short-grid-at-right-edge": header() + staff(24, 60, 200) + staff(250, 120, 6) + staff(252, 250, 4),
    "grid-at-bottom-edge": header() + staff(24, 40, 208) + staff(24, 244, 208, gap=3),
    "faint-broken": header() + b"".join(shape(BROKEN, 5, 25, 1, 24, 30 + 50 * k, 208, 7 + 9 * k) for k in range(4)),
    "sloping": header() + staff(24, 40, 208, slope=4) + staff(24, 120, 208, slope=-6) + staff(24, 200, 208, slope=60),
    "edges-and-touching": header() + staff(0, 0, 255) + staff(0, 30, 255, gap=5) + staff(100, 100, 155, thick=7)
    + shape(LINES, 9, 4, 2, 0, 200, 255),
    "block-and-specks": header(150) + staff(24, 60, 208) + shape(BLOCK, 1, 2, 1, 40, 50, 60, 40)
    + shape(SPECKS, 9, 2, 1, 0, 0, 0, 17) + staff(24, 160, 208, gap=12, thick=1),
    "tiny-page": header(100, 0, 0) + staff(0, 64, 255, gap=3, thick=1),
    # The staff and its starting bar at the page's left edge: its start was set before the page.
    "staff-at-left-edge-with-bar": header(100, 0, 0) + shape(LINES, 1, 2, 1, 0, 1, 84) + staff(0, 30, 255, gap=5)
    + shape(STROKES, 5, 25, 7, 0, 0, 0, 0) + shape(STROKES, 1, 2, 1, 0, 0, 0, 0xC1),
}

os.makedirs(folder, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
