% A waltz tune that opens on an upbeat, with no mark of it but its short first measure: the
% last measure holds just the two beats the upbeat lacks.
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-last = ##f }
music = \relative c'' { \clef treble \key g \major \time 3/4 \tempo 4 = 120
  \partial 4 d,4 | g2 b4 | d2 b4 | c4 b a | g2 d4 | \break
  e4 fis g | a2 b4 | c4 b a | d2 d,4 | \break
  g2 b4 | d2 g4 | fis4 e d | c2 a4 | \break
  b4 a g | a2 fis4 | g2 \bar "|." }
\score { \new Staff \music \layout { } }
\score { \new Staff \music \midi { } }
