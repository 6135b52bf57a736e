#!/usr/bin/env python3
"""Writes the seed corpus of the text placement's fuzz target (fuzz/corpus/text_placement).

Each seed is a word list in the target's input form (fuzz_text_placement.cpp): two lines of
lyrics under the first staff, the same with the first line's end mark lost (its line then runs
on into the next one), a title, a tempo word and the phrase To Coda, and hyphenated and
one-letter syllables.
"""
import os
import struct

folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "text_placement")

# Indices into the target's kWords.
WORDS = ["Lento", "Largo", "Adagio", "Andante", "Allegro", "Alegro", "Allegretto", "Presto", "Prestissimo", "pp",
         "p", "mf", "f", "fff", "Sfz", "d.c.", "d.s.", "al", "coda", "fine", "segno", "To", "Coda", "Fine", "Rit.",
         "Accel.", "crescendo", "hap-", "py", "hap-py", "-py", "a", "-", "--", "la", "ing", "Morning Song", "O"]


def word(text, staff=0, column=None, x=0, y=8, width=0, height=30, first=False, last=False, mark=False,
         attributes=0, from_top=False, quality=90, size=11, base=28):
    flags = (1 if first else 0) | (2 if last else 0) | (4 if mark else 0) | (attributes << 3)
    where = staff | (0x20 if column is not None else 0) | (0x40 if from_top else 0)
    place = column if column is not None else x
    head = struct.pack("<BBHbbBbBB", flags, where, place, y, width, height, quality, size, base)
    if text in WORDS:
        return head + bytes([0x80 | WORDS.index(text)])
    data = text.encode("cp1252")
    return head + bytes([len(data)]) + data


def line(texts, columns, y, end_mark=True, **kw):
    out = b""
    for i, (t, c) in enumerate(zip(texts, columns)):
        out += word(t, column=c, y=y, first=i == 0, last=end_mark and i == len(texts) - 1, **kw)
    return out


def write(name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


write("two-verses", line(["Glo-", "ry", "to", "thee", "my"], range(5), 8) +
      line(["be-", "neath", "thine", "own", "al-"], range(5), 18))
write("lost-end-mark", line(["la", "la", "la"], range(3), 8, end_mark=False) +
      line(["lo", "lo"], [3, 4], 18))
write("title-tempo-coda", word("Morning Song", x=900, y=-60, width=120, height=60, first=True, last=True,
                               from_top=True, size=20, base=50) +
      word("Allegro", column=0, y=-14, from_top=True, first=True, last=True, attributes=4) +
      word("To", staff=1, column=3, y=10, first=True) + word("Coda", staff=1, column=4, y=10, last=True))
write("syllables", line(["hap-", "py", "a", "-py", "O"], range(5), 8) +
      line(["f", "p", "la"], range(3), 18, quality=55))
