% Triplets of eighths under brackets with their 3 over a bass staff, above the notes and below
% them, on the stems' side and on the heads' side; a line of brackets under the staff; beamed
% triplets with their 3 alone, beside plain eighths; quarter triplets under brackets.
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-last = ##f }
upper = \relative c'' { \clef treble \key f \major \time 2/4
  \override TupletBracket.bracket-visibility = ##t
  \tupletUp \tuplet 3/2 { c8 d e } f4 | \tuplet 3/2 { g8 f e } d4 |
  \tupletDown \tuplet 3/2 { c,8 d e } f4 | \tuplet 3/2 { g8 f e } d4 | \break
  \tupletUp \tuplet 3/2 { c''8 bes a } g4 | \tuplet 3/2 { f8 g a } bes4 |
  \tupletDown \tuplet 3/2 { c8 bes a } g4 | \tuplet 3/2 { a8 g f } e4 | \break
  \tuplet 3/2 { f,8 g a } \tuplet 3/2 { bes c d } | \tuplet 3/2 { e d c } \tuplet 3/2 { bes a g } |
  \tuplet 3/2 { f a c } \tuplet 3/2 { f e d } | \tuplet 3/2 { c bes a } \tuplet 3/2 { g f e } | \break
  \tupletNeutral \revert TupletBracket.bracket-visibility
  \tuplet 3/2 { f8 g a } bes8 c | d8 c \tuplet 3/2 { bes a g } |
  \tuplet 3/2 { c4 bes a } | \tupletDown \tuplet 3/2 { g4 a bes } | c2 \bar "|." }
lower = \relative c { \clef bass \key f \major \time 2/4
  f,4 c' | bes f' | a, c | bes g | c e | d bes | c e | f c |
  f, bes | c c, | f d' | a c | a f | e f | c' c, | f c' | f,2 | }
music = \new PianoStaff << \new Staff \upper \new Staff \lower >>
\score { \music \layout { } }
\score { \music \midi { \tempo 4 = 100 } }
