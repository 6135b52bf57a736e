% Guitar-chord diagrams of the common open and barre shapes over melodies: alone over the staff
% (in G and in B flat), under chord names (in A minor with seventh chords, and in E).
\version "2.24.0"
\include "predefined-guitar-fretboards.ly"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 }
chordsG = \chordmode { g1 | c2 d | g1 | e1:m | c1 | d1 | g2 d | g1 }
melodyG = \relative c' { \key g \major g'4 a b c | e2 d | b4 a g2 | e4 fis g2 | e'4 d c b | a2 d | b4 a g fis | g1 \bar "||" }
chordsAm = \chordmode { a1:m | d1:m7 | g1:7 | c1:maj7 | f1 | e1:7 | a1:m | a1:m }
melodyAm = \relative c'' { \key a \minor e4 c a c | d2 f | g4 f d b | c1 | a4 c f a | gis2 e | a,4 c e c | a1 \bar "||" }
chordsE = \chordmode { e2 a | b1 | e2 cis:m | a2 b | e1 | fis1:m | b1:7 | e1 }
melodyE = \relative c' { \key e \major gis'4 b e, gis | fis2 dis | e4 gis cis b | a2 b | gis4 fis e gis | a2 fis | dis4 fis a b | e,1 \bar "||" }
chordsBes = \chordmode { bes1 | es1 | f1 | bes1 | g1:m | es2 f | bes1 | bes1 }
melodyBes = \relative c'' { \key bes \major d4 c bes c | es2 g | f4 es d c | d2 bes | g4 a bes d | es2 c4 a | bes4 d c a | bes1 \bar "|." }
\score { << \new FretBoards \chordsG \new Staff \melodyG >> \layout { } }
\score { << \new ChordNames \chordsAm \new FretBoards \chordsAm \new Staff \melodyAm >> \layout { } }
\score { << \new ChordNames \chordsE \new FretBoards \chordsE \new Staff \melodyE >> \layout { } }
\score { << \new FretBoards \chordsBes \new Staff \melodyBes >> \layout { } }
\score { \new Staff { \melodyG \melodyAm \melodyE \melodyBes } \midi { \tempo 4 = 120 } }
