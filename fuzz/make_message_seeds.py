#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets whose input is a short text or message.

record_script: input scripts of vuvoze_play --record (times in milliseconds, then the bytes of
one MIDI message in hexadecimal; comments, blank lines, running notes and real-time bytes).
hand_over: the frames a later start hands over, each after a byte that sets how many bytes a
read of the connection brings: a quoted file name, a plain one, an empty one and an
oversized announcement.
dropped_urls: drops as other programs offer them, after a byte whose lowest bit says a URL
list (1) or plain text (0): local files, web addresses, other hosts, escapes and comments.
"""
import os
import struct

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(target, name, data):
    folder = os.path.join(root, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


write("record_script", "notes.tsv", b"# a melody\n0 90 3C 64\n480 80 3c 00\n480 90 3E 50\n960 80 3E 00\n\n"
                                    b"1200 B0 07 64   # volume\n1500 C0 05\n1800 E0 00 40\n2000 FE\n2010 F8\n")
write("record_script", "count_in.tsv", b"2010 90 3C 64\n2500 80 3C 40\n")
write("record_script", "bad_data.tsv", b"0 90 3C 80\n")
write("record_script", "backwards.tsv", b"100 90 3C 64\n50 80 3C 00\n")

for name, piece, text in [("quoted", 3, b'"/home/me/scores/a song.vez"'), ("plain", 16, b"/tmp/score.vez"),
                          ("empty", 1, b"")]:
    write("hand_over", name, bytes([piece - 1]) + struct.pack("<I", len(text)) + text)
write("hand_over", "oversized", bytes([0]) + struct.pack("<I", 64 * 1024 + 1) + b"x" * 8)

write("dropped_urls", "files.uri", b"\x01file:///home/me/scores/a%20song.vez\r\n# comment\r\nfile:///tmp/b.mid\r\n")
write("dropped_urls", "mixed.uri", b"\x01https://example.org/x.vez\r\nfile://otherhost/share/c.vez\r\n"
                                   b"file:///tmp/%E2%99%AB.tif\r\nfile:///tmp/a%00b.vez\r\n")
write("dropped_urls", "text.txt", b"\x00file:///home/me/d.vez")
