% A staff in the percussion clef above one in the treble clef, two systems: the percussion
% clef must not be taken for a treble clef (nor its staff played as one).
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 }
\score {
  <<
  \new Staff { \clef percussion \time 4/4 \repeat unfold 4 { c''4 c'' g' a' | e'8 f' g' a' b'2 | } }
  \new Staff { \clef treble \repeat unfold 4 { e'4 f' g' a' | c''1 | } }
  >>
  \layout {}
}
