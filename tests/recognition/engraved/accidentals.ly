% Accidentals in front of notes: sharps, flats, naturals, double sharps and double flats on
% lines and spaces, on ledger lines and in chords, for a piano's grand staves, five systems.
\version "2.24.0"
\header { title = "Accidentals" tagline = ##f }
\paper { #(set-paper-size "letter") indent = 0 }
rh = \relative c'' {
  cis4 c a ais | bes b d des | eisis e geses g | fis f aes a \break
  <c e gis>4 <d fis a> <ees g bes> <e gis b> | cis' c ais a | <f, aes c>2 <fis a cis> | dis'4 d des c \break
  b4 bes aisis a | <cis e>4 <c ees> <b dis> <bes d> | ges'4 g gis g | e4 eis e ees \break
  a,4 ais a aes | <d f a>2 <des f aes> | fisis4 fis f fes | c'4 ces c cis \break
  <e, gis b>4 <e g b> <ees g bes> <e g c> | bisis4 b bes beses | f'4 fis g gis | a1 \break
}
lh = \relative c {
  c4 cis e, ees | g gis b bes | d dis f fisis | a aes eeses e \break
  <c e g>4 <cis e a> <c ees g> <b dis fis> | g2 gis | a4 aes g ges | f4 fis f e \break
  d4 des c ces | <a c e>2 <aes c ees> | bes4 b bisis b | e,4 eis e ees \break
  g4 gis g ges | <f a c>2 <fis a cis> | d'4 dis d des | c1 \break
  c4 cis c ces | <g b d>2 <ges bes des> | a4 ais a aes | g1 \break
}
#(define (bar-attributes grob)
   (list (cons 'class (symbol->string (grob::name grob)))
         (cons 'data-glyph (ly:grob-property grob 'glyph-name ""))))
barAttributes = \layout { \context { \Score
  \override BarLine.output-attributes = #bar-attributes
  \override SpanBar.output-attributes = #bar-attributes
  \override SystemStartBar.output-attributes = #bar-attributes } }
\score {
  \new PianoStaff << \new Staff { \clef treble \time 4/4 \rh } \new Staff { \clef bass \time 4/4 \lh } >>
  \layout { \barAttributes }
}
