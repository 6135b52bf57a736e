#!/usr/bin/env python3
"""Draws the tool-bar picture strips, the splash picture, the progress icon and the tool
cursors of the program as PNG files (the recipe of the committed pictures).

Run from anywhere: python3 make_pictures.py. Uses only the standard library.
Each tool-bar button is a 16 x 15 picture: a tinted tile with a short label in a 3 x 5 pixel
font, or a drawn sign (arrows, transport symbols, pen)."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CURSORS = os.path.join(os.path.dirname(HERE), "cursors")

FONT = {  # 3 x 5 glyphs, rows top to bottom, bits left to right
    "A": ["010", "101", "111", "101", "101"], "B": ["110", "101", "110", "101", "110"],
    "C": ["011", "100", "100", "100", "011"], "D": ["110", "101", "101", "101", "110"],
    "E": ["111", "100", "110", "100", "111"], "F": ["111", "100", "110", "100", "100"],
    "G": ["011", "100", "101", "101", "011"], "H": ["101", "101", "111", "101", "101"],
    "I": ["111", "010", "010", "010", "111"], "K": ["101", "110", "100", "110", "101"],
    "L": ["100", "100", "100", "100", "111"], "M": ["101", "111", "111", "101", "101"],
    "N": ["110", "101", "101", "101", "101"], "O": ["010", "101", "101", "101", "010"],
    "P": ["110", "101", "110", "100", "100"], "R": ["110", "101", "110", "101", "101"],
    "S": ["011", "100", "010", "001", "110"], "T": ["111", "010", "010", "010", "010"],
    "U": ["101", "101", "101", "101", "111"], "V": ["101", "101", "101", "101", "010"],
    "W": ["101", "101", "111", "111", "101"], "X": ["101", "101", "010", "101", "101"],
    "Z": ["111", "001", "010", "100", "111"], "?": ["110", "001", "010", "000", "010"],
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["110", "001", "010", "100", "111"], "4": ["101", "101", "111", "001", "001"],
    "8": ["111", "101", "111", "101", "111"], "%": ["101", "001", "010", "100", "101"],
    "+": ["000", "010", "111", "010", "000"], "-": ["000", "000", "111", "000", "000"],
    "<": ["001", "010", "100", "010", "001"], ">": ["100", "010", "001", "010", "100"],
}


class Canvas:
    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [[fill for _ in range(w)] for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.set(x, y, c)

    def text(self, x, y, s, c, scale=1):
        for ch in s:
            g = FONT.get(ch)
            if g:
                for r, row in enumerate(g):
                    for col, bit in enumerate(row):
                        if bit == "1":
                            self.rect(x + col * scale, y + r * scale, x + (col + 1) * scale, y + (r + 1) * scale, c)
            x += 4 * scale

    def triangle_right(self, x, y, h, c):
        for i in range(h):
            half = min(i, h - 1 - i)
            self.rect(x, y + i, x + half + 1, y + i + 1, c)

    def png(self, path):
        raw = b"".join(b"\x00" + b"".join(struct.pack("BBBB", *p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))


INK = (20, 20, 20, 255)
TINTS = {"file": (210, 225, 245, 255), "edit": (235, 235, 210, 255), "view": (220, 240, 220, 255),
         "play": (245, 220, 220, 255), "image": (230, 220, 245, 255), "help": (240, 240, 240, 255)}


def label_button(c, i, label, tint):
    x0 = 16 * i
    c.rect(x0 + 1, 1, x0 + 15, 14, tint)
    width = 4 * len(label) - 1
    c.text(x0 + (16 - width) // 2, 5, label, INK)


def sign_button(c, i, sign, tint):
    x0 = 16 * i
    c.rect(x0 + 1, 1, x0 + 15, 14, tint)
    if sign == "play":
        c.triangle_right(x0 + 5, 3, 9, INK)
    elif sign == "stop":
        c.rect(x0 + 4, 4, x0 + 12, 11, INK)
    elif sign == "record":
        for y in range(4, 11):
            for x in range(4, 12):
                if (x - 7.5) ** 2 + (y - 7) ** 2 <= 12:
                    c.set(x0 + x, y, (200, 0, 0, 255))
    elif sign == "rewind":
        c.rect(x0 + 3, 3, x0 + 5, 12, INK)
        for i2 in range(9):
            half = min(i2, 8 - i2)
            c.rect(x0 + 12 - half, 3 + i2, x0 + 13, 4 + i2, INK)
    elif sign == "prev":
        c.text(x0 + 6, 5, "<", INK)
    elif sign == "next":
        c.text(x0 + 7, 5, ">", INK)
    elif sign == "pen":
        for k in range(12):
            c.set(x0 + 13 - k, 1 + k, INK)
            c.set(x0 + 14 - k, 1 + k, INK)


def strip(name, buttons):
    c = Canvas(16 * len(buttons), 15)
    for i, (kind, what, tint) in enumerate(buttons):
        (label_button if kind == "label" else sign_button)(c, i, what, TINTS[tint])
    c.png(os.path.join(HERE, name))


def L(text, tint):
    return ("label", text, tint)


def S(sign, tint):
    return ("sign", sign, tint)


def main():
    # Main (128): New, Open, Save | Cut, Copy, Paste | Print | Select | About
    strip("toolbar128.png", [L("NEW", "file"), L("OPN", "file"), L("SAV", "file"), L("CUT", "edit"),
                             L("CPY", "edit"), L("PST", "edit"), L("PRN", "file"), L("SEL", "edit"),
                             L("?", "help")])
    # Text and Controllers (131): Text tool, Lyric tool | Play range | graphical controllers
    # invisible, behind the staves, filled over them, lines over them
    strip("toolbar131.png", [L("TXT", "edit"), L("LYR", "edit"), L("RNG", "play"), L("OFF", "view"),
                             L("BKG", "view"), L("FIL", "view"), L("LIN", "view")])
    # Image (133): open page | recognize | acquire, select scanner | zoom 12%, 100%, 400% | pen
    strip("toolbar133.png", [L("IMG", "image"), L("REC", "image"), L("ACQ", "image"), L("SCN", "image"),
                             L("12", "view"), L("100", "view"), L("400", "view"), S("pen", "image")])
    # VEZ (134): Insert, Change, Delete | voice colour, voice visibility
    strip("toolbar134.png", [L("INS", "edit"), L("CHG", "edit"), L("DEL", "edit"), L("V1", "view"),
                             L("VIS", "view")])
    # MIDI (244): new sequence, convert to score | thru
    strip("toolbar244.png", [L("MID", "play"), L("M>V", "play"), L("THR", "play")])
    # Print preview (901): print | next, previous, pages | zoom in, zoom out | close
    strip("toolbar901.png", [L("PRN", "file"), S("next", "view"), S("prev", "view"), L("1-2", "view"),
                             L("+", "view"), L("-", "view"), L("X", "file")])
    # Navigator (16395): previous page, next page | go to | CD writer
    strip("toolbar16395.png", [S("prev", "view"), S("next", "view"), L("GO", "view"), L("CD", "file")])
    # Mini Console (1170): rewind, play/pause, stop, record
    strip("toolbar1170.png", [S("rewind", "play"), S("play", "play"), S("stop", "play"), S("record", "play")])

    # Progress picture (186): an hourglass of two triangles, 32 x 32.
    c = Canvas(32, 32)
    for y in range(4, 28):
        half = abs(16 - y) if y != 16 else 1
        c.rect(16 - half // 1, y, 16 + half, y + 1, (90, 90, 140, 255))
    c.png(os.path.join(HERE, "picture186.png"))

    # Splash picture (290): the program's name on a calm field, 480 x 300.
    c = Canvas(480, 300, (245, 242, 232, 255))
    c.rect(0, 0, 480, 8, (60, 70, 120, 255))
    c.rect(0, 292, 480, 300, (60, 70, 120, 255))
    for k in range(5):  # a staff
        c.rect(40, 190 + 10 * k, 440, 191 + 10 * k, (60, 60, 60, 255))
    c.text(120, 70, "VUVOZE", (40, 50, 110, 255), scale=10)
    c.png(os.path.join(HERE, "picture290.png"))

    # Tool cursors of the score view: an arrow and a pen, 32 x 32, hot spot top left.
    c = Canvas(32, 32)
    for y in range(16):
        c.rect(0, y, y // 2 + 1, y + 1, (0, 0, 0, 255))
    c.png(os.path.join(CURSORS, "arrow.png"))
    c = Canvas(32, 32)
    for k in range(20):
        c.rect(k, k, k + 3, k + 1, (0, 0, 0, 255))
    c.png(os.path.join(CURSORS, "pen.png"))


if __name__ == "__main__":
    main()
