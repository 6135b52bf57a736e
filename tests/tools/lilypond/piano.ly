\version "2.24.0"
\score { \new PianoStaff << \new Staff \relative c'' { \time 4/4 c4 b8 a g4 e | f2 g | c1 } \new Staff { \clef bass \relative c { c2 g' | a4 f g g, | c1 } } >> \midi { } }
