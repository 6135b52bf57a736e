#pragma once
// The rule that makes the program's built-in guitar-chord library (data block 73), and the
// source file that ships it (resources/data/guitar_chords.cpp).
//
// The library begins with seven chords on C that every library of this program has begun
// with (kFirstRows in chord_rule.cpp, byte for byte): C twice (the first primary), C/D, C/E,
// C/G (primary), Csus and C11. Recognised diagrams are named from the first entry of their
// shape, so these come first as they are. Then the library holds, for the twelve roots, the
// chord qualities the Guitar Chord dialog's label parts offer: major, minor, 7, m7, maj7, 6,
// m6, 9, m9, 13, dim, dim7, aug, sus, 7sus, (add9), m7(b5), 7-9, 7(#5) and m(maj7). The five
// roots between the naturals come under both names (C# and Db, D# and Eb, F# and Gb, G# and
// Ab, A# and Bb), so a chord is found however the key spells it.
//
// Each chord comes in these fingerings for a six-string guitar in standard tuning, drawn on
// six strings and four frets, the low E string leftmost:
//   - the standard open-position shape, for the qualities of a natural root that have one
//     (the table kOpenShapes in chord_rule.cpp: C, D, E, F, G, A and B shapes as guitar
//     methods teach them), at base fret 1;
//   - the movable shape with its root on the low E string (the "E shape") and the one with its
//     root on the A string (the "A shape"), where the quality has one (kMovableShapes), placed
//     at the root's fret on that string: from fret 1 up, or 12 frets higher when a note of the
//     shape would fall below fret 1.
// A movable shape's base fret is its lowest fretted fret; its lowest row carries a barre when
// two or more strings are fretted there and every string between them is fretted too. Fretted
// strings get a dot, open strings an open circle above the nut, strings not played a cross.
// The first fingering of every label is its primary one: the open shape where there is one,
// else the movable shape at the lower fret (C keeps the first chord as its primary).
//
// A fingering among the first seven chords (same label, base fret and string rows) is not
// repeated, and a label whose primary fingering is among them (C, C/G) takes no other.
//
// Order after the first seven: roots as the library orders them (C D E F G A B, then the
// sharps, then the flats), the qualities in the order above, and within a label the primary fingering first, then the
// others by base fret.

#include <string>
#include <vector>

#include "structure/guitar_chord_lib.h"

namespace vuvoze::chordlib {

// The library the rule makes.
CGuitarChordLib MakeBuiltInLibrary();
// The C++ source of resources/data/guitar_chords.cpp: the library's compact form as data block
// 73 and the file dialogs' filter as data block 72.
std::string ResourceSource(const CGuitarChordLib& library);

}  // namespace vuvoze::chordlib
