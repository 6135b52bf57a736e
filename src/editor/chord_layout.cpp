#include "editor/chord_layout.h"

#include <algorithm>
#include <vector>

#include "editor/beam_layout.h"
#include "editor/column_sketch.h"
#include "editor/column_walk.h"
#include "editor/tuplet_layout.h"
#include "notation/note_placement.h"
#include "notation/symbol_extents.h"
#include "notation/symbol_tables.h"
#include "store/arpeggios.h"
#include "store/chord_cursors.h"
#include "store/note_heads.h"
#include "store/staff_frame.h"
#include "store/stem_groups.h"
#include "store/store_context.h"
#include "store/symbol_kinds.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {

namespace {

constexpr int kStemValueByte = 16;
constexpr int kStemDotsByte = 17;           // low nibble: augmentation dots
constexpr int kFirstArticulationByte = 21;  // 21 ... 25: articulations
constexpr int kLastArticulationByte = 25;
constexpr uint8_t kArticulationBothSides = 0x03;  // byte 25: room above and below the staff
constexpr int kNoteAccidentalByte = 12;

// Percentages of the staff height.
constexpr int kDotPercent = 16;     // one dot's room
constexpr int kDotGapPercent = 10;  // and the gap before the first
// An articulation widens a stem's box by a line space on each side and four above and below;
// one that needs room on both sides of the staff reaches two spaces beyond it.
constexpr int kArticulationSideSpaces = 1;
constexpr int kArticulationVerticalSpaces = 4;
constexpr int kArticulationBeyondStaffSpaces = 2;
int Percent(int p, int height) { return (p * height + 50) / 100; }

// The room the dots of a stem take right of its heads, on a staff of height H.
int DotsWidth(int dots, int H) { return dots ? dots * Percent(kDotPercent, H) + Percent(kDotGapPercent, H) : 0; }

// The box of an accidental beside a head, its right edge a unit left of the heads' left edge.
Rect AccidentalBoxOfCode(int code, bool grace, const Rect& head, int headsLeft, const CSymbolExtents& extents,
                         int unit, int spacing) {
  int32_t acc[kMaxLookupColumns] = {};
  LookupSymbolColumn(code, grace ? SmallAccidentalGlyphLookup : AccidentalGlyphLookup, acc);
  const int q = extents.GetHeight(acc[0], 0), v = extents.GetWidth(acc[0], 0);
  return AccidentalBoxBeside(head, acc[0], q, v, headsLeft, unit, spacing);
}

// Union that ignores empty rectangles, as a column's rectangle starts empty.
void UnionInto(Rect& into, const Rect& r) {
  if (r.IsEmpty()) return;
  if (into.IsEmpty()) {
    into = r;
    return;
  }
  into.left = std::min(into.left, r.left);
  into.top = std::min(into.top, r.top);
  into.right = std::max(into.right, r.right);
  into.bottom = std::max(into.bottom, r.bottom);
}

Rect RecordRect(const SymbolRecord* r) {
  return {r->m_rcBounds.left, r->m_rcBounds.top, r->m_rcBounds.right, r->m_rcBounds.bottom};
}

bool HasArticulation(const SymbolRecord* stem) {
  for (int b = kFirstArticulationByte; b <= kLastArticulationByte; ++b)
    if (RecU8(stem, b)) return true;
  return false;
}

// Keeps or removes the column's arpeggio after its stems changed: an arpeggio over a single
// note on one staff means nothing and goes; one that still spans notes is fitted again.
void KeepArpeggio(CStoreContext& context, int row, int column, int arpeggioStems, int arpeggioNotes, int stems,
                  int singleNoteStems, bool anyNotes) {
  const bool lone = stems == 1 && singleNoteStems == 1;
  CVrteCursor chord(&context, row, column);
  CArpgCursor arpeggio;
  if (!chord.FindArpeggio(&arpeggio)) return;
  SymbolRecord* a = arpeggio.GetRecord();
  if (!a || (a->m_bFlags & kRecordSelected)) return;  // a selected arpeggio is the user's: left alone
  const bool oneStaff = RecU8(a, kArpeggioFirstStaffOffset) == RecU8(a, kArpeggioLastStaffOffset);
  if (arpeggioStems > 0 && !lone) {
    if (oneStaff && arpeggioStems == 1 && arpeggioNotes == 1)
      arpeggio.RemoveWithMarks();
    else
      arpeggio.FitToStems();
  } else if ((arpeggioStems == 0 && anyNotes) || lone) {
    if (lone && !oneStaff) {
      arpeggio.FitToStems();
    } else if (oneStaff) {
      if (lone)
        arpeggio.RemoveWithMarks();
      else
        arpeggio.Remove();
    }
  }
}

// The group records a stem carries: they follow it up to its first note.
struct StemGroups {
  bool startsBeam = false;    // a "beam" head
  bool startsTuplet = false;  // a "tupl" head
  int tuplet = -1;            // the head of its tuplet group (through a "tup~", found by its id)
};

StemGroups GroupsOfStem(CStoreContext& context, int row, int stem) {
  StemGroups out;
  int tupletId = -1;
  CSymbolCursor walk(&context, row, stem);
  for (int at = walk.Next(); at >= 0; at = walk.Next()) {
    const SymbolRecord* r = walk.GetRecord();
    if (!r || r->m_dwTag == kTagNote || r->m_dwTag == kTagStem || IsColumnTag(r->m_dwTag) || r->m_dwTag == kTagStaffEnd)
      break;
    if (r->m_dwTag == kTagBeam) out.startsBeam = true;
    if (r->m_dwTag == kTagTuplet) {
      out.startsTuplet = true;
      out.tuplet = at;
    }
    if (r->m_dwTag == kTagTupletCont) tupletId = RecU16(r, kContinuationIdOffset);
  }
  if (out.tuplet < 0 && tupletId >= 0) {
    CSymbolCursor heads(&context, row, -1);
    for (int at = heads.Next(); at >= 0 && at < stem; at = heads.Next()) {
      const SymbolRecord* r = heads.GetRecord();
      if (r && r->m_dwTag == kTagTuplet && RecU16(r, kGroupRecordIdOffset) == tupletId) out.tuplet = at;
    }
  }
  return out;
}

}  // namespace

