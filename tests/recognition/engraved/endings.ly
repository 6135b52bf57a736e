% Repeats with first and second endings: a volta bracket over one measure and one over two,
% the second ending closed at its right end.
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-last = ##f }
music = \relative c'' { \clef treble \time 4/4
  \repeat volta 2 { c4 d e f | g2 e | }
  \alternative { { d4 c b a | } { d4 e c2 | } }
  \break
  \repeat volta 2 { e4 f g a | b2 g | }
  \alternative { { a4 g f e | d1 | } { f4 e d b | c1 | } }
  \bar "|." }
\score { \new Staff \music \layout { } }
\score { \unfoldRepeats \new Staff \music \midi { \tempo 4 = 120 } }
