// Articulations, accidentals, notes by side, and the notes of an arpeggio.

#include "store/articulations.h"

#include <algorithm>
#include <functional>

#include "scoremidi/score_midi_api.h"
#include "store/arpeggios.h"
#include "store/chord_cursors.h"
#include "store/chord_editing.h"
#include "store/chord_insertion.h"
#include "store/chord_internal.h"
#include "store/playback_values.h"
#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/row_guards.h"
#include "store/score_editor_bridge.h"
#include "store/stem_layout.h"
#include "store/store_context.h"
#include "store/store_rows.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::StaffPlace;

namespace {

// Stem fields.
constexpr int kMarks1 = 21;  // staccato, tenuto, accent, soft accent
constexpr int kMordent = 22;
constexpr int kInvertedMordent = 23;
constexpr int kTurn = 24;
constexpr int kMarks2 = 25;  // fermata, bowing
constexpr int kTremolo = 26;
constexpr int kStaccatoPercent = 32;
constexpr int kTenutoPercent = 33;
constexpr int kFermataPercent = 34;
constexpr int kAccentPercent = 35;
// Bits 7-6 of the tremolo byte belong to something other than the strokes, so replacing and
// clearing change just the bits below them.
constexpr uint8_t kTremoloKept = 0xC0;
constexpr uint8_t kAbove = 0x80, kBelow = 0xC0;
constexpr int kMostDots = 6;
// Note fields.
constexpr int kNoteAccidentalOffset = 12;
constexpr uint8_t kHeadLeft = 0x40, kHeadRight = 0x80;

// Changes just the bits in `mask`; bits of the new value outside it are dropped. Byte 0x81 with
// mask 0x30 and bits 0x30 becomes 0xB1, so marks that share a byte don't disturb each other.
void SetBits(SymbolRecord* r, int at, uint8_t mask, uint8_t bits) {
  SetRecU8(r, at, uint8_t((RecU8(r, at) & ~mask) | (bits & mask)));
}

// The stem under the page point on row 0, with the point in staff coordinates and the side
// of its middle: 1 found; 0 none; -1 a rest.
int StemAt(ScoreHeader* h, Point page, int* stem, bool* below) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return 0;
  const Point staff{page.x - p.staff->m_rcStaff.left, page.y - p.staff->m_rcStaff.top};
  if (FindChordAt(h, kEditRow, page) <= 0) return 0;
  *stem = FindStemInColumn(h, kEditRow, staff, 0);
  // The place is taken again after the searches, so that `p` describes row 0 as they left it.
  // Offset 0 is the staff's opening record and can't be a stem.
  if (*stem <= 0 || !GetStaffPlace(h, kEditRow, &p)) return 0;
  const SymbolRecord* s = p.At(*stem);
  // A rest is refused before the row's stem offset is set, and `*below` stays unwritten; callers
  // may use it on a result of 1 alone.
  if (RecU8(s, kStemValueOffset) & kValueRest) return -1;
  *below = staff.y > (s->m_rcBounds.top + s->m_rcBounds.bottom) / 2;
  // From here on the row remembers the stem that was found. In the comparison above y grows
  // downwards and the exact middle counts as above: for bounds 10 to 40, y 25 is above and 26
  // below.
  p.slot->m_nStem = int16_t(*stem);
  return 1;
}

