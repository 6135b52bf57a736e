#!/bin/sh
# Engraves the pages of this folder with lilypond and turns their first pages into G4 TIFFs at
# 300 dpi; the SVG engraving of the same source gives the barlines of each page's truth
# (svg_barlines.py), lilypond's own reading of the source its notes (note_events.ly,
# ly_notes.py). Run by hand (lilypond is not needed by the tests): sh engrave.sh; sh engrave.sh
# notes writes the notes of the truth only.
set -eu
cd "$(dirname "$0")"
# The notes of a page's truth: NAME, measures a system, the clefs of a system's staves, key.
notes() {
  rm -f "$1.notes"
  printf '#(define noteEventsFile "%s.notes")\n\\include "note_events.ly"\n\\include "%s.ly"\n' "$1" "$1" >"$1-notes.ly"
  lilypond -s -dbackend=svg -o "$1-notes" "$1-notes.ly"
  python3 ly_notes.py "$1.notes" "$1.txt" "$2" "$3" "$4"
  rm -f "$1-notes.ly" "$1-notes.svg" "$1.notes"
}
if [ "${1:-}" = notes ]; then
  notes piano 4 treble,bass 0
  notes melody 4 treble 1
  notes choir 4 treble,treble,treble_8,bass 0
  notes accidentals 4 treble,bass 0
  exit 0
fi
for name in melody piano choir quartet accidentals; do
  lilypond -s -o "$name" "$name.ly"
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile="$name.tif" "$name.pdf"
  lilypond -s -dbackend=svg -o "$name" "$name.ly"
  python3 svg_barlines.py "$name.svg" "$name.txt"
  rm -f "$name.pdf" "$name.svg"
done
notes piano 4 treble,bass 0
notes melody 4 treble 1
notes choir 4 treble,treble,treble_8,bass 0
notes accidentals 4 treble,bass 0
# A page of symbols: its truth is the class and box of every rest, whole and half note head,
# flag, dynamic, pedal mark and arpeggio (svg_symbols.py).
lilypond -s -o symbols symbols.ly
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile=symbols.tif symbols.pdf
lilypond -s -dbackend=svg -o symbols symbols.ly
printf '# symbols.ly engraved by engrave.sh\npage 2550 3300 300 0\n' > symbols.txt
python3 svg_symbols.py symbols.svg symbols.txt
rm -f symbols.pdf symbols.svg
# A page of key changes played against lilypond's own MIDI of the same source (keys.midi).
lilypond -s keys.ly
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile=keys.tif keys.pdf
rm -f keys.pdf
# The same page printed heavy, as the accuracy tests thicken a page (a pixel becomes ink
# when at least 3 of the 9 pixels around it are ink): its sharps run together and its staff
# lines thicken.
convert keys.tif -negate -define convolve:scale='!' -morphology Convolve Square:1 -threshold 27.8% -negate \
  -monochrome -compress Group4 keys_heavy.tif
# A page printed light, played against lilypond's MIDI (jig.midi): every stroke of the engraving
# thinned as the accuracy tests thin a page (a pixel stays ink when at least 7 of the 9 pixels
# around it are ink), with ImageMagick.
lilypond -s jig.ly
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile=jig.tif jig.pdf
convert jig.tif -negate -define convolve:scale='!' -morphology Convolve Square:1 -threshold 72.2% -negate \
  -monochrome -compress Group4 jig_light.tif
rm -f jig.pdf jig.tif
# Percussion clefs of both engravers (their clefs are the truth, in the test).
lilypond -s drums.ly
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile=drums.tif drums.pdf
rm -f drums.pdf
abcm2ps -q -O drum_song.ps drum_song.abc
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile=drum_song.tif drum_song.ps
rm -f drum_song.ps
# Pages of a second engraver with its own music font (abcm2ps, Debian's abcm2ps; its MIDI by
# abc2midi, Debian's abcmidi), played against that MIDI.
for name in bass_song; do
  abcm2ps -q -O "$name.ps" "$name.abc"
  abc2midi "$name.abc" -o "$name.midi" -quiet -silent
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile="$name.tif" "$name.ps"
  rm -f "$name.ps"
