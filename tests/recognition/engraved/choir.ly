% Four voices on four staves joined by a bracket, three systems.
\version "2.24.0"
\header { title = "Evening Hymn" tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 }
soprano = \relative c'' { \repeat unfold 3 { c2 b4 a | g2 a | b4 c d b | c1 \break } }
alto = \relative c' { \repeat unfold 3 { e2 g4 f | e2 f | g4 g g g | g1 } }
tenor = \relative c' { \repeat unfold 3 { g2 d'4 c | c2 c | d4 c b d | e1 } }
bassVoice = \relative c { \repeat unfold 3 { c2 g4 a | c2 f, | g4 e' g g, | c1 } }
% Bars carry their kind in the SVG engraving, from which engrave.sh takes the barlines' truth.
#(define (bar-attributes grob)
   (list (cons 'class (symbol->string (grob::name grob)))
         (cons 'data-glyph (ly:grob-property grob 'glyph-name ""))))
barAttributes = \layout { \context { \Score
  \override BarLine.output-attributes = #bar-attributes
  \override SpanBar.output-attributes = #bar-attributes
  \override SystemStartBar.output-attributes = #bar-attributes } }
\score {
  \new ChoirStaff <<
    \new Staff { \time 4/4 \soprano } \new Staff { \alto } \new Staff { \clef "treble_8" \tenor } \new Staff { \clef bass \bassVoice }
  >>
  \layout { \barAttributes }
}
