% Guitar-chord diagrams over melodies: two chords a measure (in C), alone over the staff (in F),
% under chord names (in D), each diagram as the engraver draws a chord it has no shape for. The
% keys follow each other as a page of one piece needs them (a new key stands for the old one).
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 }
chordsF = \chordmode { f1 | bes2 c | f1 | f1 | c1 | c1 | c1 | f1 }
melodyF = \relative c'' { \key f \major f4 e d c | bes4 a g2 | f4 g a2 | f4 e f2 | c'4 d e f | g2 f | e4 d c bes | a1 \bar "||" }
chordsD = \chordmode { d1 | g1 | a1 | d1 | b1:m | g1 | a1:7 | d1 }
melodyD = \relative c' { \key d \major fis4 e d e | g2 b | a4 g fis e | d1 | fis4 b a g | g2 b | a4 cis e cis | d1 \bar "|." }
chordsC = \chordmode { c2 a:m | f2 g | e2:m a:m | d2:m g:7 | c2 f | g2 c | f2 g:7 | c1 }
melodyC = \relative c'' { \key c \major e4 g c, e | f a g2 | e4 g a c | f,4 d g2 | e4 c f a | g2 e | a4 f d b | c1 \bar "||" }
\score { << \new FretBoards \chordsC \new Staff \melodyC >> \layout { } }
\score { << \new FretBoards \chordsF \new Staff \melodyF >> \layout { } }
\score { << \new ChordNames \chordsD \new FretBoards \chordsD \new Staff \melodyD >> \layout { } }
\score { \new Staff { \melodyC \melodyF \melodyD } \midi { \tempo 4 = 120 } }
