% One staff, two systems of four measures, under a title, a composer line and a tempo word, as
% the first page of a song prints them; engraved by engrave.sh for the test that a recognised
% title, composer and tempo word reach the score's page.
\version "2.24.0"
\header { title = "Evening Song" composer = "Anna Berg" tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 }
\score {
  \new Staff \relative c'' {
    \clef treble \key f \major \time 3/4 \tempo "Andante"
    c4 a f | g2 a4 | bes4 a g | f2. \break
    a4 c f | e2 d4 | c4 bes g | f2. \bar "|."
  }
  \layout { }
}
