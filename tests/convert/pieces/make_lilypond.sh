#!/bin/sh
# Remakes the MIDI files of the LilyPond sources here (NAME.ly -> NAME.mid), tool-side: files
# of another program as a user brings them. The .mid files are committed; the tests never run
# lilypond.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for source in "$here"/*.ly; do
  name=$(basename "$source" .ly)
  (cd "$work" && lilypond --loglevel=ERROR -o "$name" "$source")
  cp "$work/$name.midi" "$here/$name.mid"
done
