#pragma once
// Arpeggios: the wavy line left of a chord. An "arpg" record stands in a chord column between
// the column record and its first stem and covers the stems that carry its mark. An arpeggio
// may span two adjacent staves of a system: each staff then holds its own record, both with
// the same id, the same staff range and one common rectangle.
//
// "arpg" record (24 bytes; the header with its rectangle in staff coordinates, then):
//   +16  16 bits  id (NewSymbolId), shared by the two records of a two-staff arpeggio
//   +18  8 bits   first staff (index in the system)
//   +19  8 bits   last staff: +18 for one staff, one more for two
//   +20  8 bits   style (1 dragged downwards or no height, 0 upwards)
//   +21  8 bits   bit 1: link mark, used only while the links are rebuilt
//   +22  8 bits   playback setting (default: byte 109 of the VEZDocument block)
// A stem covered by the arpeggio of its column has bit 7 of its byte +27 set.
//
// Row 3 serves for looking at the other staff of a two-staff arpeggio; the operations that
// say so put it back.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/core/geometry.h"
#include "store/symbol_cursor.h"

namespace vuvoze {

class CStoreContext;

constexpr int kArpeggioBytes = 24;
constexpr int kArpeggioStyleOffset = 20;
constexpr int kArpeggioLinkOffset = 21;
constexpr uint8_t kArpeggioLinkMark = 0x02;
constexpr int kArpeggioPlaybackOffset = 22;
// The byte of the VEZDocument settings block that holds the playback of new arpeggios.
constexpr size_t kArpeggioPlaybackSetting = 109;
constexpr int kStemArpeggioOffset = 27;
constexpr uint8_t kStemArpeggioMark = 0x80;
// The arpeggio's symbol in the symbol extent table.
constexpr int kArpeggioSymbol = 128;

class CArpgCursor : public CSymbolCursor {
 public:
  using CSymbolCursor::CSymbolCursor;

  uint32_t GetTag() const override;
  int GetRecordLength() const override;
  std::unique_ptr<CSymbolCursor> CreateNew() const override;
  // Attached and with data: copies the source's 24 bytes and keeps its own left and top with
  // the source's size, anchor offset 0. 24.
  int CopyFrom(CSymbolCursor& source, const uint8_t* data) override;

  // Writes the style (+20); the record, or null.
  SymbolRecord* SetStyleField(int style);
  // The chord column that owns the arpeggio (the last "vrte" before it); -1.
  int FindColumn() const;
  // Attaches `out` (same context and row) to FindColumn's result.
  void AttachColumn(CSymbolCursor* out) const;
  // Fits the arpeggio to the marked stems of its column: their vertical extent, 5 to 20 units
  // left of the column (it keeps its left edge within that range). True; false when the staff
  // ends before a chord column, barline or the staff end follows.
  bool FitToStems();
  // Gives this record and the partner's one common rectangle (page coordinates unite them);
  // each keeps its anchor x.
  void UnionWith(CArpgCursor& partner);
  // Moves the rectangle by (dx, dy) and adds the old and new page rectangles to *redraw.
  void Move(int dx, int dy, Rect* redraw);
  // For a two-staff arpeggio: attaches `out` to the record with the same id on the other
  // staff (and, with a mask, whose +21 holds all its bits), on row 3 (which is moved there
  // from this cursor's position unless the cursor rides on row 3 itself). Row 3 is left there.
  bool FindPartner(CArpgCursor* out, int mask);
  // Clears the marks of the stems up to the next column, barline or staff end; how many were
  // cleared, -1 when the staff ends first.
  int ClearStemMarks();
  // Deletes the record and has the MIDI sequence updated there; true when deleted.
  bool Remove();
  bool RemoveWithMarks();
  // Deletes the arpeggio at the page point, on both staves for a two-staff one: 1 or 2 records
  // deleted, -1 when none (or when the other staff holds no record of the same id).
  int DeleteAt(Point page);
  // Deletes this arpeggio with its marks and, for a two-staff one, its partner; the row goes
  // back. False when this record was not deleted or no partner was found.
  bool DeleteWithPartner();
  // Fits the arpeggio (and joins its partner), with a new style unless -1. Its offset in the
  // low 16 bits and the partner's in the high 16 (0xFFFF without); -1 when fitting failed.
  int SetStyle(int style);
  int ChangeAt(Point page, int style);
  // Splits a two-staff arpeggio into two one-staff arpeggios with new ids; the result of
  // refitting this one; false when there is no partner or no staff.
  bool Unlink();
  // A two-staff arpeggio, or a one-staff one over more than a single stem with a single note.
  bool IsNeeded();
  // Narrows limits (staff x, left and right) to the room left of the arpeggio's column(s).
  bool GetFreeSpan(int limits[2]);
  // Whether the arpeggio fits where it is; when not, *shift the move that brings it into its
  // free span (toward the proposed rectangle).
  bool CheckMove(const Rect16& proposed, int* shift);
  // One arpeggio over the selected chords of at most two adjacent staves (see arpeggios.cpp).
  // The first record's offset in the low 16 bits, the second's in the high 16; -1 (nothing
  // changed, the row put back) when nothing was placed.
  int InsertOnSelection(int style, bool hidden);

 private:
  int FirstStaff() const;
  int LastStaff() const;
  bool SpansTwoStaves() const { return FirstStaff() != LastStaff(); }
};

// For the arpeggio at the row's current record of the score that works on h: Unlink when it spans two staves; 0 otherwise.
int UnlinkArpeggioAtCursor(CStoreContext& context, int row);
// 1 when the record at `offset` is a "vrte" whose arpeggio spans two staves; else 0.
int HasLinkedArpeggio(ScoreHeader* h, int row, int offset);
// Rebuilds the ids, staff ranges and fitting of every arpeggio of the row's current system:
// records of the same id on adjacent staves become one two-staff arpeggio, every other one a
// one-staff arpeggio (removed when it covers a single stem with a single note).
void UpdateArpeggioLinks(CStoreContext* context, int row);
// UpdateArpeggioLinks for every system of the score; the row is put back.
void UpdateAllArpeggioLinks(CStoreContext* context, int row);

}  // namespace vuvoze
