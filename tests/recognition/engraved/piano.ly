% A piano piece: grand staves joined by a brace, five systems.
\version "2.24.0"
\header { title = "Little Prelude" tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 }
rh = \relative c'' { \repeat unfold 5 { e8 d c d e e e4 | d8 d d4 e8 g g4 | c,4 e g c | b2 a \break } }
lh = \relative c { \repeat unfold 5 { c4 <e g> c <e g> | g,4 <d' f> c <e g> | a,4 c e a | g,2 f' } }
% Bars carry their kind in the SVG engraving, from which engrave.sh takes the barlines' truth.
#(define (bar-attributes grob)
   (list (cons 'class (symbol->string (grob::name grob)))
         (cons 'data-glyph (ly:grob-property grob 'glyph-name ""))))
barAttributes = \layout { \context { \Score
  \override BarLine.output-attributes = #bar-attributes
  \override SpanBar.output-attributes = #bar-attributes
  \override SystemStartBar.output-attributes = #bar-attributes } }
\score {
  \new PianoStaff << \new Staff { \clef treble \time 4/4 \rh } \new Staff { \clef bass \lh } >>
  \layout { \barAttributes }
}
