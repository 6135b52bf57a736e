% Pedal marks under a grand staff: Ped. and its release under the treble staff (between the
% staves) and under the bass staff.
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-last = ##f }
upper = \relative c'' { \clef treble \time 4/4
  c4\sustainOn e g c\sustainOff | b2\sustainOn g\sustainOff | a4\sustainOn f d b\sustainOff | c1 | }
lower = \relative c { \clef bass \time 4/4
  c4\sustainOn g' e c\sustainOff | g2\sustainOn d'\sustainOff | f4\sustainOn a d, g\sustainOff | c,1 | }
\score { \new PianoStaff << \new Staff \upper \new Staff \lower >> \layout { } }
