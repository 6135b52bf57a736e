\version "2.24.0"
% A piano piece of sixteenth runs full of sharps, flats and naturals in both hands, as another
% program exports it: each staff a track of its own, the key and metre on the first.
\score {
  \new PianoStaff <<
    \new Staff \relative c'' {
      \key g \major \time 4/4
      c16 cis d dis e f fis g gis a ais b c b bes a |
      aes g ges f e ees d des c b bes a aes g ges f |
      fis'16 g gis a bes b c cis d cis c b bes a aes g |
      g4 f8 fis e4 ees | d1
    }
    \new Staff \relative c {
      \clef bass \key g \major
      c8 e g e c2 |
      c,16 cis d dis e f fis g gis a ais b c cis d dis |
      e4 ees d des |
      c16 b bes a aes g ges f e ees d des c b bes a |
      g1
    }
  >>
  \midi { }
}
