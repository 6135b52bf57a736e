#pragma once
// Chord-column, stem and note cursors.
//
// A chord in a staff block is a run of records: a column record ("vrte", or "grcn" for grace
// notes), perhaps an arpeggio ("arpg"), then for each stem of the column its "stem" record
// followed by its beam, tuplet and tie records and its "not~" note records with their ties.
// CVrteCursor stands on the column record, walks its stems and carries its lyric;
// CStemCursor stands on a stem and walks its notes; CNoteCursor stands on a note. The
// operations that build chords belong to chord insertion; these read and adjust what it
// built. Walking a column's stems or a stem's notes never moves the cursor's own offset.
//
// Record fields read here (offsets from the record start):
//   "vrte"/"grcn" (24 bytes)  +16 low nibble: number of stems; +22 lyric pool id
//   "stem" (36 bytes)         +18 0x08 up, 0x04 down, 0x02 beamed, high nibble: notes;
//                             +29 bit 0x08 toggled with the direction by a flip
//   "not~" (18 bytes)         +10 bits 0xC0: the head's side of the stem
//   "arpg" (24 bytes)         +16 id, +18 first staff, +19 last staff

#include <cstdint>
#include <memory>

#include "platform/core/geometry.h"
#include "store/symbol_cursor.h"
#include "store/text_styles.h"

namespace vuvoze {

class CDrawContext;
class CStaffGeometry;

constexpr int kColumnRecordBytes = 24;
constexpr int kStemRecordBytes = 36;
constexpr int kNoteRecordBytes = 18;
constexpr int kColumnStemCountOffset = 16;  // low nibble
constexpr int kStemFlagsOffset = 18;
constexpr int kStemFlipOffset = 29;
constexpr uint8_t kStemUp = 0x08;
constexpr uint8_t kStemDown = 0x04;
constexpr uint8_t kStemBeamed = 0x02;
constexpr uint8_t kStemDirections = kStemUp | kStemDown;
constexpr uint8_t kStemFlipMark = 0x08;
constexpr int kNoteSideOffset = 10;
constexpr uint8_t kNoteSideBits = 0xC0;
constexpr int kArpeggioIdOffset = 16;
constexpr int kArpeggioFirstStaffOffset = 18;
constexpr int kArpeggioLastStaffOffset = 19;
// Stem links.
constexpr int kStemLinkOffset = 28;
constexpr uint8_t kStemLinkNext = 0x80;
constexpr uint8_t kStemLinkPrevious = 0xC0;
constexpr int kLinkSameSystem = 256;
constexpr int kLinkNextSystem = 128;
constexpr int kLinkNextPage = 64;

// The stem count of a column record, the note count of a stem record.
int ColumnStemCount(const SymbolRecord* column);
int StemNoteCount(const SymbolRecord* stem);

class CVrteCursor : public CSymbolCursor {
 public:
  using CSymbolCursor::CSymbolCursor;

  uint32_t GetTag() const override;
  int GetRecordLength() const override;
  std::unique_ptr<CSymbolCursor> CreateNew() const override;
  // Copies nothing (a column is rebuilt by chord insertion); 24.
  int CopyFrom(CSymbolCursor& source, const uint8_t* data) override;
  // The 24-byte record followed by the lyric string and its zero (a single zero without a
  // lyric); 24 + length + 1.
  int CopyTo(uint8_t* buffer) override;
  // With data: 24 + the length of the string after the record + 1; without: 24.
  int GetCopySize(const uint8_t* data) const override;

  // An owned detached "vrte" record of 24 bytes. 1, or 0.
  int NewDetached();
  // The current record when it is a 24-byte "vrte" or "grcn"; else null.
  SymbolRecord* GetColumnRecord() const;
  // Removes the column with every record that belongs to it in one removal; without an
  // attached column record, Delete. 1 on success.
  int DeleteColumn();
  // The chord column whose rectangle holds the staff point (edges included); -1.
  int FindColumnAt(int x, int y);
  // To the last "vrte" below the current offset (the column a stem, note or other dependant
  // belongs to), else the first "vrte" at or after it; -1 when the staff has none. A detached
  // cursor stays. The new offset.
  int MoveToColumn();

