#!/usr/bin/env python3
"""Writes the barlines of an engraved page into its truth file.

Usage: svg_barlines.py PAGE.svg PAGE.txt

PAGE.svg is the page engraved by lilypond's SVG back end from the same source as the TIFF,
with the bar grobs marked by output-attributes (class BarLine, SpanBar or SystemStartBar and
data-glyph, the bar type). The truth file keeps its other lines (page, systems); its "bar"
lines are replaced by one line per barline: "bar FIRST COUNT LEFT RIGHT KIND", the staves it
spans, the first column of its strokes and the column after the last at the page's
resolution, and its kind. A bar drawn through the gaps of a system (a span bar) is one
barline of all the system's staves; otherwise each staff has its own.
"""

import math
import re
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
KINDS = {"|": "single", "||": "double", "|.": "final", ".|:": "repeat-start", ":|.": "repeat-end",
         ":..:": "repeat-both", ":|.|:": "repeat-both", ":|.:": "repeat-both"}


def translate(element):
    m = re.match(r"translate\(([-\d.]+),\s*([-\d.]+)\)", element.get("transform", ""))
    return (float(m.group(1)), float(m.group(2))) if m else (0.0, 0.0)


def strokes(group):
    """The bar's rectangles (left, top, right, bottom) in page units."""
    out = []
    for child in group.iter(SVG + "g"):
        tx, ty = translate(child)
        for rect in child.findall(SVG + "rect"):
            x, y = float(rect.get("x")), float(rect.get("y"))
            w, h = float(rect.get("width")), float(rect.get("height"))
            out.append((tx + x, ty + y, tx + x + w, ty + y + h))
    return out


def main(svg_path, truth_path):
    root = ET.parse(svg_path).getroot()
    with open(truth_path) as f:
        lines = [line for line in f.read().splitlines() if not line.startswith("bar ")]
    page = next(line.split() for line in lines if line.startswith("page "))
    systems = [tuple(map(int, line.split()[1:3])) for line in lines if line.startswith("system ")]
    width_px = int(page[1])
    scale = width_px / float(root.get("viewBox").split()[2])

    bars = []  # (kind, class, strokes)
    for group in root.iter(SVG + "g"):
        cls = group.get("class")
        if cls not in ("BarLine", "SpanBar", "SystemStartBar"):
            continue
        rects = strokes(group)
        if rects:
            bars.append((cls, group.get("data-glyph", "|"), rects))

    # Staves from the barlines' heights, top to bottom.
    tops = sorted({round(min(r[1] for r in rects), 1) for cls, _, rects in bars if cls == "BarLine"})
    staff_count = sum(count for _, count in systems)
    if len(tops) != staff_count:
        sys.exit(f"{svg_path}: barlines on {len(tops)} staves, the truth has {staff_count}")

    def staff_of(y):
        return min(range(len(tops)), key=lambda i: abs(tops[i] - y))

    def system_of(staff):
        return next((first, count) for first, count in systems if first <= staff < first + count)

    def columns(rects):
        return math.floor(min(r[0] for r in rects) * scale), math.ceil(max(r[2] for r in rects) * scale)

    spans = {}  # (system first, x column) of span bars
    out = []
    for cls, glyph, rects in bars:
        if cls == "BarLine":
            continue
        first, count = system_of(staff_of(min(r[1] for r in rects)))
        left, right = columns(rects)
        spans[(first, left)] = True
        kind = "start" if cls == "SystemStartBar" else KINDS[glyph]
        out.append((first, count, left, right, kind))
    for cls, glyph, rects in bars:
        if cls != "BarLine":
            continue
        staff = staff_of(min(r[1] for r in rects))
        first, count = system_of(staff)
        left, right = columns(rects)
        if count > 1 and any(abs(left - x) <= 1 for (f, x) in spans if f == first):
            continue  # part of a bar through the system's gaps
        out.append((staff, 1, left, right, KINDS[glyph]))
    out.sort(key=lambda b: (system_of(b[0])[0], b[2], b[0]))
    with open(truth_path, "w") as f:
        for line in lines:
            f.write(line + "\n")
        for first, count, left, right, kind in out:
            f.write(f"bar {first} {count} {left} {right} {kind}\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
