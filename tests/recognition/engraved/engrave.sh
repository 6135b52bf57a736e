#!/bin/sh
# Engraves the pages of this folder with lilypond and turns their first pages into G4 TIFFs at
# 300 dpi. Run by hand (lilypond is not needed by the tests): sh engrave.sh
set -eu
cd "$(dirname "$0")"
for name in melody piano choir; do
  lilypond -s -o "$name" "$name.ly"
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile="$name.tif" "$name.pdf"
  rm -f "$name.pdf"
done