  // Stem walk by records: starts at the column's first stem; null (m_nStem -1) when the
  // column has no stems left or the record there is no 36-byte "stem".
  SymbolRecord* GetFirstStemRecord();
  SymbolRecord* GetNextStemRecord();
  int GetStemOffset() const { return int16_t(m_nStem); }
  // Stem walk by offsets: 0 restarts at the column, 0x7FFF goes on (the first call starts).
  // -1 when the current record is no column or no stems are left.
  int StepStem(int n);
  int NextStem() { return StepStem(kStepNext); }

  // The union of the rectangles of the column's stems, or the column's own rectangle when it
  // has none (staff coordinates). 1; 0 without a column record.
  int GetColumnRect(Rect* out) const;
  // Moves the rectangles of the column and of each of its stems by dx.
  void OffsetColumn(int dx);
  // SetHiddenWithNotes on every stem; the first stem's hidden bit before, -1 without stems.
  int SetStemsHidden(int mode);
  // Sets the selected bit of every stem of the column.
  void SelectStems();
  // The left edge of the column's arpeggio when it has one, else of the column record.
  int GetLeftEdge() const;
  // For a "vrte": the "arpg" between the column record and its first stem (or, for a column
  // without stems, the next column); attaches out (same context and row) to it when out is
  // given. False when there is none.
  bool FindArpeggio(CSymbolCursor* out) const;
  // For a "vrte" whose arpeggio spans two staves: on the arpeggio's other staff (row 3 is
  // moved there), the chord column that owns the arpeggio with the same id; out is attached to
  // it on row 3. False otherwise. (A cursor riding on row 3 moves with it.)
  bool FindLinkedColumn(CVrteCursor* out) const;
  // Narrows limits[0] (left) and limits[1] (right), staff x, to the free span around the
  // column: the right edges of the columns, clefs, signatures and barlines before it, the
  // left edges (an arpeggio's for a column) of those after it. True; false without a staff.
  bool GetNeighbourLimits(int limits[2]) const;

  // Places the stems of the current "vrte" or "grcn" side by side (stem_layout.h) with the
  // chord layout's mode and the note position of a dragged note. False for another record.
  bool LayoutStems(int mode, int position);
  // The chord column that a note entered at the page point joins: true with the cursor on it;
  // false (the cursor unchanged) when there is none, it is full or the place refuses notes.
  // The row is put back.
  bool FindColumnForNote(int pageX, int pageY);

  // The column's lyric in the row's pool: adds, replaces or (null) removes it; the new id, 0
  // after removal or failure, for a detached cursor or without a column record.
  int SetLyric(const char* text);
  const char* GetLyric() const;
  uint8_t* GetLyricEntry() const;
  int GetLyricStyleIndex() const;  // 0 when none or not below the number of styles
  const TextStyle* GetLyricStyle() const;
  // The index when below the number of styles; 0 when refused; the argument without lyric.
  int SetLyricStyleIndex(int index);

  int32_t m_nStem = -1;
  int32_t m_nStemsLeft = 0;
  int32_t m_nStepStem = -1;
  int32_t m_nStepStemsLeft = 0;

 private:
  int LyricId() const;
};

class CStemCursor : public CSymbolCursor {
 public:
  CStemCursor() = default;
  // Attaches at offset; when a record stands there and it is no stem, moves to the last stem
  // below the offset (-1 when none).
  CStemCursor(CStoreContext* context, int row, int offset);

  uint32_t GetTag() const override;
  int GetRecordLength() const override;
  std::unique_ptr<CSymbolCursor> CreateNew() const override;

