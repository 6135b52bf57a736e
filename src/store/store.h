#pragma once
// The notation store: one score in movable memory blocks, walked and changed through cursor
// rows. Include this header for the whole interface, or the one header of a concern:
//
//   store_limits.h       limits, depth codes, staff-block and record sizes
//   rect16.h             Rect16 and its functions
//   store_units.h        a score's units and the geometry of its page image
//   score_tables.h       PageFormat, stave templates, staff lists, instrument table
//   staff_block.h        StaffBlock and SymbolRecord byte layouts, field helpers
//   score_blocks.h       ScoreHeader, ScorePart, ScorePage, ScoreSystem, rows, CScoreStore
//   store_blocks.h       a store's life, blocks, staff-block growth, accessors
//   store_rows.h         navigation of the cursor rows, saved positions
//   store_structure.h    inserting and removing parts, pages, systems, staves
//   symbol_kinds.h       the 48 kinds, chord spans, record ids
//   record_stream.h      walking and changing a staff's record stream
//   record_positions.h   records by x and by point
//   measure_numbers.h    measure numbers of a score-part
//   articulations.h     articulations, accidentals, the notes an arpeggio plays
//   barlines.h           barlines across a system, the barline pass, sequence times
//   staff_line.h         measure boundaries, walks along a staff line across systems
//   undo_history.h       the undo history: recording, undo and redo, trimming
//   undo_files.h         whole-score snapshots and where they are kept
//   header_versions.h    score-header versions, the work copy of a structure edit
//   voice_structure.h    cross-staff voice counters, undo scopes of tied notes
//   store_context.h      what store-level code needs of a score context
//   row_guards.h         stack guards that put cursor rows back
//   symbol_cursor.h      the symbol cursor base
//   symbol_groups.h      symbols of several records: groups, beam groups, pairs
//   line_groups.h        pedal lines and line spanners
//   text_pool.h          text records and the text pool of a staff block
//   chord_cursors.h      chord-column, stem and note cursors
//   arpeggios.h          arpeggios and their two-staff links
//   chord_editing.h      deleting, changing and moving chords and notes, the delete tool
//   chord_insertion.h    entering chords, stems, notes and whole-measure rests
//   stem_groups.h        beam groups, tuplets and grace notes
//   stem_links.h         stem links across barlines, store-side stem-link entries
//   stem_layout.h        the stems of a column side by side, note lookups by point
//   markings.h           markings over a stretch, dynamics, tempo words, repeat marks
//   playback_values.h    the playback values marks take when placed
//   tagged_cursors.h     cursors of the simple tagged kinds
//   tempo_marks.h        tempo marks and tempo conversions
//   text_styles.h        the text styles a score's texts name
//   score_editor_bridge.h      what the store asks of the score editor
//   score_controller_bridge.h  what the store asks of the graphical controllers
//   selection.h          selection marks by level and record, level navigation
//   staff_scanners.h     scanners and locators of staves, measures, beam groups and notes
//   staff_signatures.h   leading signatures of a system, normalising a staff's signatures
//   signatures.h         clefs, key and time signatures, the Unify passes, records at a point
//   system_spacing.h     re-spacing and rescaling a staff's records, aligning signatures
//   vez_doc_settings.h   the store's view of the VEZDocument settings block
//   view_utilities.h     controller band heights, redraw records, pixels to inches
//
// The store keeps no state of its own outside a score: every operation works on the score of
// the header (or context) it is handed, with that score's units, page geometry, symbol ids
// and settings. One score is worked on by one thread at a time; two scores can be worked on
// side by side.

#include "store/arpeggios.h"
#include "store/articulations.h"
#include "store/barlines.h"
#include "store/chord_cursors.h"
#include "store/chord_editing.h"
#include "store/chord_insertion.h"
#include "store/header_versions.h"
#include "store/line_groups.h"
#include "store/markings.h"
#include "store/measure_numbers.h"
#include "store/playback_values.h"
#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/rect16.h"
#include "store/row_guards.h"
#include "store/score_blocks.h"
#include "store/score_controller_bridge.h"
#include "store/score_editor_bridge.h"
#include "store/score_tables.h"
#include "store/selection.h"
#include "store/signatures.h"
#include "store/staff_block.h"
#include "store/staff_line.h"
#include "store/staff_scanners.h"
#include "store/staff_signatures.h"
#include "store/stem_groups.h"
#include "store/stem_layout.h"
#include "store/stem_links.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_units.h"
#include "store/store_limits.h"
#include "store/store_rows.h"
#include "store/store_structure.h"
#include "store/symbol_cursor.h"
#include "store/symbol_groups.h"
#include "store/symbol_kinds.h"
#include "store/system_spacing.h"
#include "store/tagged_cursors.h"
#include "store/tempo_marks.h"
#include "store/text_pool.h"
#include "store/text_styles.h"
#include "store/undo_files.h"
#include "store/undo_history.h"
#include "store/vez_doc_settings.h"
#include "store/view_utilities.h"
#include "store/voice_structure.h"
