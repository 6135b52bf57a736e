% One staff, ten systems of four measures each, with a title.
\version "2.24.0"
\header { title = "Morning Walk" composer = "Vuvoze tests" tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-last = ##f }
phrase = \relative c'' { c4 d e f | g2 e4 c | d8 e f g a4 g | f2. r4 | }
\score {
  \new Staff { \clef treble \key g \major \time 4/4
    \repeat unfold 10 { \phrase \break } }
  \layout { }
}
