// Pasting copied symbols: every chord is entered again through chord insertion at its place,
// so that it merges with the chords already there, every marking through its own insertion,
// and the new records then take the copied records' remaining fields.

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "document/score_clipboard.h"
#include "editor/guitar_chord.h"
#include "scorecontext/score_context.h"
#include "scoremidi/score_midi_api.h"
#include "store/arpeggios.h"
#include "store/chord_cursors.h"
#include "store/chord_editing.h"
#include "store/chord_insertion.h"
#include "store/line_groups.h"
#include "store/markings.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/row_guards.h"
#include "store/score_editor_bridge.h"
#include "store/selection.h"
#include "store/signatures.h"
#include "store/staff_scanners.h"
#include "store/stem_groups.h"
#include "store/store.h"
#include "store/store_context.h"
#include "store/system_spacing.h"
#include "store/tagged_cursors.h"
#include "store/tempo_marks.h"
#include "store/text_pool.h"
#include "store/vez_doc_settings.h"
#include "structure/transposer.h"

namespace vuvoze {
namespace {

constexpr int kDynamicCodeOffset = 16;
constexpr int kCurveBytes = 42;
constexpr int kCurvePointsByte = 22;  // ties and slurs: four control points
constexpr int kColumnPasteMarks = 17;  // chord columns during a paste
constexpr uint8_t kColumnPasted = 0x01;
constexpr uint8_t kColumnTakesArpeggio = 0x04;  // an arpeggio of the clipboard goes before its first stem
// Arpeggios while a paste runs (byte +21, with the copy's marks of score_clipboard.h): this
// paste made it.
constexpr uint8_t kArpeggioPasted = 0x01;
constexpr int kMarkingVariantByte = 18;
// Line spanners ("all8", "sfzd", "ritt", "acct", "cres") and their end records; pedal lines.
constexpr int kLineBeginBytes = 26, kLineEndBytes = 20, kPedalLineBytes = 22, kPedalMarkBytes = 16;
constexpr int kLineAmountOffset = 22, kLineVoiceOffset = 24;
constexpr int kLineEndAmountOffset = 16, kLineEndVoiceOffset = 18;
// The view settings' display flags and scale of guitar chords.
constexpr int kViewChordFlags = 106, kViewChordScale = 107;
constexpr int kWholeRestValue = 2;  // the value code of a whole rest

// The voice a trill, slur or hairpin belongs to (-1: none), at +20.
constexpr int kMarkingVoiceByte = 20;
bool VoiceAllowedIn(const int* voices, const uint8_t* rec) {
  const int16_t voice = RecI16(rec, kMarkingVoiceByte);
  return !voices || voice < 0 || voice > 3 || voices[voice];
}

// Copies the clipboard record's fields over a new record, keeping what the store owns.
void MergeRecordFields(SymbolRecord* to, const uint8_t* from, int bytes, std::initializer_list<int> keep) {
  uint8_t kept[64];
  const int length = to->m_nLength;
  for (int off : keep) kept[off] = to->Bytes()[off];
  std::memcpy(to->Bytes(), from, size_t(std::min(bytes, length)));
  to->m_nLength = uint8_t(length);
  to->m_bFlags &= uint8_t(~kRecordSelected);
  for (int off : keep) to->Bytes()[off] = kept[off];
}

// A trill, slur or hairpin whose end record has not come yet.
struct LineStart {
  std::vector<uint8_t> record;
  Rect column{};          // a slur: the page rectangle of the first column pasted after it
  bool waiting = false;   // a slur still waiting for that column
};

struct TieStart {
  uint16_t id;
  Point anchor;  // page point of the note the tie leaves
  std::vector<uint8_t> record;
};

class StaffPaster {
 public:
  StaffPaster(CStoreContext& context, const PasteOptions& options, const ClipboardStyles& styles, bool markings,
              const int* voices)
      : m_ctx(context), h(context.GetScore()), m_options(options), m_styles(styles), m_markings(markings),
        m_voices(voices) {}

  int Run(std::span<const uint8_t> data, size_t body, int pageX, bool* rest, int* clef, int* key, const PasteFit* fit);

 private:
  StaffBlock* Staff() const { return h->m_aRow[kEditRow].m_pStaff; }
  SymbolRecord* At(int off) const { return reinterpret_cast<SymbolRecord*>(Staff()->RecordArea() + off); }
  Point PageOf(int x, int y) const { return {Staff()->m_rcStaff.left + x, Staff()->m_rcStaff.top + y}; }
  bool VoiceAllowed(const uint8_t* rec) const { return VoiceAllowedIn(m_voices, rec); }
  bool VoiceOn(const uint8_t* stem) const { return !m_voices || m_voices[RecU8(stem, kStemVoiceOffset) & 3]; }
  void Handle(uint8_t* rec, int size, int pass);
  void EnterNote(const uint8_t* note);
  void EnterRest();
  void AfterChord();
  void EndTie(const uint8_t* rec);
  void Marking(uint8_t* rec, int size);
  int PasteMarkingRecord(const uint8_t* rec, int size);
  void InsertArpeggios();

