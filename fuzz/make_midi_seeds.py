#!/usr/bin/env python3
"""Writes the seed corpus of the MIDI file fuzz target (fuzz/corpus/midi_file/).

The seeds are small files built from the Standard MIDI File layout: a format-0 file with every
kind of event and running status, a format-1 file with an SMPTE division and a foreign chunk,
the format-0 file inside a RIFF "RMID" form, and a file with a repeat-free tempo map. The RIFF
wrapper gets seeds of its own: a "LIST" chunk of text before the "data" chunk and one after
it, a format-1 file of odd length with its pad byte, a "data" chunk that announces more than
the form holds, a form that is not "RMID", and a form without a "data" chunk.
"""
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "midi_file")


def chunk(cid, data):
    return cid + struct.pack(">I", len(data)) + data


def header(fmt, tracks, division):
    return chunk(b"MThd", struct.pack(">HHH", fmt, tracks, division))


def meta(delta, mtype, data):
    return bytes([delta, 0xFF, mtype, len(data)]) + data


EOT = b"\x00\xff\x2f\x00"

format0_events = (meta(0, 0x03, b"Solo") + meta(0, 0x51, b"\x07\xa1\x20") + meta(0, 0x58, b"\x04\x02\x18\x08")
                  + meta(0, 0x59, b"\xfe\x01") + b"\x00\xc0\x05\x00\x90\x3c\x64\x30\x3e\x50\x30\x80\x3c\x40"
                  + b"\x00\x90\x3e\x00\x00\xb1\x07\x64\x60\xe1\x00\x40\x00\xf0\x05\x7e\x7f\x09\x01\xf7"
                  + meta(0, 0x05, b"Hello\x00\x00") + b"\x00\xa1\x3c\x20" + meta(0, 0x01, b"A")
                  + b"\x00\x3d\x21\x00\xf7\x02\xf8\xfa\x00\xd1\x30\x00\xf1\x25\x00\xf2\x01\x02\x00\xf3\x03\x00\xf8"
                  + b"\x60\xff\x2f\x00")
format0 = header(0, 1, 96) + chunk(b"MTrk", format0_events)

format1 = (header(1, 3, 0xE728)
           + chunk(b"MTrk", meta(0, 0x51, b"\x0f\x42\x40") + meta(0, 0x58, b"\x03\x03\x0c\x08") + EOT)
           + chunk(b"XFIH", b"other data")
           + chunk(b"MTrk", b"\x00\x91\x40\x50\x83\x60\x81\x40\x00" + EOT)
           + chunk(b"MTrk", b"\x00\xc2\x10\x87\x40\x92\x24\x70\x64\x24\x00" + EOT))

smf = format0 + (b"\x00" if len(format0) % 2 else b"")
riff = b"RIFF" + struct.pack("<I", len(smf) + 12) + b"RMID" + b"data" + struct.pack("<I", len(smf)) + smf


def riff_chunk(cid, data):
    """A little-endian RIFF chunk, padded to an even length."""
    return cid + struct.pack("<I", len(data)) + data + (b"\x00" if len(data) % 2 else b"")


def rmid(*chunks, form=b"RMID", extra_size=0):
    body = form + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body) + extra_size) + body


info = riff_chunk(b"LIST", b"INFO" + riff_chunk(b"INAM", b"A song\x00") + riff_chunk(b"ICOP", b"2026\x00"))
odd = format1 + b"\x7f"  # a stray byte makes it odd: the wrapper pads it
riff_seeds = [
    ("riff_info_first.rmi", rmid(info, riff_chunk(b"data", format0))),
    ("riff_info_after.rmi", rmid(riff_chunk(b"data", format0), info)),
    ("riff_odd_format1.rmi", rmid(riff_chunk(b"data", odd))),
    ("riff_data_too_long.rmi", rmid(b"data" + struct.pack("<I", len(format0) + 400) + format0)),
    ("riff_not_rmid.rmi", rmid(riff_chunk(b"data", format0), form=b"WAVE")),
    ("riff_no_data.rmi", rmid(info)),
    ("riff_size_too_long.rmi", rmid(riff_chunk(b"data", format0), extra_size=1000)),
]

tempo_map = (header(1, 2, 480)
             + chunk(b"MTrk", meta(0, 0x58, b"\x03\x02\x18\x08") + b"\x8f\x00\xff\x51\x03\x0f\x42\x40"
                     + b"\x8f\x00\xff\x58\x04\x06\x03\x24\x08" + EOT)
             + chunk(b"MTrk", b"\x00\x99\x24\x64\x83\x60\x24\x00\x00\x99\x26\x64\x83\x60\x89\x26\x40" + EOT))

os.makedirs(here, exist_ok=True)
for name, data in [("format0.mid", format0), ("format1_smpte.mid", format1), ("riff.rmi", riff),
                   ("tempo_map.mid", tempo_map)] + riff_seeds:
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
