% Key changes: to C major at a line break (the cancelling naturals end the system before), from
% one sharp to two and back to none within a system, to flats and to C again at a break.
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-last = ##f }
\score {
  \new Staff { \clef treble \key g \major \time 4/4
    \relative c'' { g4 a b c | d2 b4 g | fis4 g a fis | g1 | \break
    \key c \major
    c4 b a g | f4 e d f | \key g \major e4 fis g fis | \key d \major e4 cis d2 | \break
    fis4 e d cis | d4 c b a | \key c \major b4 c d f | e1 | \break
    \key f \major
    f4 g a bes | c4 bes a g | \key bes \major f4 es d es | f1 | \break
    \key c \major
    e4 f g f | e4 d c b | c4 d e f | c1 | \bar "|." } }
  \layout { }
  \midi { \tempo 4 = 120 }
}
