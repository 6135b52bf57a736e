% Keys in the alto and bass clefs: a viola and a cello through seven sharps and seven flats, a
% key change within a system followed by a new time signature, and keys changed at a line break.
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-last = ##f }
viola = \fixed c' { \clef alto \key cis \major \time 4/4
  cis8 dis eis fis gis ais bis cis' | cis'2 gis | \key ces \major \time 3/4 ces4 des es | fes4 ges aes | \break
  bes4 aes ges | fes2. | \key a \major \time 4/4 a8 b cis' d' e' fis' gis' a' | a1 | \break
  \key ees \major ees4 f g aes | bes2 ees | \key e \major \time 2/4 e4 fis | gis4 b | \break
  \key c \major \time 4/4 c4 d e f | g1 \bar "|." }
cello = \fixed c { \clef bass \key cis \major \time 4/4
  cis8 dis eis fis gis ais bis cis' | cis'2 cis | \key ces \major \time 3/4 ces4 des es | fes4 ges aes | \break
  bes4 aes ges | ces2. | \key a \major \time 4/4 a8 b cis' d' e' fis' gis' a' | a,1 | \break
  \key ees \major ees4 f g aes | bes2 ees | \key e \major \time 2/4 e4 b, | e4 gis | \break
  \key c \major \time 4/4 c4 b, a, g, | c1 \bar "|." }
music = \new StaffGroup << \new Staff \viola \new Staff \cello >>
\score { \music \layout { } }
\score { \music \midi { \tempo 4 = 100 } }
