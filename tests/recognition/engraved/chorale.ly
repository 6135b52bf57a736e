% A four-part chorale on two staves, two voices a staff, in half and quarter notes, engraved at a
% small staff size and rendered at 200 dpi by engrave.sh: the stems of its half notes are a pixel
% wide there.
\version "2.24.0"
#(set-global-staff-size 17)
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-last = ##f }
soprano = \relative c'' { \key g \major \time 4/4 g2 a4 b | c2 b | a4 b c a | g1 | \break
  b2 c4 d | e2 d | c4 b a a | g1 | \break
  d'2 b4 g | a2 fis | g4 a b c | d1 | \break
  b2 a4 g | c2 b | a4 g fis fis | g1 \bar "|." }
alto = \relative c' { \key g \major d2 fis4 g | g2 g | e4 g g fis | d1 |
  g2 a4 g | g2 g | e4 g g fis | d1 |
  g2 g4 d | e2 d | d4 fis g a | b1 |
  g2 e4 e | e2 d | e4 e d c | b1 }
tenor = \relative c' { \key g \major \clef bass b2 d4 d | e2 d | c4 d e d | b1 |
  d2 e4 d | c2 b | c4 d e d | b1 |
  b2 d4 b | c2 a | b4 d d e | fis1 |
  d2 c4 b | a2 g | c4 b a a | g1 }
bassVoice = \relative c { \key g \major \clef bass g2 d4 g | c,2 g' | a4 g c, d | g,1 |
  g'2 fis4 g | c,2 g' | a4 g c, d | g,1 |
  g'2 g4 g | c,2 d | g4 fis g a | b1 |
  e,2 a4 e | a,2 b | c4 c d d | g,1 }
\score {
  \new PianoStaff <<
    \new Staff << \new Voice { \voiceOne \soprano } \new Voice { \voiceTwo \alto } >>
    \new Staff << \new Voice { \voiceOne \tenor } \new Voice { \voiceTwo \bassVoice } >>
  >>
  \layout { } \midi { \tempo 4 = 80 }
}
