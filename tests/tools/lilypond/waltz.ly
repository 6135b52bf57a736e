\version "2.24.0"
\score { \relative c' { \time 3/4 \key d \major d4. e8 fis4 | g2 a4~ | a4 b8 ais b4 | d2. \bar "|." } \midi { } }
