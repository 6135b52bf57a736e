% The source of birthday_lyrics.mid (lilypond -dmidi-extension=mid birthday_lyrics.ly): a
% tune in 3/4 whose lyrics LilyPond writes as lyric events in a track of their own; the fourth
% measure has notes but no text.
\version "2.24.0"
\score {
  <<
    \new Staff \new Voice = "v" { \time 3/4 c'4 c'8 d'8 c'4 | f'4 e'2 | c'4 c'8 d'8 c'4 | g'2. | f'2. }
    \new Lyrics \lyricsto "v" { Hap -- py birth -- day to you, Hap -- py birth -- day \skip 1 you }
  >>
  \midi { }
}
