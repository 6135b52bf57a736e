% First and second endings beside guitar-chord diagrams: in the first score the brackets stand
% over the diagrams, in the second under them (the brackets engraved on the staff), after a
% start repeat (a page plays as one piece: without it the second score's passes are counted on
% from the first score's repeat).
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-last = ##f }
harmonies = \chordmode {
  \repeat volta 2 { c1 | g1 | }
  \alternative { { f1 | } { g1 | } }
  \repeat volta 2 { a1:m | e1:m | }
  \alternative { { f1 | d1:m | } { g1 | c1 | } } }
music = \relative c'' { \clef treble \time 4/4
  \repeat volta 2 { c4 d e f | g2 e | }
  \alternative { { d4 c b a | } { d4 e c2 | } }
  \break
  \repeat volta 2 { e4 f g a | b2 g | }
  \alternative { { a4 g f e | d1 | } { f4 e d b | c1 | } }
  \bar "|." }
\score { << \new FretBoards \harmonies \new Staff \music >> \layout { } }
\score { << \new FretBoards \harmonies \new Staff { \bar ".|:" \music } >>
  \layout { \context { \Score \remove "Volta_engraver" } \context { \Staff \consists "Volta_engraver" } } }
\score { \unfoldRepeats \new Staff { \music \music } \midi { \tempo 4 = 120 } }
