% Three voices on one staff: one with stems up, two with stems down on the same beats, so that
% a chord column holds three stems.
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-last = ##f }
\score { \new Staff << \clef treble \time 4/4
  \new Voice { \voiceOne e''4 f'' g'' a'' | e''2 g'' | e''4 f'' g'' a'' | c'''1 }
  \new Voice { \voiceTwo c'4 d' e' f' | c'2 e' | c'4 d' e' f' | c'1 }
  \new Voice { \voiceFour a'4 b' c'' d'' | g'2 b' | g'4 a' b' c'' | g'1 } >>
  \layout { } }
