% Rests of every value, whole and half notes on and off lines, notes with one to five flags,
% arpeggios, dynamics from pp to sf and pedal marks, on single staves; the SVG engraving of
% the same source gives each symbol's class and box (svg_symbols.py).
\version "2.24.0"
\header { tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 ragged-right = ##f }
#(define (sym-attributes grob)
   (let ((g (ly:grob-property grob 'glyph-name ""))
         (t (ly:grob-property grob 'text "")))
     (list (cons 'class (symbol->string (grob::name grob)))
           (cons 'data-log (number->string (ly:grob-property grob 'duration-log 0)))
           (cons 'data-glyph (if (string? g) g ""))
           (cons 'data-text (if (markup? t) (markup->string t) "")))))
symAttributes = \layout { \context { \Score
  \override Rest.output-attributes = #sym-attributes
  \override MultiMeasureRest.output-attributes = #sym-attributes
  \override NoteHead.output-attributes = #sym-attributes
  \override Flag.output-attributes = #sym-attributes
  \override DynamicText.output-attributes = #sym-attributes
  \override SustainPedal.output-attributes = #sym-attributes
  \override Arpeggio.output-attributes = #sym-attributes } }
line = \relative c'' {
  \cadenzaOn
  r1 r2 r4 r8 r16 r32 r64 \bar "|"
  b1 c1 b2 c2 \bar "|"
  <e, g b>4\arpeggio <d f a c>4\arpeggio \bar "|"
  \stemUp g8 g16 g32 g64 g128 \stemNeutral \bar "|" \break
  c'1\pp c1\p c1\mp c1\mf c1\f c1\ff c1\sf \bar "|"
  c1\sustainOn c1\sustainOff \bar "|" \break
}
\score {
  \new Staff { \clef treble \repeat unfold 5 { \line } }
  \layout { \symAttributes }
}
