% First and second endings at line breaks: the first ending closes the first system and the
% second opens the next; the third system opens with a first ending and closes with the second;
% the fourth closes with a first ending and the second opens the last. Played against
% lilypond's MIDI with the repeats unfolded (read with endings), and against the same music
% with each repeat holding its first ending and the second ending after it (read without).
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-last = ##f }
music = \relative c'' { \clef treble \key f \major \time 4/4
  \repeat volta 2 { c4 d e f | g2 e | }
  \alternative { { d4 c bes a \break } { d4 e c2 | } }
  e4 f g a | \repeat volta 2 { bes2 g | a4 g f e \break }
  \alternative { { d1 | } { f4 e d bes \break } }
  c1 | \repeat volta 2 { f4 g a bes | c2 a | }
  \alternative { { g4 f e d \break } { g4 a f2 | } }
  a4 g f2 | f1 \bar "|." }
plain = \relative c'' { \clef treble \key f \major \time 4/4
  \repeat volta 2 { c4 d e f | g2 e | d4 c bes a } d4 e c2 |
  e4 f g a | \repeat volta 2 { bes2 g | a4 g f e | d1 } f4 e d bes |
  c1 | \repeat volta 2 { f4 g a bes | c2 a | g4 f e d } g4 a f2 |
  a4 g f2 | f1 }
\score { \new Staff \music \layout { } }
\score { \unfoldRepeats \new Staff \music \midi { \tempo 4 = 120 } }
\book { \bookOutputSuffix "plain" \score { \unfoldRepeats \new Staff \plain \midi { \tempo 4 = 120 } } }
