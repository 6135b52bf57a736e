\version "2.24.0"
% A song of whole words: LilyPond writes each word as a lyric event of its own, with no
% blank after it and no mark of a syllable that goes on ("hel -- lo" is written "hel", "lo").
\score {
  <<
    \new Voice = "tune" { \relative c'' { \time 4/4 g4 e8 g a4 g8 e | f4 d8 f e4 c | g'4 g8 g a4 b | c1 } }
    \new Lyrics \lyricsto "tune" { Girls and boys come out to play, the moon doth shine as bright as day, hel -- lo __ }
  >>
  \midi { }
}
