% Triplets in every measure of the upper staff: beamed eighths with a 3 beside the beam, quarter
% triplets under a bracket with its 3, above and below the notes; the lower staff plain.
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-last = ##f }
upper = \relative c'' { \clef treble \time 2/4
  \tuplet 3/2 { c8 d e } f4 | \tuplet 3/2 { g8 f e } d4 | \tuplet 3/2 { c4 e g } | c2 | \break
  \tuplet 3/2 { b8 a g } \tuplet 3/2 { f8 e d } | c4 \tuplet 3/2 { e8 f g } | \tuplet 3/2 { a4 g f } | e2 | \break
  \tuplet 3/2 { d8 e f } \tuplet 3/2 { g8 a b } | c4 g | \tuplet 3/2 { e4 d c } | c2 | \bar "|." }
lower = \relative c { \clef bass \time 2/4
  c4 g' | b, g | c e | c2 | c4 d | e c | f d | c2 | g'4 f | e d | g g, | c2 | }
music = \new PianoStaff << \new Staff \upper \new Staff \lower >>
\score { \music \layout { } }
\score { \music \midi { \tempo 4 = 100 } }