  // Note walk of the current stem: 0 restarts, 0x7FFF goes on (the first call starts). The
  // next 18-byte "not~", null when no notes are left or the record is not one.
  SymbolRecord* StepNote(int n);
  SymbolRecord* NextNote() { return StepNote(kStepNext); }
  // When the stem has a direction: toggles both direction bits (with flag also bit 0x08 of
  // +29) and the side bits of each of its notes. 1; 0 without a stem, staff or direction.
  int Flip(bool flag);
  // SetHidden on the stem, then on each of its notes; the stem's bit before; -1 for a
  // detached cursor or without a stem.
  int SetHiddenWithNotes(int mode);

  // ---- stem-group layout and hit tests (stem_layout.cpp) ------------------------------------
  // Lays out the stem with its note heads at head x `x` (the left edge of the heads on the
  // stem's normal side): the stem's rectangle and anchor offset. `column` -1 takes the stem's
  // own column; `position` is the note position of a dragged note. The stem's offset; -1 when
  // no column is found or the cursor is not on a 36-byte stem.
  int LayoutAt(int x, int mode, int column, int position);
  // The note whose head holds the page point (right and bottom edges excluded), made the
  // row's current note with its stem and column; its offset, -1.
  int FindNoteAt(int pageX, int pageY);
  // The position code of the note whose head holds the page point (on a column only); -1.
  int FindNotePositionAt(int pageX, int pageY);
  // The stem's record of `tag` ("beam" or "tupl") or its continuation; for a continuation
  // (unless noHead) the head of its group earlier in the staff (headOnly: -1 when there is
  // none). -1 when the stem has neither record.
  int FindGroupRecord(uint32_t tag, bool noHead, bool headOnly);

  // ---- links to the next or previous single note of the voice (stem_links.cpp) ------------
  // Link byte +28: kStemLinkNext (linked to the next partner), kStemLinkPrevious, 0. A link
  // joins single-note stems of one voice across one barline, also into the first measure of
  // the next system or page. The partner searches return the scope code of the partner found
  // (kLinkSameSystem, kLinkNextSystem, kLinkNextPage; 0 none) and leave this cursor, and its
  // row, where they were; row 3 is used and put back.
  // 1 when the link byte is kStemLinkNext, 2 when it is kStemLinkPrevious, else 0.
  int GetLinkKind() const;
  int FindNextPartner();
  int FindPrevPartner();
  // Links the stem to its next partner inside an undo step of the stem's system and the next;
  // an old backward link of the stem and an old forward link of the partner are removed
  // first. The smaller scope code of the changes; 0 (nothing linked) when the stem or the
  // partner is no single-note stem or an old partner is missing.
  int Link();
  // Removes the link: the partner's byte when it links back, the stem's own byte in any case
  // (with update, the sequence is brought up to date at the stem). The search's code; 0 for
  // a stem that is not linked.
  int Unlink(bool update);
  // Clears a link whose partner is missing or does not link back.
  void RepairLink();
  // The search's code for a linked stem; 0 when it is not linked or has no partner.
  int CheckLink();
  // The end of the stem at its note head, on the side of its link (staff coordinates);
  // (-1, -1) without a stem record.
  Point GetLinkPoint();
  // GetLinkPoint in device units of the geometry.
  Point GetLinkPointDevice(const CStaffGeometry& geometry);
  // The rectangle of the link line in staff coordinates (to the end of the staff area for a
  // partner in another system); all edges -1 unless both ends link to each other.
  Rect GetLinkRect();
  // Draws the link line of a linked stem (two lines across a system break), moved by
  // (dx, dy), a staff unit wide in the text colour.
  void DrawLink(CDrawContext& dc, const CStaffGeometry& geometry, int dx, int dy);

  int32_t m_nNote = -1;
  int32_t m_nNotesLeft = 0;
};

class CNoteCursor : public CSymbolCursor {
 public:
  CNoteCursor() = default;
  // As CStemCursor's, with "not~".
  CNoteCursor(CStoreContext* context, int row, int offset);
};

// A copy of the lyric of the "vrte" at `offset` on the row's staff; null when there is no
// such column or lyric or the text is empty.
std::unique_ptr<char[]> CopyColumnLyricText(ScoreHeader* h, int row, int offset);

}  // namespace vuvoze
