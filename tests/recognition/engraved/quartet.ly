% Four strings on four staves joined by a bracket, three systems: the viola in the alto clef
% and the cello in the tenor clef, with two flats.
\version "2.24.0"
\header { title = "Quartet" tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 }
violinOne = \relative c'' { \repeat unfold 3 { bes2 c4 d | f2 es | d4 c bes c | d1 \break } }
violinTwo = \relative c'' { \repeat unfold 3 { f2 f4 f | bes2 g | f4 es d es | f1 } }
viola = \relative c' { \repeat unfold 3 { d2 es4 f | d2 bes | bes4 c f f | f1 } }
cello = \relative c' { \repeat unfold 3 { bes2 a4 bes | bes2 es, | f4 g bes a | bes1 } }
% Bars carry their kind in the SVG engraving, from which engrave.sh takes the barlines' truth.
#(define (bar-attributes grob)
   (list (cons 'class (symbol->string (grob::name grob)))
         (cons 'data-glyph (ly:grob-property grob 'glyph-name ""))))
barAttributes = \layout { \context { \Score
  \override BarLine.output-attributes = #bar-attributes
  \override SpanBar.output-attributes = #bar-attributes
  \override SystemStartBar.output-attributes = #bar-attributes } }
\score {
  \new StaffGroup <<
    \new Staff { \time 4/4 \key bes \major \violinOne }
    \new Staff { \key bes \major \violinTwo }
    \new Staff { \clef alto \key bes \major \viola }
    \new Staff { \clef tenor \key bes \major \cello }
  >>
  \layout { \barAttributes }
}
