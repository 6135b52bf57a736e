% One staff, ten systems of four measures each, with a title; the second system is repeated,
% the third has a double barline and the last ends with a final barline.
\version "2.24.0"
\header { title = "Morning Walk" composer = "Vuvoze tests" tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-last = ##f }
phrase = \relative c'' { c4 d e f | g2 e4 c | d8 e f g a4 g | f2. r4 | }
halves = \relative c'' { c4 d e f | g2 e4 c \bar "||" d8 e f g a4 g | f2. r4 | }
% Bars carry their kind in the SVG engraving, from which engrave.sh takes the barlines' truth.
#(define (bar-attributes grob)
   (list (cons 'class (symbol->string (grob::name grob)))
         (cons 'data-glyph (ly:grob-property grob 'glyph-name ""))))
barAttributes = \layout { \context { \Score
  \override BarLine.output-attributes = #bar-attributes
  \override SpanBar.output-attributes = #bar-attributes
  \override SystemStartBar.output-attributes = #bar-attributes } }
\score {
  \new Staff { \clef treble \key g \major \time 4/4
    \phrase \break
    \repeat volta 2 { \phrase } \break
    \halves \break
    \repeat unfold 6 { \phrase \break }
    \phrase \bar "|." }
  \layout { \barAttributes }
}
