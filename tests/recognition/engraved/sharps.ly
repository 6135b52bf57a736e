% Scales through key changes: seven sharps cancelled by seven naturals at a change to C major
% within a system and at a line break, seven flats cancelled likewise, and four sharps to one.
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-last = ##f }
music = \fixed c' { \clef treble \time 4/4
  \key cis \major cis8 dis eis fis gis ais bis cis' | b4 ais gis fis | \key c \major c8 d e f g a b c' | b4 a g f | \break
  \key cis \major cis8 dis eis fis gis ais bis cis' | cis'1 | \key a \major a8 b cis' d' e' fis' gis' a' | a1 | \break
  \key c \major c8 d e f g a b c' | c'1 | \key ces \major ces8 des es fes ges aes bes ces' | ces'1 | \break
  \key c \major c'8 d' e' f' g' a' b' c'' | b'4 a' g' f' | \key e \major e8 fis gis a b cis' dis' e' | \key g \major d'4 c' b a | \break
  \key cis \major cis''8 b' ais' gis' fis' eis' dis' cis' | dis'4 eis' fis' gis' | ais'4 gis' fis' eis' | cis'1 \bar "|." }
\score { \new Staff \music \layout { } }
\score { \new Staff \music \midi { \tempo 4 = 100 } }
