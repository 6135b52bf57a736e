% Double sharps and double flats followed on the same step by a sharp or a flat (printed with
% an extra natural before it) and by a natural, in the treble and bass clefs, with and without
% a key signature.
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-last = ##f }
upper = \fixed c' { \clef treble \time 4/4
  fisis4 fis f fis | cisis4 cis c2 | gisis4 gis g gis | aeses4 aes a aes | \break
  beses4 bes b2 | eeses4 ees e ees | disis4 dis d dis | geses4 ges g2 | \break
  \key d \major fisis4 fis cisis cis | eisis4 e eeses e | beses4 b bes b | d1 | \break
  \key bes \major beses4 bes eeses ees | aeses4 a aisis a | gisis4 g geses g | bes1 \bar "|." }
lower = \fixed c { \clef bass \time 4/4
  cisis4 cis c cis | fisis4 fis f2 | gisis4 gis g gis | beses4 bes b bes | \break
  aeses4 aes a2 | eeses4 ees e ees | disis4 dis d dis | aisis,4 ais, a,2 | \break
  \key d \major fisis4 fis cisis cis | gisis4 g geses g | beses,4 b, bes, b, | d1 | \break
  \key bes \major eeses4 ees beses, bes, | disis4 d deses d | aeses4 a aisis a | bes,1 \bar "|." }
music = \new PianoStaff << \new Staff \upper \new Staff \lower >>
\score { \music \layout { } }
\score { \music \midi { \tempo 4 = 100 } }
