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
# A page of symbols: its truth is the class and box of every rest, whole and half note head,
# flag, dynamic, pedal mark and arpeggio (svg_symbols.py).
lilypond -s -o symbols symbols.ly
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -dFirstPage=1 -dLastPage=1 -sOutputFile=symbols.tif symbols.pdf
lilypond -s -dbackend=svg -o symbols symbols.ly
printf '# symbols.ly engraved by engrave.sh\npage 2550 3300 300 0\n' > symbols.txt
python3 svg_symbols.py symbols.svg symbols.txt
rm -f symbols.pdf symbols.svg
