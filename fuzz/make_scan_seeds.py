#!/usr/bin/env python3
"""Writes the seed corpus of the scan transfer fuzz target (fuzz/corpus/scan_transfer/).

Each seed is a scanner's story as the target reads it: frame layouts of six little-endian
32-bit words (format, last frame, bytes a row, pixels a row, rows, depth), each followed by
its data in reads whose size byte comes first. The seeds: a line-art page, a grey page of
16-bit samples, a colour page in three frames, and a page of unknown height.
"""
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "scan_transfer")


def frame(fmt, last, bpl, ppl, lines, depth, data):
    out = struct.pack("<6i", fmt, last, bpl, ppl, lines, depth)
    step = 255
    for i in range(0, len(data), step):
        part = data[i:i + step]
        out += bytes([len(part)]) + part
    return out + bytes([0])


seeds = {
    "line_art": frame(0, 1, 2, 12, 4, 1, bytes([0xF0, 0x0F] * 4)),
    "grey16": frame(0, 1, 12, 6, 3, 16, bytes(range(36))),
    "three_pass": b"".join(frame(f, 1 if f == 4 else 0, 5, 5, 2, 8, bytes([40 * f] * 10)) for f in (2, 3, 4)),
    "unknown_height": frame(0, 1, 4, 4, -1, 8, bytes([200] * 20)),
}

os.makedirs(here, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