  CStoreContext& m_ctx;
  ScoreHeader* h;
  const PasteOptions& m_options;
  const ClipboardStyles& m_styles;
  bool m_markings;
  const int* m_voices;
  bool m_rest = false;
  // The chord being rebuilt.
  std::vector<uint8_t> m_column;  // the clipboard column with its lyric
  std::string m_lyric;
  std::vector<uint8_t> m_stem;  // the clipboard stem waiting for its first note
  int m_notesLeft = 0;
  bool m_stemEntered = false;
  bool m_stemOn = false;  // the stem passes the voice filter
  bool m_columnIsNew = false;
  bool m_grace = false;
  std::map<uint16_t, TieStart> m_ties;
  std::map<uint16_t, LineStart> m_lines;
  // Tuplets: the copied group id to the new one, and the copied tupl / tup~ records waiting
  // for the stem they follow.
  std::map<uint16_t, uint16_t> m_tuplets;
  std::vector<std::vector<uint8_t>> m_pendingGroups;
  void InsertPendingGroups(int stem);
  void CountTuplets();
  Rect m_columnPage{};  // the page rectangle of the last column that received a chord
  void EndLine(const uint8_t* rec);
  std::map<uint16_t, uint16_t> m_beamIds;
  // The arpeggio of the clipboard column being pasted, until its first stem is entered; whether
  // that column has one (its stems keep their arpeggio marks); the arpeggios whose columns are
  // marked, in the order of those columns.
  std::vector<uint8_t> m_arpeggio;
  bool m_columnArpeggio = false;
  std::vector<std::vector<uint8_t>> m_arpeggios;
};

void StaffPaster::EnterRest() {
  const uint8_t* s = m_stem.data();
  const auto* r = reinterpret_cast<const SymbolRecord*>(s);
  const Point at = PageOf(r->m_rcBounds.left + r->m_nAnchorOffset, (r->m_rcBounds.top + r->m_rcBounds.bottom) / 2);
  const int column = InsertChord(m_ctx, at, RecU8(s, kStemValueOffset), RecU8(s, kStemDotsOffset) & 0x0F,
                                 RecU8(s, kStemNotesOffset) & 0x0F, false, 0, RecU8(s, kStemVoiceOffset) & 3, false);
  if (column < 0) return;
  m_stemEntered = true;
  AfterChord();
}

void StaffPaster::EnterNote(const uint8_t* note) {
  const uint8_t* s = m_stem.data();
  const auto* r = reinterpret_cast<const SymbolRecord*>(s);
  const int position = RecU8(note, kNotePositionOffset);
  const Rect16& staff = Staff()->m_rcStaff;
  const int height = staff.bottom - staff.top;
  const Point at{staff.left + (r->m_rcBounds.left + r->m_rcBounds.right) / 2,
                 staff.bottom - ((height * (position - kPositionBottomLine)) >> 3)};
  int column;
  if (!m_stemEntered) {
    const uint8_t beamCode = RecU8(s, kStemBeamCodeOffset);
    const int value = RecU8(s, kStemValueOffset), dots = RecU8(s, kStemDotsOffset) & 0x0F;
    const int flags = RecU8(s, kStemNotesOffset) & 0x0F;
    column = m_grace ? InsertGraceNote(h, at, value, dots, flags, true, beamCode)
                     : InsertChord(m_ctx, at, value, dots, flags, true, beamCode, kAnyVoice, (beamCode & 0xF0) != 0);
    if (column < 0) return;
    m_stemEntered = true;
    AfterChord();
  } else {
    column = AddNoteToChord(m_ctx, at, 0);
    if (column < 0) return;
  }
  const int n = GetNoteOffset(h, kEditRow);
  if (n > 0) {
    SymbolRecord* rec = At(n);
    MergeRecordFields(rec, note, 18, {kNotePositionOffset, kNoteTiesOffset, 10});
    if (m_options.markTies) {
      // High nibble: a tie leaves the note (0x80 and 0xA0 bend above); low nibble: one ends.
      const uint8_t ties = RecU8(note, kNoteTiesOffset);
      uint8_t marks = 0;
      if (ties & 0xF0) marks |= kNoteTiedOnMark;
      if ((ties & 0xF0) == 0x80 || (ties & 0xF0) == 0xA0) marks |= kNoteTieAboveMark;
      if (ties & 0x0F) marks |= kNoteTiedFromMark;
      SetRecU8(rec, kNoteTieMarksOffset, uint8_t(RecU8(rec, kNoteTieMarksOffset) | marks));
    }
  }
}

// The stem just entered takes the clipboard stem's fields; its column is marked as pasted.
void StaffPaster::AfterChord() {
  const int column = GetColumnOffset(h, kEditRow);
  const int stem = GetStemOffset(h, kEditRow);
  if (column < 0 || stem <= 0) return;
  SymbolRecord* s = At(stem);
  const int voice = RecU8(m_stem.data(), kStemVoiceOffset);
  const uint8_t notes = RecU8(s, kStemNotesOffset) & 0xF0;
  MergeRecordFields(s, m_stem.data(), 36, {kStemVoiceOffset, kStemBeamCodeOffset});
  SetRecU8(s, kStemNotesOffset, uint8_t(notes | (RecU8(m_stem.data(), kStemNotesOffset) & 0x0F)));
  ChangeNoteVoice(Staff(), s, voice);
  if (!m_columnArpeggio) SetRecU8(s, kStemArpeggioOffset, uint8_t(RecU8(s, kStemArpeggioOffset) & ~kStemArpeggioMark));
  s->m_bFlags |= kRecordSelected;
  InsertPendingGroups(stem);
  SymbolRecord* c = At(column);
  if (ColumnStemCount(c) == 1 && !m_column.empty() && m_columnIsNew) {
    // A new column takes the copied column's fields (and its lyric).
    MergeRecordFields(c, m_column.data(), kColumnRecordBytes, {16, 18, 19, 20, 21, kColumnLyricOffset, 23});
    if (!m_lyric.empty() && (ScoreDocSettings(h)[kVezPasteOptions] & kPasteLyrics)) {
      StorePosition saved{};
      SavePosition(h, kEditRow, &saved);
      CVrteCursor(&m_ctx, kEditRow, column).SetLyric(m_lyric.c_str());
      RestorePosition(h, kEditRow, &saved);
    }
  } else if (!m_column.empty()) {
    // A column that was there grows to cover the pasted one.
    Rect16 r = At(column)->m_rcBounds;
    r.Union(reinterpret_cast<const SymbolRecord*>(m_column.data())->m_rcBounds);
    At(column)->m_rcBounds = r;
  }
  m_columnIsNew = false;
  uint8_t marks = uint8_t(RecU8(At(column), kColumnPasteMarks) | kColumnPasted);
  if (!m_arpeggio.empty() && !(marks & kColumnTakesArpeggio)) {
    marks |= kColumnTakesArpeggio;
    m_arpeggios.push_back(std::move(m_arpeggio));
  }
  m_arpeggio.clear();
  SetRecU8(At(column), kColumnPasteMarks, marks);
  const Rect16& box = At(column)->m_rcBounds;
  m_columnPage = {Staff()->m_rcStaff.left + box.left, Staff()->m_rcStaff.top + box.top,
                  Staff()->m_rcStaff.left + box.right, Staff()->m_rcStaff.top + box.bottom};
}

// The tuplet records that waited for the stem just entered go right after it, with new ids;
// the member counts are written once the item is pasted (CountTuplets).
void StaffPaster::InsertPendingGroups(int stem) {
  // Inserted last first: each new group record goes right after the stem.
  for (auto it = m_pendingGroups.rbegin(); it != m_pendingGroups.rend(); ++it) {
    const uint8_t* rec = it->data();
    const bool head = RecU32(rec, 0) == kTagTuplet;
    const uint16_t copied = head ? RecU16(rec, kGroupRecordIdOffset) : RecU16(rec, kContinuationIdOffset);
    auto found = m_tuplets.find(copied);
    if (found == m_tuplets.end()) {
      if (!head) continue;  // a continuation whose head did not come
      found = m_tuplets.emplace(copied, NextGroupId(h)).first;
    }
    const int index = head ? 0 : RecU8(rec, kContinuationIndexOffset);
    const int at = InsertStemGroupRecord(h, kEditRow, Staff(), stem, head ? SK_TUPLET : SK_TUPLET_CONT, found->second, 1,
                                         index, 0);
    if (at < 0) continue;
    if (head)
      MergeRecordFields(At(at), rec, 30, {kGroupRecordIdOffset, kGroupRecordIdOffset + 1, kGroupRecordCountOffset});
    else
      MergeRecordFields(At(at), rec, 16, {kContinuationIdOffset, kContinuationIdOffset + 1, kContinuationCountOffset});
  }
  m_pendingGroups.clear();
}

// Every tuplet pasted counts its members in its head and continuation records.
void StaffPaster::CountTuplets() {
  if (m_tuplets.empty()) return;
  std::map<uint16_t, int> members;
  StaffBlock* sb = Staff();
  auto idOf = [&](int at) {
    return At(at)->m_dwTag == kTagTuplet ? RecU16(At(at), kGroupRecordIdOffset) : RecU16(At(at), kContinuationIdOffset);
  };
  for (int pass = 0; pass < 2; ++pass)
    for (int at = 0; at <= sb->m_nLastRecord && At(at)->m_nLength; at += At(at)->m_nLength) {
      const uint32_t tag = At(at)->m_dwTag;
      if (tag != kTagTuplet && tag != kTagTupletCont) continue;
      const uint16_t id = idOf(at);
      const bool ours = std::any_of(m_tuplets.begin(), m_tuplets.end(), [&](const auto& t) { return t.second == id; });
      if (!ours) continue;
      if (pass == 0)
        ++members[id];
      else
        SetRecU8(At(at), tag == kTagTuplet ? kGroupRecordCountOffset : kContinuationCountOffset,
                 uint8_t(members[id]));
    }
}

void StaffPaster::EndTie(const uint8_t* rec) {
  const uint16_t id = RecU16(rec, kGroupIdOffset);
  auto it = m_ties.find(id);
  const int note = GetNoteOffset(h, kEditRow);
  if (it == m_ties.end() || note <= 0) return;
  const Point endAnchor = GetTieAnchor(h);
  const TieStart start = it->second;
  m_ties.erase(it);
  if (endAnchor.x == start.anchor.x) return;  // the same column: no tie
  const uint16_t newId = NewSymbolId(h);
  StorePosition saved{};
  SavePosition(h, kEditRow, &saved);
  const int begin = InsertAfterNoteAt(m_ctx, start.anchor, kCurveBytes, SK_TIE);
  if (begin < 0) return;
  MergeRecordFields(At(begin), start.record.data(), kCurveBytes, {});
  SetRecU16(At(begin), kGroupIdOffset, newId);
  const int startNote = GetNoteOffset(h, kEditRow);
  const int end = InsertAfterNoteAt(m_ctx, endAnchor, kCurveBytes, SK_TIE_END);
  if (end < 0) return;
  MergeRecordFields(At(end), rec, kCurveBytes, {});
  SetRecU16(At(end), kGroupIdOffset, newId);
  const int endNote = GetNoteOffset(h, kEditRow);
  const uint8_t bits = RecU8(rec, kNoteTiesOffset) & 0x0F;
  if (endNote > 0) SetRecU8(At(endNote), kNoteTiesOffset, uint8_t(RecU8(At(endNote), kNoteTiesOffset) | bits | 0x08));
  (void)startNote;
  // The begin offset may have moved with the end's insertion.
  int b = -1;
  for (int at = 0; at <= Staff()->m_nLastRecord && At(at)->m_nLength; at += At(at)->m_nLength)
    if (At(at)->m_dwTag == kTagTie && RecU16(At(at), kGroupIdOffset) == newId) b = at;
  if (b > 0) {
    int prevNote = -1;
    for (int at = 0; at < b && At(at)->m_nLength; at += At(at)->m_nLength)
      if (At(at)->m_dwTag == kTagNote) prevNote = at;
    if (prevNote > 0) SetRecU8(At(prevNote), kNoteTiesOffset, uint8_t(RecU8(At(prevNote), kNoteTiesOffset) | 0x80));
  }
  m_ctx.Editor().ShapeTie(m_ctx, b, end > b ? end : -1, start.anchor, endAnchor, false);
  RestorePosition(h, kEditRow, &saved);
}

void StaffPaster::Marking(uint8_t* rec, int size) {
  const uint32_t tag = RecU32(rec, 0);
  const auto* r = reinterpret_cast<const SymbolRecord*>(rec);
  const Point at = PageOf(r->m_rcBounds.left + r->m_nAnchorOffset, (r->m_rcBounds.top + r->m_rcBounds.bottom) / 2);
  int off = -1;
  if (tag == kTagClef) {
    if (!(RecU8(rec, kClefTypeOffset) & kClefChangeBit)) return;
    off = InsertClef(m_ctx, at, RecU8(rec, kClefTypeOffset));
    if (off > 0) MergeRecordFields(At(off), rec, 18, {});
  } else if (tag == kTagDynamic) {
    off = InsertDynamic(h, at, RecU8(rec, kDynamicCodeOffset));
    if (off > 0) MergeRecordFields(At(off), rec, 18, {});
  } else if (tag == kTagTempoWord) {
    if (!m_options.tempo) return;
    off = InsertTempoWord(h, at, RecU8(rec, kTempoWordCodeOffset));
    if (off > 0) MergeRecordFields(At(off), rec, 22, {});
  } else if (tag == kTagText) {
    CTextCursor text(&m_ctx, kEditRow, 0);
    const Rect page{Staff()->m_rcStaff.left + r->m_rcBounds.left, Staff()->m_rcStaff.top + r->m_rcBounds.top,
                    Staff()->m_rcStaff.left + r->m_rcBounds.right, Staff()->m_rcStaff.top + r->m_rcBounds.bottom};
    const char* string = reinterpret_cast<const char*>(rec + kTextRecordBytes + 2);
    off = text.Insert(page, string);
    if (off > 0) {
      const int16_t id = RecI16(At(off), kTextIdOffset);
      MergeRecordFields(At(off), rec, kTextRecordBytes, {});
      SetRecI16(At(off), kTextIdOffset, id);
      CTextCursor(&m_ctx, kEditRow, off).SetStyleIndex(m_styles.Target(RecU16(rec, kTextRecordBytes)));
    }
  } else {
    off = PasteMarkingRecord(rec, size);
  }
  if (off > 0) At(off)->m_bFlags |= kRecordSelected;
}

// The markings that their own cursor or group classes re-create from the copied bytes: palette
// marks, guitar chords and metronome marks at their own place, line spanners and pedal lines
// with their continuation records. A record whose length is not its class's own is left out:
// the classes copy exactly their record's bytes. The new record's offset, -1 when none.
int StaffPaster::PasteMarkingRecord(const uint8_t* rec, int size) {
  const int kind = KindOfTag(RecU32(rec, 0));
  const int length = rec[kRecordLengthOffset];
  auto paste = [&](CSymbolCursor&& cursor) {
    if (length != cursor.GetRecordLength()) return -1;
    int off = -1;
    return cursor.PasteRecord(rec, &off) > 0 ? off : -1;
  };
  switch (kind) {
    case SK_PEDAL_MARK:
      return paste(CPedalMarkCursor(&m_ctx, kEditRow, -1));
    case SK_FINGERING:
      return paste(CFingeringCursor(&m_ctx, kEditRow, -1));
    case SK_BOWING:
      return paste(CBowingCursor(&m_ctx, kEditRow, -1));
    case SK_BREATH:
      return paste(CBreathCursor(&m_ctx, kEditRow, -1));
    case SK_TEMPO_MARK:
      return m_options.tempo ? paste(CTemkCursor(&m_ctx, kEditRow, -1)) : -1;
    case SK_GUITAR_CHORD: {
      // Its texts are shown: a chord whose texts run past their fields is not taken.
      if (length != kGuitarChordBytes || !ChordTextsTerminated(*ChordDefOf(reinterpret_cast<const SymbolRecord*>(rec))))
        return -1;
      const uint8_t* view = ScoreViewSettings(h);
      return paste(CGuchCursor(&m_ctx, kEditRow, -1, view[kViewChordFlags], view[kViewChordScale]));
    }
    // The group classes read as many continuation records as the begin record counts: a copy
    // whose count is not what it carries is left out.
    case SK_PEDAL_LINE: {
      const int count = RecU16(rec, kGroupCountOffset);
      if (length != kPedalLineBytes || count < 2 || size != length + (count - 1) * kPedalMarkBytes) return -1;
      CPedalGroup group(&m_ctx, kEditRow);
      group.CopyFrom(rec);
      return group.GetMemberOffset(0);
    }
    case SK_OTTAVA:
    case SK_SFZD:
    case SK_RITARDANDO:
    case SK_ACCELERANDO:
    case SK_CRESCENDO: {
      const int count = RecU16(rec, kGroupCountOffset);
      if (length != kLineBeginBytes || count < 2 || size != length + (count - 1) * kLineEndBytes) return -1;
      CLineGroup group(&m_ctx, kEditRow);
      group.CopyFrom(rec);
      const int begin = group.GetMemberOffset(0), end = group.GetMemberOffset(group.GetCount() - 1);
      if (begin <= 0 || end <= begin) return -1;
      // The line keeps the playback amounts and voice it was given, not the defaults of a new one.
      const uint8_t* copiedEnd = rec + length;
      SetRecU16(At(begin), kLineAmountOffset, RecU16(rec, kLineAmountOffset));
      SetRecI16(At(begin), kLineVoiceOffset, RecI16(rec, kLineVoiceOffset));
      if (copiedEnd[kRecordLengthOffset] == kLineEndBytes) {
        SetRecU16(At(end), kLineEndAmountOffset, RecU16(copiedEnd, kLineEndAmountOffset));
        SetRecI16(At(end), kLineEndVoiceOffset, RecI16(copiedEnd, kLineEndVoiceOffset));
      }
      return begin;
    }
    default:
      return -1;
  }
}

void StaffPaster::EndLine(const uint8_t* rec) {
  const uint16_t id = RecU16(rec, kGroupIdOffset);
  auto it = m_lines.find(id);
  if (it == m_lines.end()) return;
  const LineStart start = it->second;
  m_lines.erase(it);
  const uint32_t tag = RecU32(rec, 0);
  const Rect16 staff = Staff()->m_rcStaff;
  const Rect16& e = reinterpret_cast<const SymbolRecord*>(rec)->m_rcBounds;
  Rect16 page(std::max<int>(staff.left, staff.left + e.left), staff.top + e.top,
              std::min<int>(staff.right, staff.left + e.right), staff.top + e.bottom);
  if (page.left > page.right) return;
  const int variant = RecU8(start.record.data(), kMarkingVariantByte);
  int found;
  if (tag == kTagSlurEnd) {
    // Over the columns from the one it waited for to the last one pasted.
    if (start.waiting) return;
    Rect u = start.column;
    u.left = std::min(u.left, m_columnPage.left);
    u.top = std::min(u.top, m_columnPage.top);
    u.right = std::max(u.right, m_columnPage.right);
    u.bottom = std::max(u.bottom, m_columnPage.bottom);
    page = Rect16(u.left, u.top, u.right, u.bottom);
    SelectColumnsInRange(Staff(), page);
    found = InsertMarking(m_ctx, page, SK_SLUR, variant, true, false, false);
    // The columns' marks of the slur's extent go again.
    StaffBlock* sb = Staff();
    for (int at = 0; at <= sb->m_nLastRecord && At(at)->m_nLength; at += At(at)->m_nLength)
      if (IsColumnTag(At(at)->m_dwTag)) At(at)->m_bFlags &= uint8_t(~kRecordSelected);
  } else {
    const bool above = e.top < (staff.bottom - staff.top) / 2;
    found = InsertMarking(m_ctx, page, tag == kTagTrillEnd ? SK_TRILL : SK_DYNAMIC_LINE, variant, true, false, above);
  }
  if (found < 0) return;
  const int begin = found & 0xFFFF, end = int(uint32_t(found) >> 16);
  if (tag == kTagSlurEnd) {
    // The copied curve, its ends and control points where they stood.
    MergeRecordFields(At(begin), start.record.data(), kCurveBytes, {16, 17});
    MergeRecordFields(At(end), rec, kCurveBytes, {16, 17});
  } else {
    MergeRecordFields(At(begin), start.record.data(), 22, {16, 17});
    MergeRecordFields(At(end), rec, 22, {16, 17});
  }
}

// Each marked column takes its arpeggio in front of its first stem, unless it holds one of its
// own already; the record keeps the copied fields and is marked as pasted, for the linking of
// the staves that follows the paste (LinkPastedArpeggios).
void StaffPaster::InsertArpeggios() {
  size_t next = 0;
  for (int at = 0; at <= Staff()->m_nLastRecord && At(at)->m_nLength; at += At(at)->m_nLength) {
    if (!IsColumnTag(At(at)->m_dwTag) || !(RecU8(At(at), kColumnPasteMarks) & kColumnTakesArpeggio)) continue;
    SetRecU8(At(at), kColumnPasteMarks, uint8_t(RecU8(At(at), kColumnPasteMarks) & ~kColumnTakesArpeggio));
    if (next >= m_arpeggios.size()) continue;
    std::vector<uint8_t>& copied = m_arpeggios[next++];
    int stem = -1;
    bool own = false;
    for (int o = at + At(at)->m_nLength; o <= Staff()->m_nLastRecord && At(o)->m_nLength; o += At(o)->m_nLength) {
      if (At(o)->m_dwTag == kTagArpeggio) own = true;
      if (At(o)->m_dwTag == kTagStem) stem = o;
      if (stem >= 0 || IsColumnTag(At(o)->m_dwTag)) break;
    }
    if (own || stem < 0) continue;
    const Rect16& b = reinterpret_cast<const SymbolRecord*>(copied.data())->m_rcBounds;
    const Point topLeft = PageOf(b.left, b.top), bottomRight = PageOf(b.right, b.bottom);
    CArpgCursor arpeggio(&m_ctx, kEditRow, stem);
    if (arpeggio.InsertBefore({topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}, kTagArpeggio, kArpeggioBytes,
                              SK_ARPEGGIO) < 0)
      continue;
    CArpgCursor source;
    source.SetDetached(copied.data());
    arpeggio.CopyFrom(source, copied.data());
    SetRecU8(arpeggio.GetRecord(), kArpeggioLinkOffset,
             uint8_t((RecU8(copied.data(), kArpeggioLinkOffset) & (kClipArpeggioFirst | kClipArpeggioLast)) |
                     kArpeggioPasted));
  }
  m_arpeggios.clear();
}

void StaffPaster::Handle(uint8_t* rec, int size, int pass) {
  const uint32_t tag = RecU32(rec, 0);
  if (IsColumnTag(tag)) {
    m_stem.clear();
    m_stemEntered = false;
    const bool grace = tag == kTagGraceColumn;
    // Grace columns come in the second pass, after the main chords they lean on.
    m_stemOn = grace == (pass == 1);
    m_grace = grace;
    m_column.assign(rec, rec + kColumnRecordBytes);
    m_lyric = tag == kTagChordColumn ? std::string(reinterpret_cast<const char*>(rec + kColumnRecordBytes)) : "";
    m_columnIsNew = true;
    m_arpeggio.clear();
    m_columnArpeggio = false;
    // Slurs waiting for a column start at this one.
    if (m_stemOn)
      for (auto& [id, line] : m_lines)
        if (line.waiting) {
          const Rect16& b = reinterpret_cast<const SymbolRecord*>(rec)->m_rcBounds;
          line.column = {Staff()->m_rcStaff.left + b.left, Staff()->m_rcStaff.top + b.top,
                         Staff()->m_rcStaff.left + b.right, Staff()->m_rcStaff.top + b.bottom};
          line.waiting = false;
        }
    return;
  }
  if (tag == kTagStem) {
    m_stem.clear();
    m_stemEntered = false;
    m_pendingGroups.clear();
    if (!m_stemOn || !VoiceOn(rec) || tag == 0) return;
    m_stem.assign(rec, rec + 36);
    m_notesLeft = StemNoteCount(reinterpret_cast<const SymbolRecord*>(rec));
    if (m_notesLeft == 0) {
      const uint8_t value = RecU8(rec, kStemValueOffset);
      if ((value & 0x0F) == 1 || (value & kValueRest)) {
        m_rest = true;
        if (!m_options.rests) return;
      }
      EnterRest();
    }
    return;
  }
  if (tag == kTagNote) {
    if (m_stem.empty()) return;
    const uint8_t side = RecU8(rec, 10);
    if (side & (kNoteOnStaffAbove | kNoteOnStaffBelow)) return;  // notes drawn on another staff
    EnterNote(rec);
    return;
  }
  if (tag == kTagTie) {
    if (m_stem.empty() || !m_stemEntered) return;
    TieStart t{RecU16(rec, kGroupIdOffset), GetTieAnchor(h), std::vector<uint8_t>(rec, rec + kCurveBytes)};
    m_ties[t.id] = t;
    return;
  }
  if (tag == kTagTieEnd) {
    if (!m_stem.empty() && m_stemEntered) EndTie(rec);
    return;
  }
  if (tag == kTagTuplet || tag == kTagTupletCont) {
    if (m_stem.empty()) return;
    m_pendingGroups.emplace_back(rec, rec + size);
    // A rest is entered at its stem record already: its group records follow it at once.
    if (m_stemEntered)
      if (const int stem = GetStemOffset(h, kEditRow); stem > 0) InsertPendingGroups(stem);
    return;
  }
  if (tag == kTagBeam || tag == kTagBeamCont) return;
  if (tag == kTagArpeggio) {
    // It stands between its column and the column's first stem, and goes there again.
    if (!m_column.empty() && m_stemOn && size == kArpeggioBytes) {
      m_arpeggio.assign(rec, rec + size);
      m_columnArpeggio = true;
    }
    return;
  }
  if (pass == 0 && (tag == kTagTrill || tag == kTagSlur || tag == kTagDynamicLine)) {
    if (m_voices && !VoiceAllowed(rec)) return;
    m_lines[RecU16(rec, kGroupIdOffset)] = {std::vector<uint8_t>(rec, rec + size), {}, tag == kTagSlur};
    return;
  }
  if (pass == 0 && (tag == kTagTrillEnd || tag == kTagSlurEnd || tag == kTagDynamicLineEnd)) {
    EndLine(rec);
    return;
  }
  // Anything else ends the chord.
  m_stem.clear();
  m_column.clear();
  m_stemOn = false;
  if (pass == 0 && m_markings) Marking(rec, size);
}

// Lines drawn from one place to another: their two ends land apart when a fit presses the copy
// together; every other record moves as a whole, a chord's parts with their column.
bool IsDrawnLine(uint32_t tag) {
  switch (KindOfTag(tag)) {
    case SK_TRILL:
    case SK_TRILL_END:
    case SK_DYNAMIC_LINE:
    case SK_DYNAMIC_LINE_END:
    case SK_OTTAVA:
    case SK_PEDAL_LINE:
    case SK_SFZD:
    case SK_RITARDANDO:
    case SK_ACCELERANDO:
    case SK_CRESCENDO:
      return true;
    default:
      return tag == kTagSlur || tag == kTagSlurEnd;
  }
}

bool IsChordPart(uint32_t tag) {
  return tag == kTagStem || tag == kTagBeam || tag == kTagTuplet || tag == kTagTie || tag == kTagTieEnd ||
         tag == kTagArpeggio;
}

int StaffPaster::Run(std::span<const uint8_t> data, size_t body, int pageX, bool* rest, int* clef, int* key,
                     const PasteFit* fit) {
  if (GetCursorDepth(h, kEditRow) != kDepthStaff) return -1;
  const uint8_t* item = data.data() + body;
  const int itemHeight = RecU16(item, 0);
  if (clef) *clef = int(RecU32(item, 2));
  if (key) *key = int(RecU32(item, 6));
  const Rect16 staff = Staff()->m_rcStaff;
  const int dx = pageX - staff.left;
  const int targetHeight = staff.bottom - staff.top;
  const double f = itemHeight > 0 && itemHeight != targetHeight ? double(targetHeight) / itemHeight : 1.0;
  // The records of the item, each a working copy.
  std::vector<std::vector<uint8_t>> records;
  size_t pos = body + kClipSymbolHeaderBytes - 1;
  for (;;) {
    if (data.size() - pos >= size_t(kClipRecordsEndBytes) &&
        std::all_of(data.begin() + long(pos), data.begin() + long(pos) + kClipRecordsEndBytes,
                    [](uint8_t b) { return b == 0; }))
      break;
    const int size = ClipRecordSize(data.data() + pos, data.size() - pos);
    if (size <= 0) return -1;  // never after a check
    records.emplace_back(data.begin() + long(pos), data.begin() + long(pos) + size);
    pos += size_t(size);
  }
  // Placing: every x moves by dx; what would start beyond the staff's right edge stays out with
  // its chord parts.
  const int width = staff.right - staff.left;
  std::vector<bool> skip(records.size(), false);
  bool skipColumn = false;
  const SymbolRecord* lastColumn = nullptr;
  int columnShift = dx;
  for (size_t i = 0; i < records.size(); ++i) {
    uint8_t* rec = records[i].data();
    const uint32_t tag = RecU32(rec, 0);
    const int kind = KindOfTag(tag);
    if (!KindHasRect(kind)) {
      skip[i] = skipColumn && (tag == kTagNote || tag == kTagBeamCont || tag == kTagTupletCont);
      continue;
    }
    auto* r = reinterpret_cast<SymbolRecord*>(rec);
    // The staff x of a copy x.
    auto place = [&](int x) { return fit ? fit->Map(x) - staff.left : x + dx; };
    const bool curve =
        (tag == kTagTie || tag == kTagTieEnd || tag == kTagSlur || tag == kTagSlurEnd) && r->m_nLength >= kCurveBytes;
    if (fit && IsDrawnLine(tag)) {
      if (curve)
        for (int k = 0; k < 4; ++k)
          SetRecI16(rec, kCurvePointsByte + 4 * k, int16_t(place(RecI16(rec, kCurvePointsByte + 4 * k))));
      r->m_rcBounds.left = int16_t(place(r->m_rcBounds.left));
      r->m_rcBounds.right = int16_t(std::max<int>(r->m_rcBounds.left, place(r->m_rcBounds.right)));
    } else {
      if (IsColumnTag(tag) || !IsChordPart(tag)) columnShift = place(r->m_rcBounds.left) - r->m_rcBounds.left;
      const int shift = columnShift;
      r->m_rcBounds.left = int16_t(r->m_rcBounds.left + shift);
      r->m_rcBounds.right = int16_t(r->m_rcBounds.right + shift);
      if (curve)
        for (int k = 0; k < 4; ++k)
          SetRecI16(rec, kCurvePointsByte + 4 * k, int16_t(RecI16(rec, kCurvePointsByte + 4 * k) + shift));
    }
    if (f != 1.0) ScaleRecordToHeight(Staff(), r, tag == kTagStem ? lastColumn : nullptr, f);
    if (IsColumnTag(tag)) {
      skipColumn = r->m_rcBounds.left > width;
      lastColumn = r;
    } else if (!IsChordPart(tag)) {
      skipColumn = false;
    }
    const bool longKind = (IsDrawnLine(tag) && tag != kTagSlur && tag != kTagSlurEnd) || kind == SK_TEXT;
    skip[i] = skipColumn || r->m_rcBounds.left > width || (r->m_rcBounds.right > width && !longKind);
  }
  bool graces = false;
  for (int pass = 0; pass < 2; ++pass) {
    m_stem.clear();
    m_column.clear();
    for (size_t i = 0; i < records.size(); ++i) {
      if (skip[i]) continue;
      if (RecU32(records[i].data(), 0) == kTagGraceColumn) graces = true;
      Handle(records[i].data(), int(records[i].size()), pass);
    }
    if (!graces) break;
  }
  CountTuplets();
  InsertArpeggios();
  // The columns that received pasted chords are selected, for the layout that follows.
  StaffBlock* sb = Staff();
  for (int at = 0; at <= sb->m_nLastRecord && At(at)->m_nLength; at += At(at)->m_nLength)
    if (IsColumnTag(At(at)->m_dwTag) && (RecU8(At(at), kColumnPasteMarks) & kColumnPasted)) {
      SetRecU8(At(at), kColumnPasteMarks, uint8_t(RecU8(At(at), kColumnPasteMarks) & ~kColumnPasted));
      At(at)->m_bFlags |= kRecordSelected;
    }
  if (rest && m_rest) *rest = true;
  return int(pos + kClipRecordsEndBytes - body);
}

}  // namespace

int PasteStaffSymbols(CStoreContext& context, std::span<const uint8_t> data, size_t body, int x, bool markings,
                      const int* voices, const ClipboardStyles& styles, const PasteOptions& options, bool* rest,
                      int* clef, int* key, const PasteFit* fit) {
  StaffPaster paster(context, options, styles, markings, voices);
  return paster.Run(data, body, x, rest, clef, key, fit);
}

// Notes copied under a treble clef and pasted under a bass or C clef (or the other way round)
// keep their pitch: the pasted (selected) notes of row 0's staff are re-pitched into the clef
// and key where they landed.
static void RepitchPastedNotes(CStoreContext& context, int copiedClef, int copiedKey) {
  auto* score = dynamic_cast<CScoreContext*>(&context);
  ScoreHeader* h = context.GetScore();
  const StaffBlock* block = h->m_aRow[kEditRow].m_pStaff;
  if (!score || !block) return;
  const int first = FirstSelectedRecord(block);
  if (first < 0) return;
  const int here = GetRecordOffset(h, kEditRow);
  const int clefHere = CStaffScanner(&context, kEditRow).ClefAt(first);
  if (CNoteRepitcher::ClefsNeedRepitch(copiedClef, clefHere)) CNoteRepitcher(*score, copiedClef, copiedKey).Run();
  SeekRecord(h, kEditRow, here);
}

// No record of the staff stays selected, nor the staff.
static void ClearStaffSelection(StaffBlock* sb) {
  for (int off = 0; off <= sb->m_nLastRecord;) {
    auto* r = reinterpret_cast<SymbolRecord*>(sb->RecordArea() + off);
    if (r->m_nLength == 0) break;
    r->m_bFlags &= uint8_t(~kRecordSelected);
    off += r->m_nLength;
  }
  sb->m_bFlags &= uint8_t(~kLevelSelected);
}

// The chord columns a paste left selected on row 0's staff are laid out; then no record of the
// staff stays selected.
static void LayOutPastedChords(CStoreContext& context) {
  ScoreHeader* h = context.GetScore();
  StaffBlock* sb = h->m_aRow[kEditRow].m_pStaff;
  std::vector<int> columns;
  for (int off = 0; off <= sb->m_nLastRecord;) {
    auto* r = reinterpret_cast<SymbolRecord*>(sb->RecordArea() + off);
    if (r->m_nLength == 0) break;
    if (IsColumnTag(r->m_dwTag) && (r->m_bFlags & kRecordSelected)) columns.push_back(off);
    off += r->m_nLength;
  }
  for (int column : columns) context.Editor().LayoutChord(context, column, kLayoutModeAuto, kEditRow, 0);
  ClearStaffSelection(h->m_aRow[kEditRow].m_pStaff);
}

// The arpeggios a paste made on the staves of row 0's system get ids of their own: one copied
// on the first staff of a two-staff arpeggio joins the one copied on its last staff when that
// arrived on the next staff, and spans both again; every other becomes an arpeggio of its own
// staff. Each is fitted to its stems (and its partner).
static void LinkPastedArpeggios(CStoreContext& context) {
  ScoreHeader* h = context.GetScore();
  const int staves = GetStaffCount(h, kEditRow);
  auto pastedIn = [&](int t) {
    std::vector<int> found;
    if (!GoToStaff(h, kEditRow, t)) return found;
    const StaffBlock* sb = h->m_aRow[kEditRow].m_pStaff;
    for (int at = 0; at <= sb->m_nLastRecord;) {
      const auto* r = reinterpret_cast<const SymbolRecord*>(sb->RecordArea() + at);
      if (r->m_nLength == 0) break;
      if (r->m_dwTag == kTagArpeggio && (RecU8(r, kArpeggioLinkOffset) & kArpeggioPasted)) found.push_back(at);
      at += r->m_nLength;
    }
    return found;
  };
  auto record = [&](int at) {
    return reinterpret_cast<SymbolRecord*>(h->m_aRow[kEditRow].m_pStaff->RecordArea() + at);
  };
  std::vector<std::pair<int, int>> fit;  // staff, offset
  for (int t = 0; t < staves; ++t) {
    for (int at : pastedIn(t)) {
      GoToStaff(h, kEditRow, t);
      SymbolRecord* r = record(at);
      const uint8_t marks = RecU8(r, kArpeggioLinkOffset);
      const uint16_t copiedId = RecU16(r, kArpeggioIdOffset);
      const uint16_t id = NewSymbolId(h);
      int last = t;
      if ((marks & kClipArpeggioFirst) && t + 1 < staves) {
        for (int partner : pastedIn(t + 1)) {
          SymbolRecord* p = record(partner);
          if (!(RecU8(p, kArpeggioLinkOffset) & kClipArpeggioLast) || RecU16(p, kArpeggioIdOffset) != copiedId) continue;
          SetRecU16(p, kArpeggioIdOffset, id);
          SetRecU8(p, kArpeggioFirstStaffOffset, uint8_t(t));
          SetRecU8(p, kArpeggioLastStaffOffset, uint8_t(t + 1));
          SetRecU8(p, kArpeggioLinkOffset, 0);
          last = t + 1;
          break;
        }
        GoToStaff(h, kEditRow, t);
        r = record(at);
      }
      SetRecU16(r, kArpeggioIdOffset, id);
      SetRecU8(r, kArpeggioFirstStaffOffset, uint8_t(t));
      SetRecU8(r, kArpeggioLastStaffOffset, uint8_t(last));
      SetRecU8(r, kArpeggioLinkOffset, 0);
      fit.push_back({t, at});
    }
  }
  for (const auto& [t, at] : fit)
    if (GoToStaff(h, kEditRow, t)) CArpgCursor(&context, kEditRow, at).SetStyle(-1);
}

int PasteSymbols(CStoreContext& context, std::span<const uint8_t> data, size_t body, Point page, bool markings,
                 const int* voices, const ClipboardStyles& styles, bool* rest, const PasteOptions& options,
                 const PasteFit* fit) {
  ScoreHeader* h = context.GetScore();
  if (GetCursorDepth(h, kEditRow) != kDepthStaff) return 0;
  const int own = GetStaffIndex(h, kEditRow);
  int pasted = 0;
  int staff = own;
  for (size_t at = body;;) {
    const StoreCursor& c = h->m_aRow[kEditRow];
    EnableMidiSync(StoreOf(h), false);
    int itemClef = kDefaultClef, itemKey = kDefaultKey;
    const int size =
        PasteStaffSymbols(context, data, at, page.x, markings, voices, styles, options, rest, &itemClef, &itemKey, fit);
    if (size > 0) RepitchPastedNotes(context, itemClef, itemKey);
    if (size > 0) context.Editor().LayoutLyrics(context, kEditRow);
    EnableMidiSync(StoreOf(h), true);
    if (size < 0) break;
    ++pasted;
    ScoreMidi().UpdateMidiForStaff(h, kEditRow, c.m_nStaff, c.m_nSystem, c.m_nPage, c.m_nPart, 0);
    at += size_t(size);
    if (at >= data.size() || data[at] != kClipSymbols) break;
    ++at;
    if (!GoToStaff(h, kEditRow, ++staff)) break;
  }
  // The pasted chords are laid out, then nothing stays selected.
  const int staves = GetStaffCount(h, kEditRow);
  for (int t = 0; t < staves; ++t)
    if (GoToStaff(h, kEditRow, t)) LayOutPastedChords(context);
  LinkPastedArpeggios(context);
  GoToStaff(h, kEditRow, own);
  return pasted > 0 ? 1 : 0;
}

int CopyMeasureRange(CStoreContext& source, int first, int last, int sourceStart, CStoreContext& target,
                     int targetStart, int width, int restValue, const int* voices) {
  ScoreHeader* from = source.GetScore();
  const StaffBlock* sb =
      from && GetCursorDepth(from, kWalkRow) == kDepthStaff ? from->m_aRow[kWalkRow].m_pStaff : nullptr;
  ScoreHeader* to = target.GetScore();
  StaffBlock* tb = to && GetCursorDepth(to, kEditRow) == kDepthStaff ? to->m_aRow[kEditRow].m_pStaff : nullptr;
  if (!sb || !tb || first < 0 || last <= first + 1 || last > sb->m_nLastRecord || sourceStart < 0 ||
      sourceStart > sb->m_nLastRecord || targetStart < 0 || targetStart > tb->m_nLastRecord)
    return 0;
  auto recordIn = [](const StaffBlock* block, int at) {
    return reinterpret_cast<const SymbolRecord*>(block->RecordArea() + at);
  };
  // The records strictly between the two offsets, as one item of symbols. The source is only
  // read: its records are taken as they stand, whatever is selected there.
  const int start = first + recordIn(sb, first)->m_nLength;
  if (start >= last) return 1;
  int x0 = 0;
  for (int at = start; at < last && recordIn(sb, at)->m_nLength; at += recordIn(sb, at)->m_nLength) {
    const int kind = GetKindOfTag(recordIn(sb, at));
    if (KindHasRect(kind) && kind != SK_KEY_SIG && kind != SK_BARLINE && kind != SK_REPEAT_MARK) {
      x0 = recordIn(sb, at)->m_rcBounds.left;  // the copy's origin
      break;
    }
  }
  std::vector<uint8_t> bytes;
  ClipboardStyles styles;
  WriteClipboardTextStyles(source, bytes, styles);
  if (WriteStaffItem(source, kWalkRow, start, x0, bytes, &styles, last) <= 0) return 1;
  CopyStyleUsageToClipboard(styles, bytes);
  bytes.push_back(kClipEnd);
  const auto* sourceStartRecord = recordIn(sb, sourceStart);
  const int sourceLeft = sourceStartRecord->m_dwTag == kTagStaffBegin ? 0 : sourceStartRecord->m_rcBounds.left;
  const int sourceWidth = GetStaffStartWidth(sb, sourceStart);

  const int targetLeft = recordIn(tb, targetStart)->m_rcBounds.left;
  const int targetWidth = GetStaffStartWidth(tb, targetStart);
  // The symbols keep their distance from the signatures that open the measure.
  const int x = tb->m_rcStaff.left +
                std::max(targetLeft + 1, targetLeft + targetWidth + (x0 - sourceLeft - sourceWidth));
  ClipboardStyles read;
  size_t body = 0;
  if (ReadClipboardTextStyles(&target, bytes, read, &body) != kClipSymbols) return 0;
  bool rest = false;
  PasteStaffSymbols(target, bytes, body, x, true, voices, read, kMeasureRangePasteOptions, &rest);
  to = target.GetScore();
  target.Editor().LayoutLyrics(target, kEditRow);
  LayOutPastedChords(target);
  {
    // The pasted arpeggios get ids of their own (they came without their other staff).
    const int staff = GetStaffIndex(to, kEditRow);
    LinkPastedArpeggios(target);
    GoToStaff(to, kEditRow, staff);
  }
  if (rest) {
    // The copied rests stay behind: the measure gets one rest of the value asked for, on this
    // staff alone: a whole rest for one measure, else a rest across the measures.
    int voice = 0;
    while (voices && voice < 3 && !voices[voice]) ++voice;
    const Rect16 staff = to->m_aRow[kEditRow].m_pStaff->m_rcStaff;
    const Point at{staff.left + targetLeft + width / 2, (staff.top + staff.bottom) / 2};
    if (restValue == 1)
      InsertChord(target, at, kWholeRestValue, 0, 0, false, 0, voice, false);
    else
      InsertStaffMeasureRest(target, at, restValue | kValueRest, staff.Height() / 4, voice);
    ClearStaffSelection(to->m_aRow[kEditRow].m_pStaff);
  }
  return 1;
}

namespace {

// Calls `record` with each record of the consecutive type-1 items from `body` and the item's
// index; false when a record cannot be read.
template <typename F>
bool ForEachCopiedRecord(std::span<const uint8_t> data, size_t body, F record) {
  for (size_t at = body, item = 0;; ++item) {
    size_t pos = at + kClipSymbolHeaderBytes - 1;
    while (pos < data.size()) {
      if (data.size() - pos >= size_t(kClipRecordsEndBytes) &&
          std::all_of(data.begin() + long(pos), data.begin() + long(pos) + kClipRecordsEndBytes,
                      [](uint8_t b) { return b == 0; })) {
        pos += kClipRecordsEndBytes;
        break;
      }
      const int size = ClipRecordSize(data.data() + pos, data.size() - pos);
      if (size <= 0) return false;
      record(int(item), data.data() + pos);
      pos += size_t(size);
    }
    if (pos >= data.size() || data[pos] != kClipSymbols) return true;
    at = pos + 1;
  }
}

}  // namespace

void MeasurePasteArea(std::span<const uint8_t> data, size_t body, int* items, int* width) {
  *items = 0;
  *width = 0;
  ForEachCopiedRecord(data, body, [&](int item, const uint8_t* rec) {
    *items = std::max(*items, item + 1);
    const uint32_t tag = RecU32(rec, 0);
    if (KindHasRect(KindOfTag(tag)) && !IsChordPart(tag))
      *width = std::max<int>(*width, reinterpret_cast<const SymbolRecord*>(rec)->m_rcBounds.right);
  });
}

int PasteFit::Map(int x) const {
  const Stretch* s = &stretches.front();
  for (const Stretch& t : stretches)
    if (x >= t.from) s = &t;
  // Before the first chord nothing is pressed together.
  return s->at + (x < s->from ? x - s->from : int((x - s->from) * s->scale));
}

PasteFitResult FitPaste(CStoreContext& context, std::span<const uint8_t> data, size_t body, int pageX, PasteFit* fit,
                        int* needed, int* available) {
  ScoreHeader* h = context.GetScore();
  const StaffBlock* sb = h->m_aRow[kEditRow].m_pStaff;
  fit->stretches.clear();
  fit->end = pageX;
  if (!sb) return PasteFitResult::kTooManyMeasures;
  const Rect16 staff = sb->m_rcStaff;
  const int space = std::max(1, (staff.bottom - staff.top) / 4);
  // The copy: its chord columns (left edge and width, by item), its first item's barlines and
  // where its music ends.
  std::vector<std::vector<std::pair<int, int>>> columns;
  std::vector<int> barlines;
  int items = 0, end = 0;
  MeasurePasteArea(data, body, &items, &end);
  columns.resize(size_t(std::max(items, 1)));
  ForEachCopiedRecord(data, body, [&](int item, const uint8_t* rec) {
    const auto* r = reinterpret_cast<const SymbolRecord*>(rec);
    if (r->m_dwTag == kTagChordColumn) columns[size_t(item)].push_back({r->m_rcBounds.left, r->m_rcBounds.Width()});
    if (r->m_dwTag == kTagBarline && item == 0) barlines.push_back(r->m_rcBounds.left);
  });
  int first = end, last = 0;
  for (const auto& item : columns)
    for (const auto& [left, width] : item) {
      first = std::min(first, left);
      last = std::max(last, left);
    }
  // What was copied before the first chord (such as the signatures at a staff's start) keeps
  // its width; the music is fitted from the first chord on. A copied barline divides the copy's
  // measures when music stands on both of its sides.
  std::sort(barlines.begin(), barlines.end());
  std::vector<int> bounds{first < end ? first : 0};
  for (int b : barlines)
    if (b > first && b < last && b > bounds.back()) bounds.push_back(b);
  // The staff: the barlines after the point, page x (a staff without any: its end).
  std::vector<int> targets;
  for (int at = 0; at <= sb->m_nLastRecord;) {
    const auto* r = reinterpret_cast<const SymbolRecord*>(sb->RecordArea() + at);
    if (r->m_nLength == 0) break;
    if (r->m_dwTag == kTagBarline && staff.left + r->m_rcBounds.left > pageX)
      targets.push_back(staff.left + r->m_rcBounds.left);
    at += r->m_nLength;
  }
  std::sort(targets.begin(), targets.end());
  if (targets.empty()) targets.push_back(staff.right);
  if (needed) *needed = int(bounds.size());
  if (available) *available = int(targets.size());
  if (bounds.size() > targets.size()) return PasteFitResult::kTooManyMeasures;
  for (size_t j = 0; j < bounds.size(); ++j) {
    PasteFit::Stretch s;
    s.from = bounds[j];
    const bool closed = j + 1 < bounds.size();
    s.to = closed ? bounds[j + 1] : end;
    s.at = j == 0 ? pageX + s.from : targets[j - 1];
    // The last stretch ends with its music, which keeps half a space from the barline.
    const int room = targets[j] - s.at - (closed ? 0 : space / 2);
    if (room <= 0) return PasteFitResult::kTooNarrow;
    if (s.to > s.from) s.scale = std::min(1.0, double(room) / (s.to - s.from));
    // Chords keep their width: each must still end half a space before the barline, or it
    // would be left out at the staff's end or land in the next measure.
    const int limit = targets[j] - space / 2;
    for (const auto& item : columns)
      for (const auto& [left, width] : item) {
        if (left < s.from || (closed && left >= s.to)) continue;
        if (left == s.from) {
          if (s.at + width > limit) return PasteFitResult::kTooNarrow;
          continue;
        }
        s.scale = std::min(s.scale, double(limit - s.at - width) / (left - s.from));
      }
    if (s.scale <= 0) return PasteFitResult::kTooNarrow;
    fit->stretches.push_back(s);
  }
  // Pressed together, each chord must still stand clear of the one before it: a chord entered
  // inside another's column would join it.
  for (const auto& item : columns)
    for (size_t k = 1; k < item.size(); ++k) {
      const auto [left, width] = item[k - 1];
      if (fit->Map(item[k].first) - fit->Map(left) <= width) return PasteFitResult::kTooNarrow;
    }
  fit->end = fit->Map(end);
  return PasteFitResult::kFits;
}

}  // namespace vuvoze
