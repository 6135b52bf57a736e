#!/usr/bin/env python3
"""Writes the seed corpora of the library fuzz targets.

fuzz/corpus/chord_library/: guitar-chord library files of versions 3, 2 and 1 (a few chords with
markers, a barre and the primary bit), an empty library, and the built-in library's compact form
as the program ships it (taken from resources/data/guitar_chords.cpp).
fuzz/corpus/text_style_file/: a text-style library file with two styles, and an empty one.
"""
import os
import re
import struct

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
here = os.path.join(root, "fuzz", "corpus", "chord_library")
styles_here = os.path.join(root, "fuzz", "corpus", "text_style_file")


def text(s, size):
    return s.encode() + b"\0" * (size - len(s))


def chord(r, bass, tonality, extension, augmentation, grid, position, words):
    words = list(words) + [0] * (16 - len(words))
    return (bytes([r, bass]) + text(tonality, 4) + text(extension, 6) + text(augmentation, 10) + bytes([grid, position])
            + struct.pack("<16H", *words))


CHORDS = [
    chord(1, 0, "", "", "", 0x65, 0x81, [0x20, 0x13, 0x12, 0x10, 0x11, 0x10]),
    chord(1 | 0x40, 5 | 0x40, "m", "7", "", 0x65, 0x04, [0x5191, 0x13, 0x11, 0x11, 0x11, 0x11]),
    chord(7 | 0x80, 0, "M", "13", "(add9)", 0x87, 0x0C, [0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x10, 0x20]),
]


def library(version, chords):
    head = b"glib" + struct.pack("<II", version, len(chords))
    if version == 3:
        return head + b"".join(chords)
    return head + b"".join(b"\xee" * 14 + c for c in chords)


def built_in():
    with open(os.path.join(root, "resources", "data", "guitar_chords.cpp")) as f:
        source = f.read()
    body = source[source.index("kChords[] = {"):source.index("};")]
    return bytes(int(h, 16) for h in re.findall(r"0x([0-9a-f]{2})", body))


os.makedirs(here, exist_ok=True)
seeds = {
    "v3.gcl": library(3, CHORDS),
    "v2.gcl": library(2, CHORDS),
    "v1.gcl": library(1, CHORDS[:2]),
    "empty.gcl": library(3, []),
    "built_in.bin": built_in(),
}
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)


def style(name, height, weight, italic, face, colour):
    font = struct.pack("<5i", height, 0, 0, 0, weight) + bytes([italic, 0, 0, 1, 0, 0, 0, 0]) + text(face, 32)
    return text(name, 64) + font + struct.pack("<II", colour, 0)


os.makedirs(styles_here, exist_ok=True)
header = b"STSL\0\0\0\1"
for name, data in {"two.tsl": header + style("Chorus", -18, 700, 0, "Times New Roman", 0xFF)
                   + style("Verse", -12, 400, 1, "Arial", 0xFF00),
                   "empty.tsl": header}.items():
    with open(os.path.join(styles_here, name), "wb") as f:
        f.write(data)