int LayoutChordColumn(CStoreContext& context, int column, int mode, int row, int arrangement,
                      const ChordLayoutOptions& options) {
  if (column < 0) return -1;
  context.GetScore();  // makes the context's store current
  CVrteCursor chord(&context, row, column);
  SymbolRecord* col = chord.GetRecord();
  if (!col || !IsColumnTag(col->m_dwTag) || col->m_nLength < kColumnRecordBytes) return -1;
  const bool grace = col->m_dwTag == kTagGraceColumn;

  CStaffGeometry g;
  if (!FillStaffGeometry(context, row, &g, nullptr)) return -1;
  CSymbolExtents extents;
  extents.Attach(&g);
  const int H = g.m_nLogHeight, ls = g.m_nLogSpacing, u = g.m_nLogUnit;

  col->m_rcBounds = Rect16(Rect{});
  col->m_nAnchorOffset = 0;
  if (chord.StepStem(0) < 0) return -1;

  // Pass 1: each stem with its heads and stem line at its own stored x.
  for (int s = chord.StepStem(0); s >= 0; s = chord.NextStem()) {
    CStemCursor stem(&context, row, s);
    const SymbolRecord* r = stem.GetRecord();
    stem.LayoutAt(r->m_rcBounds.left + r->m_nAnchorOffset, mode, column, 0);
  }
  int stems = 0;
  for (int s = chord.StepStem(0); s >= 0; s = chord.NextStem()) ++stems;
  if (mode != kChordModeMeasureOnly && stems > 1) chord.LayoutStems(mode, arrangement);

  // Pass 2: the room each stem takes, the heads' union and the accidental boxes.
  Rect columnRect, heads;
  AccidentalColumns accidentals;
  int arpeggioStems = 0, arpeggioNotes = 0, singleNoteStems = 0;
  bool anyNotes = false;
  for (int s = chord.StepStem(0); s >= 0; s = chord.NextStem()) {
    CStemCursor stem(&context, row, s);
    SymbolRecord* st = stem.GetRecord();
    if (!st || st->m_nLength < kStemRecordBytes) continue;
    const int notes = StemNoteCount(st);
    if (RecU8(st, kStemArpeggioOffset) & kStemArpeggioMark) {
      ++arpeggioStems;
      arpeggioNotes = notes;
    }
    if (notes == 1) ++singleNoteStems;

    Rect e = RecordRect(st);
    if (HasArticulation(st)) {
      e.left -= kArticulationSideSpaces * ls;
      e.right += kArticulationSideSpaces * ls;
      e.top -= kArticulationVerticalSpaces * ls;
      e.bottom += kArticulationVerticalSpaces * ls;
      if (RecU8(st, kLastArticulationByte) & kArticulationBothSides) {
        e.top = std::min(e.top, -kArticulationBeyondStaffSpaces * ls);
        e.bottom = std::max(e.bottom, H + kArticulationBeyondStaffSpaces * ls);
      }
    }
    const int dots = RecU8(st, kStemDotsByte) & 0x0F;
    const int dotRoom = Percent(kDotPercent, H);
    const int dotWidth = DotsWidth(dots, H);
    if (dots) {
      e.top -= dotRoom;
      e.bottom += dotRoom;
    }

    if (notes > 0 && stem.StepNote(0)) {
      anyNotes = true;
      int32_t glyphs[kMaxLookupColumns] = {};
      LookupSymbolColumn(RecU8(st, kStemValueByte), grace ? GraceGlyphLookup : NoteGlyphLookup, glyphs);
      const int headWidth = extents.GetWidth(glyphs[0], 0);
      const int lineX = GetStemRecordX(st, headWidth, nullptr);
      for (SymbolRecord* n = stem.StepNote(0); n; n = stem.NextNote()) {
        Rect head;
        head.left = lineX;
        CalcNoteHeadRect(n, glyphs[0], &head, g);
        UnionInto(heads, head);
      }
      if (dotWidth) e.right = std::max(e.right, heads.right + dotWidth);
      for (SymbolRecord* n = stem.StepNote(0); n; n = stem.NextNote()) {
        const int code = RecU8(n, kNoteAccidentalByte);
        if (!code) continue;
        Rect head;
        head.left = lineX;
        CalcNoteHeadRect(n, glyphs[0], &head, g);
        const Rect box = AccidentalBoxOfCode(code, grace, head, heads.left, extents, u, ls);
        // The offset is measured from the heads' x (the stem record's x), where drawing sets
        // the accidental back from; for an up stem that is a head's width left of its line.
        accidentals.Add({n, RecU8(n, kNoteStepByte), code, box, st->m_rcBounds.left + st->m_nAnchorOffset});
      }
    } else if (dotWidth) {
      e.right += dotWidth;
    }
    UnionInto(columnRect, e);
  }

  if (!accidentals.Empty()) {
    const ChordLayoutOptions o = options.ofScore ? ChordLayoutOptions::Of(context.GetScore()) : options;
    UnionInto(columnRect, accidentals.Finish(o.accidentalStacking, o.overlapAccidentals));
  }

  // The walks above may have moved records' contents but never the column itself.
  col = CVrteCursor(&context, row, column).GetRecord();
  col->m_rcBounds = Rect16(columnRect);
  col->m_nAnchorOffset = 0;

  if (mode != kChordModeMeasureOnly && !grace)
    KeepArpeggio(context, row, column, arpeggioStems, arpeggioNotes, stems, singleNoteStems, anyNotes);
  // The arpeggio stands before the stems: the column record itself has not moved.
  return column;
}

