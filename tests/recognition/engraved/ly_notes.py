#!/usr/bin/env python3
"""Writes the notes of an engraved page into its truth file.

Usage: ly_notes.py PAGE.notes PAGE.txt MEASURES CLEF,CLEF,... KEY

PAGE.notes is lilypond's own reading of the page's source (note_events.ly): one line per note
head with its staff, bar number, place in the bar, MIDI key, diatonic steps from middle C,
duration, stem direction and the accidental printed before it. MEASURES is the number of measures in every system (the sources
break their lines at that count), CLEF the clef of each staff of a system (treble, treble_8 for a treble clef with an 8 below, bass) and
KEY the key signature (sharps positive). Notes of systems beyond those of the truth's page are
left out. The truth keeps its other lines; its "clef", "chord" and "head" lines are replaced:
"clef STAFF NAME KEY" per page staff, then one "chord" line per chord (its boxes 0, the
engraving does not give them) followed by its "head" lines, highest first.
"""

import sys
from collections import defaultdict

# Diatonic steps (C = 0, from C-1) of each clef's bottom line, and of middle C.
BOTTOM_STEP = {"treble": 5 * 7 + 2, "treble_8": 4 * 7 + 2, "bass": 3 * 7 + 4}
MIDDLE_C_STEP = 5 * 7
TICKS_PER_WHOLE = 384
STEMS = {1: "up", -1: "down", 0: "none"}


def main(notes_file, truth_file, measures, clefs, key):
    measures = int(measures)
    clefs = clefs.split(",")
    key = int(key)
    with open(truth_file) as f:
        lines = [l for l in f.read().splitlines() if l.split()[:1] not in (["clef"], ["chord"], ["head"])]
    systems = sum(1 for l in lines if l.startswith("system "))
    chords = defaultdict(list)
    with open(notes_file) as f:
        for line in f:
            _, staff, bar, num, den, midi, steps, log, dots, direction, accidental = line.split()
            staff, bar, midi, steps, log, dots = map(int, (staff, bar, midi, steps, log, dots))
            system, measure = divmod(bar - 1, measures)
            if system >= systems:
                continue
            page_staff = system * len(clefs) + staff
            onset = TICKS_PER_WHOLE * int(num) // int(den)
            position = 128 + MIDDLE_C_STEP + steps - BOTTOM_STEP[clefs[staff]]
            chords[(page_staff, measure, onset, log, dots, STEMS[int(direction)])].append((position, midi, accidental))
    out = lines[:]
    for s in range(systems * len(clefs)):
        out.append("clef %d %s %d" % (s, clefs[s % len(clefs)], key))
    for (staff, measure, onset, log, dots, stem), heads in sorted(chords.items()):
        out.append("chord %d %d %d %d %d 0 %s - 0 0 0 0" % (staff, measure, onset, log + 2, dots, stem))
        for position, midi, accidental in sorted(set(heads), reverse=True):
            out.append("head %d %s %d 0 0 0 0 0" % (position, accidental, midi))
    with open(truth_file, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
