#!/usr/bin/env python3
"""Writes the MusicXML sources of the third engraver's pages (engrave.sh engraves them with
musescore3): melody_sheet, a melody of one staff in G major (quarters, halves, a whole note),
piano_sheet, a piano page of two staves in C major, triplet eighths in the treble over
quarter notes in the bass (every fourth measure a quarter, a triplet, a quarter and a triplet),
and swing_sheet, a piano page of triplets of a quarter and an eighth (and of an eighth and a
quarter) under brackets, over and under the notes of both staves, with beamed eighth triplets.

Usage: python3 sheet_pages.py FOLDER
"""
import os
import sys

STEPS = {"c": "C", "d": "D", "e": "E", "f": "F", "g": "G", "a": "A", "b": "B"}
TYPES = {24: "whole", 12: "half", 6: "quarter", 2: "eighth"}  # at 6 divisions a quarter
TRIPLET_TYPES = {4: "quarter", 2: "eighth"}  # a third less than the type's own duration


def pitch(name):
    """'c5', 'bes4', 'fis4' -> step, alter, octave."""
    step, alter, rest = STEPS[name[0]], 0, name[1:]
    while rest.startswith("is"):
        alter, rest = alter + 1, rest[2:]
    while rest.startswith("es"):
        alter, rest = alter - 1, rest[2:]
    return step, alter, int(rest)


def note(name, duration, staff=None, voice=1, tuplet=None, placement=None):
    """A note; tuplet is None, or 'start', 'inside' or 'stop' of a triplet, its bracket drawn
    where the engraver chooses or `placement` ('above', 'below') says."""
    step, alter, octave = pitch(name)
    out = "<note><pitch><step>%s</step>%s<octave>%d</octave></pitch>" % (
        step, "<alter>%d</alter>" % alter if alter else "", octave)
    kind = TRIPLET_TYPES[duration] if tuplet else TYPES[duration]
    out += "<duration>%d</duration><voice>%d</voice><type>%s</type>" % (duration, voice, kind)
    if tuplet:
        out += "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>"
    if staff:
        out += "<staff>%d</staff>" % staff
    if tuplet == "start" and placement:
        out += '<notations><tuplet type="start" bracket="yes" placement="%s"/></notations>' % placement
    elif tuplet in ("start", "stop"):
        out += '<notations><tuplet type="%s"/></notations>' % tuplet
    return out + "</note>"


