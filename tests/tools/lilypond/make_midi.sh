#!/bin/sh
# Makes the MIDI file of each LilyPond source of this folder (NAME.ly -> NAME.midi), as
# LilyPond writes them. Run by hand when a source changes (the tests need no LilyPond):
# sh make_midi.sh. Made with GNU LilyPond 2.24.1.
set -eu
cd "$(dirname "$0")"
for source in *.ly; do
  lilypond --loglevel=ERROR -o "${source%.ly}" "$source"
done
