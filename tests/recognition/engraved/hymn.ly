% One staff of a hymn tune, three systems of four measures, with a title, a tempo word and two
% verses of lyrics under every note; engraved by engrave.sh for the text recognition tests.
\version "2.24.0"
\header { title = "Morning Song" tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 }
melody = \relative c'' {
  \time 4/4 \tempo "Allegro"
  g4 g a b | c2 b | a4 g a b | g1 \break
  b4 c d d | e2 d | c4 b a a | g1 \break
  g4 a b c | d2 c | b4 a g a | g1 \bar "|."
}
verseOne = \lyricmode {
  Wake and sing the day is here the light is come
  up on the land hill and field are glad a -- gain
  all the wood -- land hears the morn -- ing song of joy
}
verseTwo = \lyricmode {
  Lift your eyes and see the sun gold -- en o -- ver
  all the sea the birds are wak -- ing in the trees
  all the riv -- ers run to play and sing with glee
}
\score {
  <<
    \new Staff { \new Voice = "tune" { \melody } }
    \new Lyrics \lyricsto "tune" { \verseOne }
    \new Lyrics \lyricsto "tune" { \verseTwo }
  >>
  \layout { }
}