def score(measures, staves, fifths, title, part):
    """measures: per measure a list of (staff, notes), notes as (name, duration[, tuplet])."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<score-partwise version="3.1"><work><work-title>%s</work-title></work>' % title,
           '<part-list><score-part id="P1"><part-name>%s</part-name></score-part></part-list>' % part,
           '<part id="P1">']
    for i, measure in enumerate(measures):
        out.append('<measure number="%d">' % (i + 1))
        if i == 0:
            clefs = ('<staves>2</staves><clef number="1"><sign>G</sign><line>2</line></clef>'
                     '<clef number="2"><sign>F</sign><line>4</line></clef>') if staves == 2 else \
                '<clef><sign>G</sign><line>2</line></clef>'
            out.append("<attributes><divisions>6</divisions><key><fifths>%d</fifths></key>"
                       "<time><beats>4</beats><beat-type>4</beat-type></time>%s</attributes>" % (fifths, clefs))
        for k, (staff, notes) in enumerate(measure):
            if k > 0:
                out.append("<backup><duration>24</duration></backup>")
            for n in notes:
                out.append(note(n[0], n[1], staff if staves == 2 else None, 1 if staff == 1 else 5,
                                n[2] if len(n) > 2 else None, n[3] if len(n) > 3 else None))
        if i == len(measures) - 1:
            out.append('<barline location="right"><bar-style>light-heavy</bar-style></barline>')
        out.append("</measure>")
    out.append("</part></score-partwise>")
    return "\n".join(out) + "\n"


def triplet(a, b, c):
    return [(a, 2, "start"), (b, 2, "inside"), (c, 2, "stop")]


def long_short(a, b, placement=None):
    """A triplet of a quarter and an eighth (swing), under a bracket."""
    return [(a, 4, "start", placement), (b, 2, "stop")]


def short_long(a, b, placement=None):
    """A triplet of an eighth and a quarter, under a bracket."""
    return [(a, 2, "start", placement), (b, 4, "stop")]


def quarters(*names):
    return [(n, 6) for n in names]


def piano():
    chords = [(["c5", "e5", "g5"], ["c3", "g3", "e3", "g3"]), (["a4", "c5", "f5"], ["f2", "c3", "a2", "c3"]),
              (["b4", "d5", "g5"], ["g2", "d3", "b2", "d3"]), (["c5", "e5", "g5"], ["c3", "g3", "e3", "g3"]),
              (["a4", "c5", "e5"], ["a2", "e3", "c3", "e3"]), (["a4", "d5", "f5"], ["d3", "a3", "f3", "a3"]),
              (["g4", "b4", "d5"], ["g2", "d3", "b2", "d3"]), (["e5", "g5", "c6"], ["c3", "g3", "e3", "c3"])]
    measures = []
    for i, (upper, lower) in enumerate(chords * 2):
        if i == 15:
            measures.append([(1, [(upper[0], 24)]), (2, [(lower[0], 24)])])
            continue
        if i % 4 == 3:
            treble = quarters(upper[0]) + triplet(*upper) + quarters(upper[2]) + triplet(*reversed(upper))
        else:
            treble = triplet(*upper) + triplet(*reversed(upper)) + triplet(*upper) + triplet(*reversed(upper))
        measures.append([(1, treble), (2, quarters(*lower))])
    return score(measures, 2, 0, "Triplets over quarters", "Piano")


def melody():
    bars = ["g4 a4 b4 c5", "d5:2 b4:2", "c5 a4 fis4 d4", "g4:1", "b4 c5 d5 e5", "d5:2 g5:2", "fis5 e5 d5 c5",
            "b4:2 a4:2", "g4 b4 d5 b4", "c5 e5 a4 c5", "b4 d5 g4 b4", "a4 fis4 d4 fis4", "g4 a4 b4 g4",
            "e5:2 c5:2", "d5 c5 a4 fis4", "g4:1"]
    measures = []
    for bar in bars:
        notes = []
        for token in bar.split():
            name, _, length = token.partition(":")
            notes.append((name, {"": 6, "2": 12, "1": 24}[length]))
        measures.append([(1, notes)])
    return score(measures, 1, 1, "A melody", "Melody")


def swing():
    """Quarter-eighth and eighth-quarter triplets under brackets, over the notes and under them
    (stems down and up, and placed against the stems), beamed eighth triplets with their 3
    alone, in the treble and in the bass."""
    treble = [
        long_short("c5", "e5") + long_short("g5", "e5") + long_short("c5", "e5") + quarters("g5"),
        long_short("e4", "g4") + long_short("f4", "d4") + short_long("e4", "g4") + quarters("c4"),
        short_long("a5", "f5") + short_long("d5", "f5") + triplet("a5", "f5", "d5") + quarters("c5"),
        long_short("g4", "b4", "below") + long_short("d5", "b4", "below") + triplet("g4", "b4", "d5") +
        quarters("g4"),
        long_short("e5", "c5", "above") + short_long("a4", "c5", "above") + long_short("e5", "g5") +
        quarters("e5"),
        triplet("f4", "a4", "c5") + long_short("f5", "c5") + short_long("a4", "f4") + quarters("a4"),
        long_short("b4", "d5") + short_long("g5", "d5") + long_short("b4", "g4") + quarters("d4"),
        [("c5", 24)],
    ]
    bass = [
        quarters("c3", "g3", "e3", "g3"),
        long_short("c3", "e3") + long_short("g3", "e3") + quarters("c3", "g2"),
        quarters("f2", "c3", "a2", "c3"),
        long_short("g2", "b2") + short_long("d3", "b2") + long_short("g2", "d3") + quarters("g2"),
        quarters("a2", "e3", "c3", "e3"),
        short_long("f3", "a3") + long_short("c4", "a3") + quarters("f3", "c3"),
        long_short("g2", "d3", "below") + short_long("b2", "d3", "above") + quarters("g2", "d3"),
        [("c3", 24)],
    ]
    measures = [[(1, t), (2, b)] for t, b in zip(treble * 2, bass * 2)]
    return score(measures, 2, 0, "Swing triplets", "Piano")


folder = sys.argv[1] if len(sys.argv) > 1 else "."
for name, text in (("piano_sheet", piano()), ("melody_sheet", melody()), ("swing_sheet", swing())):
    with open(os.path.join(folder, name + ".musicxml"), "w") as f:
        f.write(text)