// Writes an articulation as Insert mode does; with percentages the user's current ones go
// into the stem as well.
void WriteArticulation(SymbolRecord* s, int code, int value, bool below, bool percentages) {
  // Most marks are a pair of bits: the high one says that the mark is there, the low one that it
  // stands below. Each case masks its own pair, so a mark already there changes side and the other
  // marks in the byte stay.
  switch (code) {
    case kArtTenuto:
      SetBits(s, kMarks1, 0x30, below ? 0x30 : 0x20);
      if (percentages) SetRecU8(s, kTenutoPercent, GetTenutoLengthenPercent());
      break;
    case kArtStaccato:
      SetBits(s, kMarks1, 0xC0, below ? kBelow : kAbove);
      if (percentages) SetRecU8(s, kStaccatoPercent, GetStaccatoShortenPercent());
      break;
    case kArtAccent:
      SetBits(s, kMarks1, 0x0C, below ? 0x0C : 0x08);
      if (percentages) SetRecU8(s, kAccentPercent, GetAccentVelocityPercent());
      break;
    case kArtSoftAccent:
      SetBits(s, kMarks1, 0x03, below ? 0x03 : 0x02);
      // Both accents keep their velocity in the same byte, so the one entered last decides the
      // percentage for the stem.
      if (percentages) SetRecU8(s, kAccentPercent, GetAccentVelocityPercent());
      break;
    case kArtMordent:
      SetBits(s, kMordent, 0xC0, below ? kBelow : kAbove);
      break;
    case kArtInvertedMordent:
      SetBits(s, kInvertedMordent, 0xC0, below ? kBelow : kAbove);
      break;
    case kArtTremolo:
      SetBits(s, kTremolo, 0x0F, uint8_t(value));
      break;
    case kArtDots: {
      // Dots add up instead of being replaced, except that a double dot on a stem with one dot
      // makes two, not three. Value 2 thus gives 2 on 0 dots, 2 on 1 and 4 on 2; a stem with six
      // or more takes no further dots.
      const int dots = RecU8(s, kStemDotsOffset);
      if (dots >= kMostDots) break;
      SetRecU8(s, kStemDotsOffset, uint8_t(value == 2 && dots == 1 ? 2 : dots + (value == 2 ? 2 : value == 1 ? 1 : 0)));
      break;
    }
    case kArtFermata:
      SetBits(s, kMarks2, 0x03, below ? 0x03 : 0x02);
      if (percentages) SetRecU8(s, kFermataPercent, GetFermataTempoPercent());
      break;
    case kArtTurn:
      // The turn has a byte to itself and is written whole. A value other than 0 forces the form
      // for below, even for a click in the upper half.
      SetRecU8(s, kTurn, below || value != 0 ? kBelow : kAbove);
      break;
    case kArtDownBow:
      SetBits(s, kMarks2, 0xC0, 0x80);
      // Down-bow and up-bow share one mask, so entering one removes the other, while the fermata
      // in the low bits stays.
      break;
    case kArtUpBow:
      SetBits(s, kMarks2, 0xC0, 0x40);
      break;
    default:
      break;
  }
}

// Runs `edit` on the stem under the point and updates the sequence there. The result of the
// search (1, 0, -1); refusals change nothing.
int EditStem(ScoreHeader* h, Point page, const std::function<void(SymbolRecord*, bool)>& edit) {
  int stem = -1;
  bool below = false;
  const int found = StemAt(h, page, &stem, &below);
  if (found <= 0) return found;
  StaffPlace p;
  GetStaffPlace(h, kEditRow, &p);
  // The edit works on the record in place and must not change its length: the same offset is used
  // right afterwards to update the sequence.
  edit(p.At(stem), below);
  ScoreMidi().UpdateMidiAtCursor(h, kEditRow, stem);
  return 1;
}

}  // namespace

int SetArticulation(ScoreHeader* h, Point page, int code, int value) {
  const int result =
      EditStem(h, page, [&](SymbolRecord* s, bool below) { WriteArticulation(s, code, value, below, true); });
  // Insert mode doesn't tell a rest from a missing stem: 0 and -1 both become -1. The replace and
  // clear functions pass the two results on as they are.
  return result > 0 ? 1 : -1;
}

int ReplaceArticulation(ScoreHeader* h, Point page, int code, int value) {
  return EditStem(h, page, [&](SymbolRecord* s, bool below) {
    // Dots belong to the note value, not to the marks that exclude each other: they are added as
    // in Insert mode and the stem's marks stay.
    if (code == kArtDots) {
      WriteArticulation(s, code, value, below, true);
      return;
    }
    // The mask is 0x3F here, so the strokes go and bits 7-6 stay. The loop after it zeroes bytes
    // +21 to +25, which relies on these five fields lying side by side.
    SetBits(s, kTremolo, uint8_t(~kTremoloKept), 0);
    for (int at = kMarks1; at <= kMarks2; ++at) SetRecU8(s, at, 0);
    switch (code) {
      case kArtTurn:
        // Unlike in Insert mode, the value has no say here; the side of the click alone places the
        // turn.
        SetRecU8(s, kTurn, below ? kBelow : kAbove);
        break;
      case kArtFermata:
        SetRecU8(s, kMarks2, below ? 0x03 : 0x02);
        break;
      case kArtDownBow:
        SetRecU8(s, kMarks2, 0x80);
        break;
      case kArtUpBow:
        SetRecU8(s, kMarks2, 0x40);
        break;
      default:
        // Without percentages: changing the kind of mark leaves the stem's stored percentages as
        // they were, and the fermata case above does the same.
        WriteArticulation(s, code, value, below, false);
        break;
    }
  });
}

