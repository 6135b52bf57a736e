% Writes every note head of a score, for the note truth of an engraved page: one line each,
% "note STAFF BAR NUM DEN KEY STEPS LOG DOTS DIR ACC", into the file named by noteEventsFile.
% STAFF counts the staves in the order they are made, BAR is the bar number, NUM/DEN the
% position in the bar in whole notes, KEY the MIDI key, STEPS the diatonic steps from middle
% C, LOG and DOTS the duration, DIR the stem's direction (1 up, -1 down, 0 none), ACC the
% accidental printed before the head (none, sharp, flat, natural, double-sharp, double-flat).
#(define note-events '())
#(define note-events-staves 0)
#(define (note-events-engraver context)
   (let ((staff #f) (heads '()))
     (make-engraver
      ((initialize engraver)
       (set! staff note-events-staves)
       (set! note-events-staves (1+ note-events-staves)))
      (acknowledgers
       ((note-head-interface engraver grob source)
        (let* ((event (event-cause grob))
               (pitch (ly:event-property event 'pitch))
               (dur (ly:event-property event 'duration))
               (pos (ly:context-property context 'measurePosition))
               (bar (ly:context-property context 'currentBarNumber)))
          (set! heads (cons (list grob staff bar (ly:moment-main-numerator pos) (ly:moment-main-denominator pos)
                                  (+ 60 (ly:pitch-semitones pitch)) (ly:pitch-steps pitch)
                                  (ly:duration-log dur) (ly:duration-dot-count dur))
                            heads)))))
      ((finalize engraver)
       (for-each
        (lambda (h)
          (let* ((stem (ly:grob-object (car h) 'stem))
                 (dir (if (and (ly:grob? stem) (< 0 (ly:duration-log-safe h))) (ly:grob-property stem 'direction) 0))
                 (acc (ly:grob-object (car h) 'accidental-grob))
                 (printed (if (ly:grob? acc) (accidental-name (ly:grob-property acc 'alteration)) "none")))
            (set! note-events (cons (cons dir (append (cdr h) (list printed))) note-events))))
        (reverse heads))
       (write-note-events noteEventsFile)
       (set! note-events '())))))
#(define (ly:duration-log-safe h) (list-ref h 7))
#(define (accidental-name alteration)
   (cond ((equal? alteration 1/2) "sharp") ((equal? alteration -1/2) "flat") ((equal? alteration 0) "natural")
         ((equal? alteration 1) "double-sharp") ((equal? alteration -1) "double-flat") (else "none")))
#(define (write-note-events file)
   (let ((port (open-file file "a")))
     (for-each (lambda (n)
                 (format port "note ~a ~a ~a ~a ~a ~a ~a ~a ~a ~a\n"
                         (list-ref n 1) (list-ref n 2) (list-ref n 3) (list-ref n 4) (list-ref n 5)
                         (list-ref n 6) (list-ref n 7) (list-ref n 8) (list-ref n 0) (list-ref n 9)))
               (reverse note-events))
     (close-port port)))
\layout { \context { \Staff \consists #note-events-engraver } }
