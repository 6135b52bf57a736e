#!/bin/sh
# Engraves the pages of this folder with lilypond and turns their first pages into G4 TIFFs at
# 300 dpi; the SVG engraving of the same source gives the barlines of each page's truth
# (svg_barlines.py). Run by hand (lilypond is not needed by the tests): sh engrave.sh
set -eu
cd "$(dirname "$0")"
for name in melody piano choir; do
  lilypond -s -o "$name" "$name.ly"
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile="$name.tif" "$name.pdf"
  lilypond -s -dbackend=svg -o "$name" "$name.ly"
  python3 svg_barlines.py "$name.svg" "$name.txt"
  rm -f "$name.pdf" "$name.svg"
done
