% A string score (two violins, viola, cello) with grace notes before notes of every staff and
% two-note chords: the graces are no ordinary eighths and take no time of the measure.
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-last = ##f }
violinI = \relative c'' { \key d \major \time 3/4
  d4 \grace e8 fis4 a | <d, a'>2 g4 | \acciaccatura b8 a4 g fis | e2. | \break
  fis4 a d | \grace { e16 fis } g4 fis e | <a, fis'>2 e'4 | d2. \bar "|." }
violinII = \relative c' { \key d \major
  a4 d fis | <fis a>2 e4 | fis4 \grace a8 g4 d | cis2. |
  d4 fis a | b4 \acciaccatura d8 cis4 b | <d, a'>2 g4 | fis2. }
viola = \relative c' { \key d \major \clef alto
  fis4 a d | d2 b4 | \grace e8 d4 b a | a2. |
  a4 d fis | d4 e g, | <a d>2 cis4 | a2. }
cello = \relative c { \key d \major \clef bass
  d4 fis a | fis2 g4 | d4 \grace fis8 e4 d | a2. |
  d4 d d | g4 a a, | <d a'>2 a4 | d2. }
\score {
  \new StaffGroup <<
    \new Staff \violinI \new Staff \violinII \new Staff \viola \new Staff \cello
  >>
  \layout { } \midi { \tempo 4 = 90 }
}