done
# Whole notes of the second engraver, played against abc2midi's MIDI, at 300 dpi and rendered at
# 200 dpi (the resolution of a cheap scan).
abcm2ps -q -O wholes.ps wholes.abc
abc2midi wholes.abc -o wholes.midi -quiet -silent
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile=wholes.tif wholes.ps
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r200 -dFirstPage=1 -dLastPage=1 -sOutputFile=wholes_200dpi.tif wholes.ps
rm -f wholes.ps
# The bass page printed heavy, as the accuracy tests thicken a page (a pixel becomes ink when
# at least 3 of the 9 pixels around it are ink), played against the same MIDI.
convert bass_song.tif -negate -define convolve:scale='!' -morphology Convolve Square:1 -threshold 27.8% -negate \
  -monochrome -compress Group4 bass_song_heavy.tif
# A hymn with a title, a tempo word and two verses of lyrics: the page of the text recognition
# tests, whose truth (the syllables in order) is in the test itself.
lilypond -s hymn.ly
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile=hymn.tif hymn.pdf
rm -f hymn.pdf
# A song's first page under its title, composer line and tempo word: the score view's test
# (tests/view) that what recognition reads of them is drawn above the first system and printed.
lilypond -s evening.ly
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile=evening.tif evening.pdf
rm -f evening.pdf
# Three voices on one staff, two of them with stems down on the same beats: the batch test's
# page whose chord columns hold three stems.
lilypond -s three_voices.ly
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile=three_voices.tif three_voices.pdf
rm -f three_voices.pdf
# Pages of line symbols played against lilypond's own MIDI of the same source (its second
# score, with the repeats unfolded): ties, slurs and hairpins; triplets; first and second
# endings.
for name in lines triplets endings; do
  lilypond -s "$name.ly"
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile="$name.tif" "$name.pdf"
  rm -f "$name.pdf"
done
# Pages of the guard of every print (tests/tools, engraved_pages_test.cpp), each played against
# its engraver's MIDI: a melody in common time under a metronome mark by both engravers (the
# tests print it light and speckled), a four-part chorale at a small staff size (also rendered at
# 200 dpi, where its stems are a pixel wide), scales through key changes that cancel seven
# sharps and seven flats, a string score with grace notes and two-note chords, and a viola and
# a cello (alto and bass clefs) through seven sharps and seven flats with new time signatures
# after key changes, double sharps and double flats followed on their step by a sharp, a flat
# or a natural (doubles; doubles_song is the second engraver's), and a waltz tune on an upbeat
# that only its last measure completes; time changes of the second engraver at line breaks, one of
# them restating 4/4 after a change to 3/4 within the line before (meters_song).
for name in common_time chorale sharps strings clef_keys doubles pickup; do
  lilypond -s "$name.ly"
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile="$name.tif" "$name.pdf"
  [ "$name" = chorale ] &&
    gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r200 -dFirstPage=1 -dLastPage=1 -sOutputFile=chorale_200dpi.tif chorale.pdf
  rm -f "$name.pdf"
done
# The chorale again with stems thinner than the engraver's own, rendered at 200 dpi only: there
# nearly every stem is a pixel wide and meets its head at the head's tip alone.
lilypond -s chorale_thin.ly
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r200 -dFirstPage=1 -dLastPage=1 -sOutputFile=chorale_thin_200dpi.tif chorale_thin.pdf
rm -f chorale_thin.pdf chorale_thin.midi
for name in common_song doubles_song meters_song; do
  abcm2ps -q -O "$name.ps" "$name.abc"
  abc2midi "$name.abc" -o "$name.midi" -quiet -silent
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile="$name.tif" "$name.ps"
  rm -f "$name.ps"
done
# Every time signature (2/2, 3/2, 2/4, 3/4, 4/4, 5/4, 6/4, 3/8, 6/8, 9/8, 12/8, common and cut time)
# after every key of 0 to 7 sharps and 1 to 7 flats, on three pages of thirteen one-staff systems
# (time_keys.py writes their sources and their truth: each system's keys and time signatures in
# order), each played against lilypond's MIDI of its source.
python3 time_keys.py .
for name in time_keys_1 time_keys_2 time_keys_3; do
  lilypond -s "$name.ly"
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile="$name.tif" "$name.pdf"
  rm -f "$name.pdf"
