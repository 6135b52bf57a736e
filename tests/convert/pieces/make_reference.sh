#!/bin/sh
# Remakes the lilypond MIDI of every test piece (NAME.piece -> NAME.mid), tool-side: needs
# lilypond and a built vuvoze_lilypond_source. Run from anywhere:
#   tests/convert/pieces/make_reference.sh build/tests/convert/vuvoze_lilypond_source
# The .mid files are committed; the tests never run lilypond.
set -eu
to_ly=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for piece in "$here"/*.piece; do
  name=$(basename "$piece" .piece)
  "$to_ly" "$piece" "$work/$name.ly"
  (cd "$work" && lilypond --loglevel=ERROR -o "$name" "$name.ly")
  cp "$work/$name.midi" "$here/$name.mid"
done
