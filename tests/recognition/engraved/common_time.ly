% A melody in common time under a metronome mark over its first bar: the page of light print
% (thinned and lightly speckled by the tests), whose C must stay a time signature and whose half
% notes keep their holes.
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-last = ##f }
music = \relative c'' { \clef treble \key f \major \time 4/4 \tempo 4 = 88
  f4 a c a | bes2 a | g4 f e g | f1 | \break
  a4 c f c | d2 c4 bes | a4 g f e | f2 c | \break
  c4 d e f | g2 e4 c | f4 g a bes | c1 | \break
  a4 f c' a | bes2 g | a4 g f e | f1 | \bar "|." }
\score { \new Staff \music \layout { } }
\score { \new Staff \music \midi { } }