int ClearArticulation(ScoreHeader* h, Point page, int code) {
  return EditStem(h, page, [&](SymbolRecord* s, bool) {
    struct Clear {
      int at;
      uint8_t keep;
    };
    switch (code) {
      case kArtDots:
        SetRecU8(s, kStemDotsOffset, 0);
        return;
      case kArtTurn:
        SetRecU8(s, kTurn, 0);
        return;
      default:
        break;
    }
    // Indexed by articulation code: the byte to change and the bits that survive. With staccato
    // and tenuto both above (0xA0), clearing code 2 keeps 0x3F and leaves 0x20, the tenuto.
    // Entries 8 and 10 are empty because the switch has dealt with dots and turn; a new code needs
    // its entry in the right place.
    static const Clear kClears[] = {
        {0, 0},           {kMarks1, 0xCF},          {kMarks1, 0x3F},  {kMarks1, 0xF3}, {kMarks1, 0xFC},
        {kMordent, 0x3F}, {kInvertedMordent, 0x3F}, {kTremolo, 0xC0}, {0, 0},          {kMarks2, 0xFC},
        {0, 0},           {kMarks2, 0x7F},          {kMarks2, 0xBF}};
    // An unknown code leaves the stem as it is, but the caller still updates the sequence and
    // reports 1.
    if (code <= 0 || code > kArtUpBow || kClears[code].at == 0) return;
    SetRecU8(s, kClears[code].at, uint8_t(RecU8(s, kClears[code].at) & kClears[code].keep));
  });
}

int FindNoteAtSide(ScoreHeader* h, int row, Point staff) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return 0;
  // Nothing is searched here: the row must already stand on the stem, which ClearNoteProperty sees
  // to before it calls.
  const int stem = p.slot->m_nCurrent;
  if (p.TagAt(stem) != kTagStem) return -1;
  const SymbolRecord* s = p.At(stem);
  const int anchor = GetRecordAnchorX(h, row, stem);
  // A quarter of the staff height, rounded. With an upward stem the border between the sides moves
  // right by that much: for height 32 and anchor 100, x 107 still counts as left and 108 as right.
  const int space = (p.staff->m_rcStaff.Height() + 2) >> 2;
  const int threshold = (RecU8(s, kStemFlagsOffset) & kStemUp) ? anchor + space : anchor;
  const uint8_t side = staff.x < threshold ? kHeadLeft : kHeadRight;
  const int position = StaffPositionOfY(h, row, staff.y);
  int found = -1;
  detail::ForEachStemNote(p, stem, [&](int note) {
    // True lets the walk go on to the next note, false ends it.
    if (RecU8(p.At(note), kNotePositionOffset) != position) return true;
    found = (RecU8(p.At(note), kNoteSideOffset) & kNoteSideBits) == side ? note : -1;
    return false;
  });
  return found;
}

int SetNoteProperty(CStoreContext& context, Point page, int property, int value) {
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p) || FindChordAt(h, kEditRow, page) <= 0) return 0;
  const int note = FindNoteAtPoint(context, kEditRow, int16_t(page.x), int16_t(page.y));
  if (note < 0 || !GetStaffPlace(h, kEditRow, &p) || p.TagAt(note) != kTagNote) return 0;
  // The whole byte is replaced, so `value` must carry every bit that is to remain, such as the
  // parentheses bit beside the accidental. An unknown property writes nothing but still gives 1.
  if (property == kNoteAccidental) SetRecU8(p.At(note), kNoteAccidentalOffset, uint8_t(value));
  if (property == kNoteTieByte) SetRecU8(p.At(note), kNoteTiesOffset, uint8_t(value));
  ScoreMidi().UpdateMidiAtCursor(h, kEditRow, note);
  return 1;
}