int LayoutColumnGroups(CStoreContext& context, int row, int column, int mode, bool startingHere,
                       const ChordLayoutOptions& options) {
  // A group's layout lays its other columns out again, which may remove an arpeggio before
  // this column and so move it: the column is then found again by its place among the staff's
  // columns. Brackets move no record.
  const int ordinal = ColumnOrdinal(context, row, column);
  for (int pass = 0; pass < 2; ++pass) {
    for (int index = 0;; ++index) {
      CVrteCursor chord(&context, row, column);
      int s = chord.StepStem(0);
      for (int i = 0; i < index && s >= 0; ++i) s = chord.NextStem();
      if (s < 0) break;
      const SymbolRecord* st = CStemCursor(&context, row, s).GetRecord();
      if (!st) continue;
      const StemGroups groups = GroupsOfStem(context, row, s);
      if (pass == 0) {
        if (!(RecU8(st, kStemFlagsOffset) & kStemBeamed) || (startingHere && !groups.startsBeam)) continue;
        const int used = StaffBytesUsed(context, row);
        LayoutBeamGroup(context, s, mode, row, options);  // a group that cannot be laid out keeps its beam
        if (StaffBytesUsed(context, row) != used) column = NthColumn(context, row, ordinal);
        if (column < 0) return -1;
      } else if (groups.tuplet >= 0 && (!startingHere || groups.startsTuplet)) {
        LayoutTuplet(context, groups.tuplet, row);
        LayoutRowTuplets(context, row);
      }
    }
  }
  return column;
}