done
# Triplets of both engravers over a bass staff, pages of the guard: eighths under brackets with
# their 3 above and below the notes, on the stems' side and the heads' side, level and sloping, a
# line of brackets under the staff, beamed triplets with their 3 alone, quarter and flagged eighth
# triplets under brackets, and (the second engraver's) triplets under a curve with the 3 outside.
lilypond -s tuplet_brackets.ly
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile=tuplet_brackets.tif tuplet_brackets.pdf
rm -f tuplet_brackets.pdf
abcm2ps -q -O tuplets_song.ps tuplets_song.abc
abc2midi tuplets_song.abc -o tuplets_song.midi -quiet -silent
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile=tuplets_song.tif tuplets_song.ps
rm -f tuplets_song.ps
# Quarter triplets whose brackets the second engraver lays on the staff's bottom line, a page of
# the guard.
abcm2ps -q -O triplets_on_line.ps triplets_on_line.abc
abc2midi triplets_on_line.abc -o triplets_on_line.midi -quiet -silent
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile=triplets_on_line.tif triplets_on_line.ps
rm -f triplets_on_line.ps
# Down-bow and up-bow marks over notes on every staff position, a page of the guard.
lilypond -s bowings.ly
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile=bowings.tif bowings.pdf
rm -f bowings.pdf
# First and second endings beside guitar-chord diagrams, a page of the guard: the brackets over
# the diagrams (the first score) and under them (the second), played against lilypond's MIDI of
# both, their repeats unfolded.
lilypond -s diagram_endings.ly
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile=diagram_endings.tif diagram_endings.pdf
rm -f diagram_endings.pdf
# First and second endings opening and closing systems, a page of the guard: played against
# lilypond's MIDI with the repeats unfolded, and (endings_breaks_plain) against the same music
# with each repeat holding its first ending and the second after it, as it plays without endings.
lilypond -s endings_breaks.ly
mv endings_breaks-plain.midi endings_breaks_plain.midi
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile=endings_breaks.tif endings_breaks.pdf
rm -f endings_breaks.pdf
# Pedal marks under both staves of a grand staff (their marks are the truth, in the test).
lilypond -s pedals.ly
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile=pedals.tif pedals.pdf
rm -f pedals.pdf
# Dynamics and pedal marks of the second engraver (their names in order are the truth, in the
# test).
abcm2ps -q -O signs_song.ps signs_song.abc
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile=signs_song.tif signs_song.ps
rm -f signs_song.ps
# Guitar-chord diagrams over melodies, pages of the guard: diagrams of chords the engraver has no
# shape for, alone over the staff and under chord names, one and two chords a measure
# (fret_diagrams); the common open and barre shapes in G, A minor, E and B flat, alone and
# under chord names (fret_chords). Each played against lilypond's MIDI of its melodies.
for name in fret_diagrams fret_chords; do
  lilypond -s "$name.ly"
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile="$name.tif" "$name.pdf"
  rm -f "$name.pdf"
done
# Pages of a third engraver (musescore3, Debian's musescore3), pages of the guard: a melody of one
# staff, a piano page of triplet eighths over quarter notes, and a piano page of swing triplets
# (a quarter and an eighth, an eighth and a quarter) under sloping brackets with hooks and an
# italic 3 in their gap, over and under the notes of both staves, with beamed triplets under a
# bare 3; sheet_pages.py writes their MusicXML sources. Each played against that engraver's MIDI
# of the same source.
python3 sheet_pages.py .
for name in melody_sheet piano_sheet swing_sheet; do
  QT_QPA_PLATFORM=offscreen mscore3 -o "$name.pdf" "$name.musicxml"
  QT_QPA_PLATFORM=offscreen mscore3 -o "$name.mid" "$name.musicxml"
  mv "$name.mid" "$name.midi"
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile="$name.tif" "$name.pdf"
  rm -f "$name.pdf"
done
