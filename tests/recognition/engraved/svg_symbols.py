#!/usr/bin/env python3
"""Writes the symbols of an engraved page into its truth file.

Usage: svg_symbols.py PAGE.svg PAGE.txt

PAGE.svg is the page engraved by lilypond's SVG back end from the same source as the TIFF,
with the grobs of rests, note heads, flags, dynamics, pedal marks and arpeggios marked by
output-attributes (class, data-log the duration log, data-glyph, data-text). Each becomes a
line "symbol CLASS LEFT TOP RIGHT BOTTOM" in the classes of the page generator, its box the
bounds of its outlines at the page's resolution (curves bounded by their control points).
Quarter-note heads are left out. The truth file keeps its other lines.
"""

import math
import re
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
REST = {0: "rest-1", 1: "rest-2", 2: "rest-4", 3: "rest-8", 4: "rest-16", 5: "rest-32", 6: "rest-64"}
PEDAL = {"Ped.": "ped-down", "*": "ped-up"}


def matrix_of(transform):
    """The affine matrix (a, b, c, d, e, f) of a transform attribute."""
    m = (1.0, 0.0, 0.0, 1.0, 0.0, 0.0)
    for name, args in re.findall(r"(\w+)\(([^)]*)\)", transform or ""):
        v = [float(x) for x in re.split(r"[\s,]+", args.strip()) if x]
        if name == "translate":
            t = (1, 0, 0, 1, v[0], v[1] if len(v) > 1 else 0)
        elif name == "scale":
            t = (v[0], 0, 0, v[1] if len(v) > 1 else v[0], 0, 0)
        elif name == "matrix":
            t = tuple(v)
        elif name == "rotate":
            r = math.radians(v[0])
            t = (math.cos(r), math.sin(r), -math.sin(r), math.cos(r), 0, 0)
        else:
            continue
        m = compose(m, t)
    return m


def compose(m, t):
    a, b, c, d, e, f = m
    a2, b2, c2, d2, e2, f2 = t
    return (a * a2 + c * b2, b * a2 + d * b2, a * c2 + c * d2, b * c2 + d * d2, a * e2 + c * f2 + e, b * e2 + d * f2 + f)


def apply(m, x, y):
    a, b, c, d, e, f = m
    return a * x + c * y + e, b * x + d * y + f


def path_points(d):
    """Every end and control point of a path."""
    tokens = re.findall(r"[A-Za-z]|-?(?:\d+\.?\d*|\.\d+)(?:e-?\d+)?", d)
    pts, i, cmd = [], 0, None
    x = y = sx = sy = 0.0
    counts = {"M": 2, "L": 2, "T": 2, "H": 1, "V": 1, "C": 6, "S": 4, "Q": 4, "A": 7, "Z": 0}
    while i < len(tokens):
        if re.match(r"[A-Za-z]", tokens[i]):
            cmd = tokens[i]
            i += 1
            if cmd in "Zz":
                x, y = sx, sy
                continue
        n = counts[cmd.upper()]
        v = [float(t) for t in tokens[i:i + n]]
        i += n
        rel = cmd.islower()
        up = cmd.upper()
        if up == "H":
            x = x + v[0] if rel else v[0]
        elif up == "V":
            y = y + v[0] if rel else v[0]
        elif up == "A":
            x, y = (x + v[5], y + v[6]) if rel else (v[5], v[6])
        else:
            for k in range(0, n - 2, 2):
                pts.append((x + v[k], y + v[k + 1]) if rel else (v[k], v[k + 1]))
            x, y = (x + v[n - 2], y + v[n - 1]) if rel else (v[n - 2], v[n - 1])
        pts.append((x, y))
        if up == "M":
            sx, sy = x, y
            cmd = "l" if rel else "L"
    return pts


def walk(element, m, out):
    m = compose(m, matrix_of(element.get("transform")))
    if element.tag == SVG + "path":
        out.extend(apply(m, px, py) for px, py in path_points(element.get("d", "")))
    elif element.tag == SVG + "rect":
        x, y = float(element.get("x", 0)), float(element.get("y", 0))
        w, h = float(element.get("width", 0)), float(element.get("height", 0))
        out.extend(apply(m, px, py) for px, py in ((x, y), (x + w, y + h)))
    for child in element:
        walk(child, m, out)


def class_of(group):
    kind, log = group.get("class"), int(group.get("data-log", "0"))
    glyph, text = group.get("data-glyph", ""), group.get("data-text", "")
    if kind == "Rest":
        return REST.get(log)
    if kind == "NoteHead" and log in (0, 1):
        return None  # whole and half heads: their line or space follows from the staff
    if kind == "Flag":
        m = re.match(r"flags\.[ud](\d)", glyph)
        return f"flags-{int(m.group(1)) - 2}" if m else None
    if kind == "DynamicText":
        return "dyn-" + text if text else None
    if kind == "SustainPedal":
        return PEDAL.get(text)
    if kind == "Arpeggio":
        return "arpeggio"
    return None


def main(svg_path, truth_path):
    root = ET.parse(svg_path).getroot()
    with open(truth_path) as f:
        lines = [line for line in f.read().splitlines() if not line.startswith("symbol ")]
    page = next(line.split() for line in lines if line.startswith("page "))
    scale = int(page[1]) / float(root.get("viewBox").split()[2])
    symbols = []
    parents = {child: parent for parent in root.iter() for child in parent}
    for group in root.iter(SVG + "g"):
        kind = group.get("class")
        if kind is None:
            continue
        m = (1.0, 0.0, 0.0, 1.0, 0.0, 0.0)
        chain, p = [], parents.get(group)
        while p is not None:
            chain.append(p)
            p = parents.get(p)
        for a in reversed(chain):
            m = compose(m, matrix_of(a.get("transform")))
        pts = []
        walk(group, m, pts)
        if not pts:
            continue
        cls = class_of(group)
        if kind == "NoteHead" and int(group.get("data-log", "0")) in (0, 1):
            cls = "head-" + ("whole" if group.get("data-log") == "0" else "half")
        if cls is None:
            continue
        left = math.floor(min(p[0] for p in pts) * scale)
        top = math.floor(min(p[1] for p in pts) * scale)
        right = math.ceil(max(p[0] for p in pts) * scale)
        bottom = math.ceil(max(p[1] for p in pts) * scale)
        symbols.append((cls, left, top, right, bottom))
    with open(truth_path, "w") as f:
        for line in lines:
            f.write(line + "\n")
        for cls, left, top, right, bottom in symbols:
            f.write(f"symbol {cls} {left} {top} {right} {bottom}\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