ChordLayoutOptions ChordLayoutOptions::Of(const ScoreHeader* h) {
  const uint8_t* settings = ScoreDocSettings(h);
  ChordLayoutOptions options;
  options.accidentalStacking = settings[kVezStackingRule];
  options.overlapAccidentals = (RecU16(settings, kVezScoreOptions) & kScoreOptionOverlapAccidentals) != 0;
  return options;
}

int LayoutChord(CStoreContext& context, int column, int mode, int row, int arrangement,
                const ChordLayoutOptions& options) {
  column = LayoutChordColumn(context, column, mode, row, arrangement, options);
  if (column < 0 || mode == kChordModeMeasureOnly) return column;
  return LayoutColumnGroups(context, row, column, mode, false, options);
}

ColumnSketch SketchChordColumn(CStoreContext& context, int row, int value, int dots,
                               const std::vector<SketchedNote>& notes, const ChordLayoutOptions& options) {
  ColumnSketch out;
  CStaffGeometry g;
  if (notes.empty() || !FillStaffGeometry(context, row, &g, nullptr)) return out;
  CSymbolExtents extents;
  extents.Attach(&g);
  int32_t glyphs[kMaxLookupColumns] = {};
  LookupSymbolColumn(value, NoteGlyphLookup, glyphs);
  // Every head from the stem's x rightwards, as a chord without seconds stands.
  Rect heads;
  std::vector<Rect> headOf;
  for (const SketchedNote& n : notes) {
    Rect head;
    head.left = 0;
    CalcHeadRect(n.step, 0, glyphs[0], &head, g);
    headOf.push_back(head);
    UnionInto(heads, head);
  }
  // The stem's room reaches a unit past the heads (a whole note has no stem), dots further.
  constexpr int kWholeNoteValue = 2;
  const int stemRoom = value > kWholeNoteValue ? g.m_nLogUnit : 0;
  out.right = heads.right + std::max(stemRoom, DotsWidth(dots, g.m_nLogHeight));
  AccidentalColumns accidentals;
  for (size_t i = 0; i < notes.size(); ++i)
    if (notes[i].accidental)
      accidentals.Add({nullptr, notes[i].step, notes[i].accidental,
                       AccidentalBoxOfCode(notes[i].accidental, false, headOf[i], heads.left, extents, g.m_nLogUnit,
                                           g.m_nLogSpacing),
                       0});
  if (!accidentals.Empty()) {
    const ChordLayoutOptions o = options.ofScore ? ChordLayoutOptions::Of(context.GetScore()) : options;
    out.left = std::min(0, accidentals.Finish(o.accidentalStacking, o.overlapAccidentals).left);
  }
  return out;
}

}  // namespace vuvoze
