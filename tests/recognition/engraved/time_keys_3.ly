% Every time signature after every key, page 3 of 3 (written by time_keys.py): one-staff
% systems of five signatures, one at the start and four changes within; key changes
% with their cancelling naturals, no signatures warning of a change at a line end.
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-right = ##f systems-per-page = 13
  system-system-spacing.basic-distance = #9 }
music = \fixed c' { \clef treble
  \set Staff.explicitKeySignatureVisibility = #end-of-line-invisible
  \override Staff.TimeSignature.break-visibility = #end-of-line-invisible
  \override Staff.KeyCancellation.break-visibility = #center-visible
  \key aes \major \defaultTimeSignature \time 4/4 g2 bes2 |
  \numericTimeSignature \time 2/4 des'4 f'4 |
  \key ees \major \numericTimeSignature \time 3/2 f2 aes2 c'2 |
  \key bes \major \numericTimeSignature \time 2/2 ees'2 ees2 |
  \key f \major \defaultTimeSignature \time 4/4 g2 bes2 | \break
  \key des \major \numericTimeSignature \time 2/2 des'2 f'2 |
  \numericTimeSignature \time 3/4 f4 aes4 c'4 |
  \key ges \major \defaultTimeSignature \time 2/2 ees'2 ees2 |
  \key ces \major \numericTimeSignature \time 4/4 ges2 bes2 |
  \key c \major \numericTimeSignature \time 5/4 d'2. f'2 | \break
  \key ges \major \numericTimeSignature \time 3/2 f2 aes2 ces'2 |
  \key g \major \numericTimeSignature \time 6/4 e'2. e2. |
  \key d \major \numericTimeSignature \time 3/8 g4. |
  \key a \major \numericTimeSignature \time 6/8 b4. d'4. |
  \key e \major \numericTimeSignature \time 9/8 fis'4. fis4. a4. | \break
  \key ces \major \numericTimeSignature \time 2/4 ces'4 ees'4 |
  \key b \major \numericTimeSignature \time 12/8 e2. gis2. |
  \key fis \major \defaultTimeSignature \time 4/4 b2 dis'2 |
  \key cis \major \numericTimeSignature \time 2/2 fis'2 fis2 |
  \key f \major \numericTimeSignature \time 3/2 a2 c'2 e'2 | \break
  \key c \major \numericTimeSignature \time 3/4 e4 g4 b4 |
  \key bes \major \numericTimeSignature \time 2/4 d'4 f'4 |
  \key ees \major \numericTimeSignature \time 3/4 f4 aes4 c'4 |
  \key aes \major \defaultTimeSignature \time 2/2 ees'2 ees2 |
  \key des \major \numericTimeSignature \time 4/4 ges2 bes2 | \break
  \key g \major \defaultTimeSignature \time 2/2 d'2 fis'2 |
  \key ges \major \numericTimeSignature \time 5/4 f2. aes2 |
  \key ces \major \numericTimeSignature \time 6/4 ces'2. ees'2. |
  \key c \major \numericTimeSignature \time 3/8 e4. |
  \key g \major \numericTimeSignature \time 6/8 g4. b4. | \break
  \key d \major \numericTimeSignature \time 4/4 d'2 fis'2 |
  \numericTimeSignature \time 9/8 fis4. a4. cis'4. |
  \key a \major \numericTimeSignature \time 12/8 e'2. e2. |
  \key e \major \defaultTimeSignature \time 4/4 gis2 b2 |
  \key b \major \numericTimeSignature \time 2/2 dis'2 fis'2 | \break
  \key a \major \numericTimeSignature \time 5/4 fis2. a2 |
  \key fis \major \numericTimeSignature \time 3/2 cis'2 eis'2 eis2 |
  \key cis \major \numericTimeSignature \time 2/4 gis4 bis4 |
  \key f \major \numericTimeSignature \time 3/4 d'4 f'4 f4 |
  \key bes \major \defaultTimeSignature \time 2/2 a2 c'2 | \break
  \key e \major \numericTimeSignature \time 6/4 e'2. e2. |
  \key ees \major \numericTimeSignature \time 4/4 g2 bes2 |
  \key aes \major \numericTimeSignature \time 5/4 des'2. f'2 |
  \key des \major \numericTimeSignature \time 6/4 f2. aes2. |
  \key ges \major \numericTimeSignature \time 3/8 ces'4. | \break
  \key b \major \numericTimeSignature \time 3/8 e'4. |
  \key ces \major \numericTimeSignature \time 6/8 ees4. ges4. |
  \key c \major \numericTimeSignature \time 9/8 b4. d'4. f'4. |
  \key g \major \numericTimeSignature \time 12/8 fis2. a2. |
  \key d \major \defaultTimeSignature \time 4/4 cis'2 e'2 | \break
  \key fis \major \numericTimeSignature \time 6/8 eis4. gis4. |
  \key a \major \numericTimeSignature \time 2/2 b2 d'2 |
  \key e \major \numericTimeSignature \time 3/2 fis'2 fis2 a2 |
  \key b \major \numericTimeSignature \time 2/4 cis'4 e'4 |
  \key fis \major \numericTimeSignature \time 3/4 eis4 gis4 b4 | \break
  \key cis \major \numericTimeSignature \time 9/8 dis'4. fis'4. fis4. |
  \defaultTimeSignature \time 2/2 ais2 cis'2 |
  \key f \major \numericTimeSignature \time 4/4 e'2 e2 |
  \key bes \major \numericTimeSignature \time 5/4 g2. bes2 |
  \key ees \major \numericTimeSignature \time 6/4 d'2. f'2. | \break
  \key f \major \numericTimeSignature \time 12/8 f2. a2. |
  \key aes \major \numericTimeSignature \time 3/8 c'4. |
  \key des \major \numericTimeSignature \time 6/8 ees'4. ees4. |
  \key ges \major \numericTimeSignature \time 9/8 ges4. bes4. des'4. |
  \key ces \major \numericTimeSignature \time 12/8 fes'2. fes2. | \break
  \bar "|." }
\score { \new Staff \music \layout { } }
\score { \new Staff \music \midi { \tempo 4 = 120 } }
