% Line symbols: ties within a measure, across barlines and a line break, a note held over
% several measures, chords with ties; slurs over two to eight notes above and below; hairpins
% under the notes, alone and after a dynamic.
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-last = ##f }
music = \relative c'' { \clef treble \key c \major \time 4/4
  c4 e~ e d | g2~ g8 f( e d) | c4( d e f) | g1~ | \break
  g1~ | g2 a4\< b | c2.\! r4 | e,4\> d c2\! | \break
  <c e>2~ <c e>4 g'( | a b c d) | e2\p\< d4 c | b1\! | \break
  a8( g f e d4) c~ | c4 d\> e f | g1\! | c,1 | \bar "|." }
\score { \new Staff \music \layout { } }
\score { \new Staff \music \midi { \tempo 4 = 120 } }
