% The four-part chorale of chorale.ly with stems thinner than the engraver's own: rendered at
% 200 dpi by engrave.sh (chorale_thin_200dpi.tif), nearly every stem is a pixel wide and meets its
% head at the head's tip alone.
\version "2.24.0"
\layout { \context { \Voice \override Stem.thickness = #0.6 } }
\include "chorale.ly"
