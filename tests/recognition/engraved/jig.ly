% A melody in 6/8 that changes to 3/4 for its last measures: printed light (engrave.sh thins
% its strokes), its time signatures must still be read or every measure after them drifts.
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 }
\score {
  \new Staff { \time 6/8 \relative c'' { \repeat unfold 5 { c8 d e f4 g8 | a4. g4. | } \time 3/4 c4 b a | g2. | e4 f g | c2. } }
  \layout {} \midi {}
}