int ClearNoteProperty(ScoreHeader* h, Point page, int property) {
  int stem = -1;
  bool below = false;
  if (StemAt(h, page, &stem, &below) <= 0) return 0;
  StaffPlace p;
  GetStaffPlace(h, kEditRow, &p);
  // FindNoteAtSide reads the row's current record, and StemAt has set just the row's stem offset,
  // so the stem is made current first.
  detail::MakeCurrent(p, stem);
  const Point staff{page.x - p.staff->m_rcStaff.left, page.y - p.staff->m_rcStaff.top};
  const int note = FindNoteAtSide(h, kEditRow, staff);
  // Folds "not on a staff" (0) and "no such note" (-1) into the 0 that callers get.
  if (note <= 0) return 0;
  GetStaffPlace(h, kEditRow, &p);
  if (property == kNoteAccidental) SetRecU8(p.At(note), kNoteAccidentalOffset, 0);
  if (property == kNoteTieByte) SetRecU8(p.At(note), kNoteTiesOffset, 0);
  ScoreMidi().UpdateMidiAtCursor(h, kEditRow, note);
  return 1;
}

void CollectArpeggioNotes(ArpeggioNoteList* list, CStoreContext& score, int row) {
  if (!list) return;
  CStoreContext* context = &score;
  ScoreHeader* h = score.GetScore();
  // Remembers the rows and puts them back on every return, since the walk below moves row 0 or row
  // 3.
  CAllRowPositions rows(context);
  // FindPartner needs row 3 for the other staff. A caller on row 3 is therefore moved to row 0, so
  // that this arpeggio and its partner each have their own row.
  if (row == kWalkRow) {
    CopyCursorPosition(h, kWalkRow, kEditRow);
    row = kEditRow;
  }
  CArpgCursor arpeggio(context, row, list->arpeggio);
  const SymbolRecord* a = arpeggio.GetRecordOf(kTagArpeggio, kArpeggioBytes);
  // The list is left untouched here, so its count is whatever the caller put in.
  if (!a) return;
  std::vector<uint8_t> positions;
  auto addColumn = [&](CStoreContext* ctx, int r, int column, bool own, uint8_t other) {
    CVrteCursor chord(ctx, r, column);
    for (int s = chord.StepStem(0); s >= 0; s = chord.NextStem()) {
      CStemCursor stem(ctx, r, s);
      const SymbolRecord* st = stem.GetRecord();
      // Stems of the column without the mark aren't part of the arpeggio and add no notes.
      if (!st || !(RecU8(st, kStemArpeggioOffset) & kStemArpeggioMark)) continue;
      for (const SymbolRecord* n = stem.StepNote(0); n; n = stem.NextNote())
        positions.push_back(own ? RecU8(n, kNotePositionOffset) : other);
    }
  };
  list->playback = RecU8(a, kArpeggioPlaybackOffset);
  const int staff = GetStaffIndex(h, row);
  const int first = RecU8(a, kArpeggioFirstStaffOffset);
  const int style = RecU8(a, kArpeggioStyleOffset);
  const bool twoStaves = first != RecU8(a, kArpeggioLastStaffOffset);
  // The own notes go in first, which matters when the list is cut below.
  addColumn(context, row, list->column, true, 0);
  if (twoStaves) {
    CArpgCursor partner;
    // Positions count within one staff and can't be compared across two, so the partner's notes
    // get an extreme value that sorts them to the proper end. Own notes 10 and 14 on the first
    // staff with two partner notes give 0, 0, 10, 14 upwards and 14, 10, 0, 0 downwards.
    if (arpeggio.FindPartner(&partner, 0))
      addColumn(context, partner.m_nRow, partner.FindColumn(), false, staff == first ? 0 : 255);
  }
  // Cutting before sorting drops the partner's notes first: of 20 own and 15 partner notes, the
  // last five of the partner go.
  if (positions.size() > size_t(kMaxArpeggioNotes)) positions.resize(kMaxArpeggioNotes);
  if (style == 1)
    std::sort(positions.begin(), positions.end(), std::greater<>());
  else
    std::sort(positions.begin(), positions.end());
  std::copy(positions.begin(), positions.end(), list->positions);
  list->count = int(positions.size());
}

int StoreGetStaffPart(CStoreContext& context, int row) {
  ScoreHeader* h = context.GetScore();
  const StaffList* list = GetStaffList(h, row);
  const int staff = GetStaffIndex(h, row);
  // The index is checked against the staff list as well, since a row that isn't on a staff has no
  // entry there.
  return list && staff >= 0 && staff < list->Count() ? list->m_aEntry[staff].m_nPartStaff : -1;
}

}  // namespace vuvoze
