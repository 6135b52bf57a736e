% Down-bow and up-bow marks over quarter notes on every staff position from the C below the
% staff to the C two ledger lines above it, in F major; the last line the same positions with
% the marks the other way round.
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-last = ##f }
music = \relative c' { \clef treble \key f \major \time 4/4
  c4\downbow d\upbow e\downbow f\upbow | g\downbow a\upbow bes\downbow c\upbow |
  d\downbow e\upbow f\downbow g\upbow | a\downbow bes\upbow c\downbow r | \break
  c,,4\upbow d\downbow e\upbow f\downbow | g\upbow a\downbow bes\upbow c\downbow |
  d\upbow e\downbow f\upbow g\downbow | a\upbow bes\downbow c\upbow r | \break
  f,4\downbow e\upbow d\downbow c\upbow | f4\downbow e\upbow d\downbow c\upbow | f1 \bar "|." }
\score { \new Staff \music \layout { } }
\score { \new Staff \music \midi { \tempo 4 = 100 } }
