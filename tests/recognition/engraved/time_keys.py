#!/usr/bin/env python3
"""Writes the time-signature pages: every time signature after every key (0 to 7 sharps, 1 to 7
flats) once, on three pages of 13 one-staff systems, five signatures a system (one at its start,
four changes within it), and each page's truth: its signatures in reading order."""
import sys

KEYS = [(n, 'sharps') for n in range(8)] + [(n, 'flats') for n in range(1, 8)]
SHARP_TONICS = ['c', 'g', 'd', 'a', 'e', 'b', 'fis', 'cis']
FLAT_TONICS = [None, 'f', 'bes', 'ees', 'aes', 'des', 'ges', 'ces']
SHARP_ORDER = 'fcgdaeb'
FLAT_ORDER = 'beadgcf'
# name, LilyPond command, the durations of one measure; no two neighbours (cyclically) of
# the same value, so that every change is printed.
TIMES = [('C', r'\defaultTimeSignature \time 4/4', '2 2'),
         ('2/2', r'\numericTimeSignature \time 2/2', '2 2'),
         ('3/2', r'\numericTimeSignature \time 3/2', '2 2 2'),
         ('2/4', r'\numericTimeSignature \time 2/4', '4 4'),
         ('3/4', r'\numericTimeSignature \time 3/4', '4 4 4'),
         ('cut', r'\defaultTimeSignature \time 2/2', '2 2'),
         ('4/4', r'\numericTimeSignature \time 4/4', '2 2'),
         ('5/4', r'\numericTimeSignature \time 5/4', '2. 2'),
         ('6/4', r'\numericTimeSignature \time 6/4', '2. 2.'),
         ('3/8', r'\numericTimeSignature \time 3/8', '4.'),
         ('6/8', r'\numericTimeSignature \time 6/8', '4. 4.'),
         ('9/8', r'\numericTimeSignature \time 9/8', '4. 4. 4.'),
         ('12/8', r'\numericTimeSignature \time 12/8', '2. 2.')]
# Letters of the treble staff from its bottom line to its top line (e' to f'').
STAFF = [('e', ''), ('f', ''), ('g', ''), ('a', ''), ('b', ''), ('c', "'"), ('d', "'"), ('e', "'"), ('f', "'")]
SYSTEMS, PER_SYSTEM, PER_PAGE = 39, 5, 13


def key_command(k):
    n, kind = KEYS[k]
    return r'\key %s \major' % (SHARP_TONICS[n] if kind == 'sharps' else FLAT_TONICS[n])


def key_name(k):
    n, kind = KEYS[k]
    return '0' if n == 0 else '%d%s' % (n, '#' if kind == 'sharps' else 'b')


def pitch(k, letter, octave):
    n, kind = KEYS[k]
    if kind == 'sharps' and letter in SHARP_ORDER[:n]:
        letter += 'is'
    if kind == 'flats' and letter in FLAT_ORDER[:n]:
        letter += 'es'
    return letter + octave


def combos_of(system):
    """The combinations of one system: its own first, then four of the rest in an order whose
    first differs from it in time."""
    rest = [SYSTEMS + 4 * system + j for j in range(4)]
    if rest[0] % 13 == system % 13:
        rest.reverse()
    return [system] + rest


def main(folder):
    combos = [c for s in range(SYSTEMS) for c in combos_of(s)]
    assert sorted((c % 15, c % 13) for c in combos) == sorted((k, t) for k in range(15) for t in range(13))
    step, previous = 0, -1
    for page in range(SYSTEMS // PER_PAGE):
        name = 'time_keys_%d' % (page + 1)
        body, truth = [], ['# %s.ly written by time_keys.py: per system, key and time signature in order' % name]
        for s in range(page * PER_PAGE, (page + 1) * PER_PAGE):
            measures, line = [], []
            for c in combos_of(s):
                k, t = c % 15, c % 13
                notes = []
                for d in TIMES[t][2].split():
                    letter, octave = STAFF[(step * 2) % len(STAFF)]
                    step += 1
                    notes.append(pitch(k, letter, octave) + d)
                # A key is written where it changes (and at a system's start, where it is
                # restated anyway); a key written again unchanged would be printed again.
                restate = c == combos_of(s)[0] or k != previous
                previous = k
                measures.append('%s%s %s' % (key_command(k) + ' ' if restate else '', TIMES[t][1], ' '.join(notes)))
                line.append('%s:%s' % (key_name(k), TIMES[t][0]))
            body.append('  ' + ' |\n  '.join(measures) + ' | \\break')
            truth.append(' '.join(line))
        with open('%s/%s.ly' % (folder, name), 'w') as f:
            f.write('%% Every time signature after every key, page %d of 3 (written by time_keys.py): one-staff\n'
                    '%% systems of five signatures, one at the start and four changes within; key changes\n'
                    '%% with their cancelling naturals, no signatures warning of a change at a line end.\n' % (page + 1))
            f.write('\\version "2.24.0"\n\\header { tagline = ##f }\n')
            f.write('\\paper { #(set-paper-size "letter") indent = 0 ragged-right = ##f systems-per-page = %d\n'
                    '  system-system-spacing.basic-distance = #9 }\n' % PER_PAGE)
            f.write('music = \\fixed c\' { \\clef treble\n'
                    '  \\set Staff.explicitKeySignatureVisibility = #end-of-line-invisible\n'
                    '  \\override Staff.TimeSignature.break-visibility = #end-of-line-invisible\n'
                    '  \\override Staff.KeyCancellation.break-visibility = #center-visible\n')
            f.write('\n'.join(body) + '\n  \\bar "|." }\n')
            f.write('\\score { \\new Staff \\music \\layout { } }\n')
            f.write('\\score { \\new Staff \\music \\midi { \\tempo 4 = 120 } }\n')
        with open('%s/%s.txt' % (folder, name), 'w') as f:
            f.write('\n'.join(truth) + '\n')


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else '.')
