% Four voices on four staves joined by a bracket, three systems.
\version "2.24.0"
\header { title = "Evening Hymn" tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 }
s = \relative c'' { \repeat unfold 3 { c2 b4 a | g2 a | b4 c d b | c1 \break } }
a = \relative c' { \repeat unfold 3 { e2 g4 f | e2 f | g4 g g g | g1 } }
t = \relative c' { \repeat unfold 3 { g2 d'4 c | c2 c | d4 c b d | e1 } }
b = \relative c { \repeat unfold 3 { c2 g4 a | c2 f, | g4 e' g g, | c1 } }
\score {
  \new ChoirStaff <<
    \new Staff { \time 4/4 \s } \new Staff { \a } \new Staff { \clef "treble_8" \t } \new Staff { \clef bass \b }
  >>
  \layout { }
}
