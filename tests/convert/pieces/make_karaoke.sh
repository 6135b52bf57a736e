#!/bin/sh
# Remakes karaoke.mid from karaoke.abc with abc2midi (Debian's abcmidi), tool-side: a MIDI
# file of another program, with its karaoke words as text events, a key of one sharp and a
# tie over a barline. The .mid file is committed; the tests never run abc2midi.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
abc2midi "$here/karaoke.abc" -o "$here/karaoke.mid"
