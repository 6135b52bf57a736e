/*
 * Turns the selection of a score into one flat run of bytes, and checks and reads such bytes.
 * Writing puts the text styles first, then either a whole part, a run of systems or the selected
 * symbols of a system's staves, and last an end byte. Row 3 walks what is copied, while row 0
 * supplies the part and the selection flags for the tables; both are put back afterwards. Styles
 * are marked as used while the items are written, so the marks are patched into the style block at
 * the end. Reading walks the same layout with a cursor that tests the remaining length as it goes,
 * and merges styles into a score after the whole run has passed.
 */
#include "document/score_clipboard.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "scorefile/staff_block_check.h"
#include "store/chord_cursors.h"
#include "store/record_tags.h"
#include "store/row_guards.h"
#include "store/selection.h"
#include "store/staff_scanners.h"
#include "store/store.h"
#include "store/store_context.h"
#include "store/symbol_groups.h"
#include "store/text_pool.h"

namespace vuvoze {
namespace {

// An arpeggio's staves: +18 the first, +19 the last.
constexpr int kArpeggioFirstStaff = 18, kArpeggioLastStaff = 19;

// The control x values of a tie or slur record (four points from +18, x then y).
constexpr int kCurvePointsOffset = 22;
constexpr int kCurvePointCount = 4;

bool IsCurveTag(uint32_t tag) { return tag == kTagTie || tag == kTagTieEnd || tag == kTagSlur || tag == kTagSlurEnd; }
// Continuation records have '^' in the tag's top byte. The serialiser skips them in its main walk,
// because a line spanner brings along those of its own group.
bool IsCaretTag(uint32_t tag) { return char(tag >> 24) == '^'; }

// Low byte first, so 0x1234 goes out as 34 12. AppendU32 keeps the same order by sending the low
// half first.
void AppendU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  AppendU16(out, uint16_t(v));
  AppendU16(out, uint16_t(v >> 16));
}

// Lowers a serialised record's x values by x0 and clears its selected bit.
void ShiftCopiedRecord(uint8_t* rec, int x0) {
  const uint32_t tag = RecU32(rec, 0);
  // Byte 5 is the record's flag byte; the other flags in it are kept.
  SetRecU8(rec, 5, uint8_t(rec[5] & ~kRecordSelected));
  // A kind without a rectangle stops here, so its bytes from 8 on are left untouched.
  if (!KindHasRect(KindOfTag(tag))) return;
  // With x0 = 100 a left edge of 130 becomes 30. Paste positions are thus relative to the start of
  // the selection.
  SetRecI16(rec, 8, int16_t(RecI16(rec, 8) - x0));    // left
  SetRecI16(rec, 12, int16_t(RecI16(rec, 12) - x0));  // right
  // The x values lie at 22, 26, 30 and 34, so a record needs 22 + 4 * 4 = 38 bytes before they may
  // be changed.
  if (IsCurveTag(tag) && rec[kRecordLengthOffset] >= kCurvePointsOffset + 4 * kCurvePointCount)
    for (int i = 0; i < kCurvePointCount; ++i)
      SetRecI16(rec, kCurvePointsOffset + 4 * i, int16_t(RecI16(rec, kCurvePointsOffset + 4 * i) - x0));
}

// The whole sizes of a staff's level, walked through row 3 (put back by the caller).
struct RowSaver {
  ScoreHeader* h;
  int row;
  StorePosition pos{};
  // Saving here and restoring in the destructor means that an early return from the enclosing
  // block also puts the row back. Keep the object alive for as long as the row is being moved.
  RowSaver(ScoreHeader* header, int r) : h(header), row(r) { SavePosition(h, row, &pos); }
  ~RowSaver() {
    LeaveToHeader(h, row);
    RestorePosition(h, row, &pos);
  }
};

}  // namespace

// Sets the mark in the list's copy of the style, not in the score's library and not in bytes
// already written. CopyStyleUsageToClipboard carries it into those. False means that the index
// names no style of the list.
bool ClipboardStyles::MarkUsed(int i) {
  if (i < 0 || i >= int(list.size())) return false;
  list[size_t(i)].m_dwExtra |= kClipStyleUsed;
  return true;
}

// -1 stands for an entry that was not carried over; RemapStaffListTables turns it into entry 0.
void ClipboardTableMaps::Clear() {
  std::fill(std::begin(templates), std::end(templates), int16_t(-1));
  std::fill(std::begin(instruments), std::end(instruments), int16_t(-1));
  std::fill(std::begin(partStaves), std::end(partStaves), int16_t(-1));
}

// ---- level images -------------------------------------------------------------------------

void WriteSystemImage(const ScoreSystem& s, uint8_t* image) {
  // Cleared first, so that any byte the fields below don't cover is zero. The flags are at 0, the
  // staff list at 2, the rectangle at 442 and the staff count at 450.
  std::memset(image, 0, kClipSystemImageBytes);
  // The copy is stored unselected, while the system in the score keeps its selection.
  image[0] = uint8_t(s.m_bFlags & ~kLevelSelected);
  image[1] = s.m_bKept;
  std::memcpy(image + 2, &s.m_OwnList, sizeof(StaffList));
  std::memcpy(image + 442, &s.m_rcSystem, sizeof(Rect16));
  SetRecI16(image, 450, s.m_nStaffCount);
}

// The staff count at 450 is not taken over into the system. CheckSystemItem reads it from the
// image to learn how many staff items follow.
void ReadSystemImage(const uint8_t* image, ScoreSystem* s) {
  s->m_bFlags = image[0];
  s->m_bKept = image[1];
  std::memcpy(&s->m_OwnList, image + 2, sizeof(StaffList));
  std::memcpy(&s->m_rcSystem, image + 442, sizeof(Rect16));
}

void WritePageImage(const ScorePage& p, uint8_t* image) {
  // The page format is at 2, the image file name at 26, the image number at 282 and the system
  // count at 284. ReadPageImage and CheckPageItem use the same offsets, so a change here has to be
  // made there too.
  std::memset(image, 0, kClipPageImageBytes);
  image[0] = uint8_t(p.m_bFlags & ~kLevelSelected);
  image[1] = p.m_bKept;
  std::memcpy(image + 2, &p.m_PageFormat, sizeof(PageFormat));
  std::memcpy(image + 26, p.m_szImageFile, sizeof p.m_szImageFile);
  SetRecI16(image, 282, p.m_nImageNumber);
  SetRecI16(image, 284, p.m_nSystemCount);
}

void ReadPageImage(const uint8_t* image, ScorePage* p) {
  p->m_bFlags = image[0];
  p->m_bKept = image[1];
  std::memcpy(&p->m_PageFormat, image + 2, sizeof(PageFormat));
  std::memcpy(p->m_szImageFile, image + 26, sizeof p->m_szImageFile);
  // The bytes may fill the whole field without a terminator, so the last one is forced to zero.
  // The system count at 284 stays behind in the image, where the checking code uses it.
  p->m_szImageFile[sizeof p->m_szImageFile - 1] = 0;
  p->m_nImageNumber = RecI16(image, 282);
}

void WritePartImage(const ScorePart& p, uint8_t* image) {
  // The page format is at 4, the part's staves at 28, the settings from 7164, the two names at
  // 7168 and 7296 and the page count at 7312. CheckAll reads the staff list at 28 and the page
  // count straight from these places.
  std::memset(image, 0, kClipPartImageBytes);
  image[0] = uint8_t(p.m_bFlags & ~kLevelSelected);
  image[1] = p.m_bKept1;
  image[2] = p.m_bKept2;
  image[3] = p.m_bSwitches;
  std::memcpy(image + 4, &p.m_PageFormat, sizeof(PageFormat));
  std::memcpy(image + 28, &p.m_Staves, sizeof(PartStaves));
  SetRecI16(image, 7164, p.m_nSetting);
  std::memcpy(image + 7166, p.m_aSettingBytes, 2);
  std::memcpy(image + 7168, p.m_szName, sizeof p.m_szName);
  std::memcpy(image + 7296, p.m_szAbbreviation, sizeof p.m_szAbbreviation);
  SetRecI16(image, 7312, p.m_nPageCount);
}

// Takes everything back except the page count at 7312, and ends both names with a zero whatever
// the bytes hold.
void ReadPartImage(const uint8_t* image, ScorePart* p) {
  p->m_bFlags = image[0];
  p->m_bKept1 = image[1];
  p->m_bKept2 = image[2];
  p->m_bSwitches = image[3];
  std::memcpy(&p->m_PageFormat, image + 4, sizeof(PageFormat));
  std::memcpy(&p->m_Staves, image + 28, sizeof(PartStaves));
  p->m_nSetting = RecI16(image, 7164);
  std::memcpy(p->m_aSettingBytes, image + 7166, 2);
  std::memcpy(p->m_szName, image + 7168, sizeof p->m_szName);
  p->m_szName[sizeof p->m_szName - 1] = 0;
  std::memcpy(p->m_szAbbreviation, image + 7296, sizeof p->m_szAbbreviation);
  p->m_szAbbreviation[sizeof p->m_szAbbreviation - 1] = 0;
}

// ---- text styles ----------------------------------------------------------------------------

int WriteClipboardTextStyles(const CStoreContext& context, std::vector<uint8_t>& out, ClipboardStyles& styles) {
  // The library is written whole and in order, so a style's place in the clipboard equals its
  // index in the score. The index a text record carries can then go out unchanged, and usage is
  // told by a mark instead of by leaving styles out.
  const CTextStyleLib& lib = context.m_TextStyles;
  styles.list.clear();
  styles.map.clear();
  const size_t start = out.size();
  AppendU16(out, uint16_t(lib.Count()));
  for (int i = 0; i < lib.Count(); ++i) {
    TextStyle s = *lib.Get(i);
    s.m_dwExtra &= ~kClipStyleUsed;
    // The list keeps the full name, even when the written record has to be cut below.
    styles.list.push_back(s);
    const size_t at = out.size();
    out.resize(at + kClipStyleBytes);
    if (!WriteTextStyleRecord(s, out.data() + at)) {
      // A name too long for the record travels cut short.
      s.m_strName.resize(kTextStyleNameBytes - 1);
      WriteTextStyleRecord(s, out.data() + at);
    }
  }
  return int(out.size() - start);
}

void CopyStyleUsageToClipboard(const ClipboardStyles& styles, std::vector<uint8_t>& out) {
  // The style block must stand at the very start of the bytes. A count that differs from the list
  // means they were not made from this list, and they are left alone.
  if (out.size() < 2 || RecU16(out.data(), 0) != styles.list.size()) return;
  for (size_t i = 0; i < styles.list.size(); ++i) {
    // Two count bytes come first, so style 1 starts at 2 + kClipStyleBytes. The extra word that
    // holds the mark is the last four bytes of a record.
    uint8_t* rec = out.data() + 2 + i * kClipStyleBytes;
    SetRecU32(rec, kClipStyleBytes - 4, styles.list[i].m_dwExtra);
  }
}

// ---- symbols --------------------------------------------------------------------------------

int SerializeSelectedRecords(CStoreContext& context, int row, const StaffBlock* block, int start, int x0,
                             std::vector<uint8_t>* out, ClipboardStyles* styles, int end) {
  // Walks the records of one staff and appends a self-contained form of those that are to be
  // copied. With no output vector it just measures, and with no style list it marks nothing. The
  // returned size leaves out the closing zeros, so 0 means that nothing was copied.
  if (!block) return 0;
  // With an end beyond start, the records from start up to end are taken whether selected or not;
  // otherwise the selected bit decides.
  const bool range = end > start;
  const uint8_t* area = block->RecordArea();
  const int used = block->m_nUsed;
  int size = 0;
  bool afterStem = false, columnCopied = false;
  for (int off = start < 0 ? 0 : start; off + kRecordHeaderBytes / 2 <= used;) {
    const auto* r = reinterpret_cast<const SymbolRecord*>(area + off);
    const int length = r->m_nLength;
    // A length of zero would keep the walk in place forever, and one that passes the used bytes
    // would read beyond the records.
    if (length <= 0 || off + length > used) break;
    const uint32_t tag = r->m_dwTag;
    if (tag == kTagStaffEnd || (range && off >= end)) break;
    // The run behind a copied stem lasts as long as beams, tuplets, ties and notes follow. A
    // further stem ends it as well, so the notes of an unselected chord are not drawn in.
    if (afterStem && tag != kTagBeam && tag != kTagBeamCont && tag != kTagTuplet && tag != kTagTupletCont &&
        tag != kTagTie && tag != kTagTieEnd && tag != kTagNote)
      afterStem = false;
    const bool selected = range || (r->m_bFlags & kRecordSelected) != 0;
    // Beams, ties and notes behind a copied stem travel with it even when unselected. An
    // unselected tuplet record stays behind but does not end the run.
    const bool copy = selected || (afterStem && tag != kTagTuplet && tag != kTagTupletCont);
    if (!copy || IsCaretTag(tag)) {
      off += length;
      continue;
    }
    // The record's serialised form: its bytes, and the string a column or text carries.
    std::vector<uint8_t> form(area + off, area + off + length);
    if (IsColumnTag(tag)) {
      CVrteCursor column(&context, row, off);
      const char* lyric = tag == kTagChordColumn ? column.GetLyric() : nullptr;
      const std::string text = lyric ? lyric : "";
      if (tag == kTagChordColumn) form.insert(form.end(), text.begin(), text.end() + 1);
      // The lyric itself is carried behind the record, so the record's own lyric field goes out as
      // zero.
      SetRecI16(form.data(), kColumnLyricOffset, 0);
      columnCopied = true;
    } else if (tag == kTagText) {
      CTextCursor text(&context, row, off);
      // The style index goes between the record and its string, low byte first; ClipRecordSize
      // skips these two bytes before it looks for the string's end.
      const int style = text.GetStyleIndex(false);
      const char* s = text.GetText();
      const std::string str = s ? s : "";
      form.push_back(uint8_t(style));
      form.push_back(uint8_t(style >> 8));
      form.insert(form.end(), str.begin(), str.end() + 1);
      SetRecI16(form.data(), kTextIdOffset, 0);
      // The measuring pass hands in no list, so a style gets its mark when the text is really
      // written.
      if (styles) styles->MarkUsed(style);
    } else if (tag == kTagArpeggio) {
      // An arpeggio needs a column copied before it in this walk. Clearing the flag below lets one
      // column carry one arpeggio, and a second one without a new column in between is skipped.
      if (!columnCopied) {
        off += length;
        continue;
      }
      columnCopied = false;
      // A two-staff arpeggio says which of its staves this copy comes from, so that a paste can
      // join the two halves again.
      const int first = RecU8(r, kArpeggioFirstStaff), last = RecU8(r, kArpeggioLastStaff);
      const int here = GetStaffIndex(context.GetScore(), row);
      // Both marks are cleared first, so one left in the record by an earlier copy can't survive.
      // For staves 0 to 1, the copy from staff 1 then gets the last mark alone; a one-staff
      // arpeggio gets neither.
      uint8_t marks = uint8_t(RecU8(r, kClipArpeggioMarks) & ~(kClipArpeggioFirst | kClipArpeggioLast));
      if (first != last && here == first) marks |= kClipArpeggioFirst;
      if (first != last && here == last) marks |= kClipArpeggioLast;
      form[kClipArpeggioMarks] = marks;
    } else if (KindOfTag(tag) >= kFirstMarkingKind) {
      // A line spanner travels with its continuation records.
      const int kind = KindOfTag(tag);
      const bool lineGroup = kind == SK_OTTAVA || kind == SK_PEDAL_LINE || kind == SK_SFZD || kind == SK_RITARDANDO ||
                             kind == SK_ACCELERANDO || kind == SK_CRESCENDO;
      if (lineGroup) {
        // The group id ties a spanner to its continuations, whose kind number is one above its
        // own. The search runs on to the end of the staff's used bytes, past the end of a range,
        // because the group may reach further than the copied stretch.
        const uint16_t id = RecU16(r, kGroupIdOffset);
        const uint32_t caret = TagOfKind(kind + 1);
        for (int o = off + length; o + kRecordLengthOffset < used;) {
          const auto* c = reinterpret_cast<const SymbolRecord*>(area + o);
          if (c->m_nLength <= 0 || o + c->m_nLength > used) break;
          if (c->m_dwTag == caret && RecU16(c, kCaretGroupIdOffset) == id) {
            form.insert(form.end(), area + o, area + o + c->m_nLength);
            // ShiftCopiedRecord below clears the selected bit of the head record alone, so the
            // continuation's bit is cleared here, at byte 5 from where it was appended.
            form[form.size() - c->m_nLength + 5] &= uint8_t(~kRecordSelected);
          }
          o += c->m_nLength;
        }
      }
    }
    ShiftCopiedRecord(form.data(), x0);
    size += int(form.size());
    if (out) out->insert(out->end(), form.begin(), form.end());
    // Reached for copied records alone, so a stem that was skipped starts no run.
    if (tag == kTagStem) afterStem = true;
    off += length;
  }
  // The zeros tell a reader where this staff's records stop. They are written even when no record
  // was copied, which is why WriteStaffItem measures first.
  if (out) out->insert(out->end(), kClipRecordsEndBytes, uint8_t(0));
  return size;
}

int WriteStaffItem(CStoreContext& context, int row, int start, int x0, std::vector<uint8_t>& out,
                   ClipboardStyles* styles, int end) {
  ScoreHeader* h = context.GetScore();
  // A row that does not stand on a staff gives no item.
  const StaffBlock* sb = GetCursorDepth(h, row) == kDepthStaff ? h->m_aRow[row].m_pStaff : nullptr;
  // A first pass without output decides whether there is anything to write, so a staff with
  // nothing to copy leaves no bare header behind.
  if (!sb || SerializeSelectedRecords(context, row, sb, start, x0, nullptr, nullptr, end) <= 0) return 0;
  const int staff = GetStaffIndex(h, row);
  const size_t at = out.size();
  // The header is the type byte, the staff's height in two bytes, and the clef and key in four
  // each: 1 + 2 + 4 + 4 = 11 bytes.
  out.push_back(kClipSymbols);
  AppendU16(out, uint16_t(sb->m_rcStaff.bottom - sb->m_rcStaff.top));
  CStaffScanner scanner(&context, row);
  AppendU32(out, uint32_t(scanner.GetStaffClef()));
  AppendU32(out, uint32_t(scanner.GetStaffKey()));
  // The staff is entered again after the scan and its block taken afresh from the row, so the copy
  // does not depend on where the scanner left the cursor.
  GoToStaff(h, row, staff);
  SerializeSelectedRecords(context, row, h->m_aRow[row].m_pStaff, start, x0, &out, styles, end);
  return int(out.size() - at);
}

int WriteSelectedSymbols(CStoreContext& context, std::vector<uint8_t>& out, ClipboardStyles& styles, int* x0out) {
  // Works in two passes over row 3's system: the first finds where each staff's selection begins
  // and the common x origin, the second writes the items. The origin must be known before the
  // first item is written.
  ScoreHeader* h = context.GetScore();
  if (GetCursorDepth(h, 3) != kDepthStaff) return 0;
  const int own = GetStaffIndex(h, 3);
  const int staves = GetStaffCount(h, 3);
  int first = -1, last = -1;
  int firstOffset[kMaxStaves];
  // Starts at the system's right edge, or at the largest 16-bit value when there is no rectangle,
  // so that a selected record further left lowers it.
  int x0 = GetSystemRect(h, 3) ? GetSystemRect(h, 3)->right : 0x7FFF;
  for (int t = 0; t < staves && t < kMaxStaves; ++t) {
    firstOffset[t] = -1;
    if (!GoToStaff(h, 3, t)) continue;
    const StaffBlock* sb = h->m_aRow[3].m_pStaff;
    // A staff's own flag has to be set before its records are searched; selected records in a
    // staff without it are not copied.
    if (!(sb->m_bFlags & kLevelSelected)) continue;
    const int o = FirstSelectedRecord(sb);
    if (o < 0) continue;
    firstOffset[t] = o;
    // One origin for all staves keeps them aligned: with first selected records at 240 and 200, x0
    // is 200 and they go out at 40 and 0.
    x0 = std::min<int>(x0, reinterpret_cast<const SymbolRecord*>(sb->RecordArea() + o)->m_rcBounds.left);
    if (first < 0) first = t;
    last = t;
  }
  if (x0out) *x0out = x0;
  const size_t start = out.size();
  // With nothing selected, first is still -1 and the loop does not run. Staves between first and
  // last that have no selection are left out, without a placeholder.
  for (int t = first; t >= 0 && t <= last; ++t)
    if (firstOffset[t] >= 0 && GoToStaff(h, 3, t)) WriteStaffItem(context, 3, firstOffset[t], x0, out, &styles);
  if (own >= 0) GoToStaff(h, 3, own);
  return int(out.size() - start);
}

// ---- tables and levels --------------------------------------------------------------------

namespace {

// Adds marks and clears none, so calls for several lists build up one union.
void MarkListEntries(const StaffList& list, bool* templates, bool* instruments, bool* partStaves) {
  for (int i = 0; i < list.Count(); ++i) {
    const StaffListEntry& e = list.m_aEntry[i];
    if (e.m_nTemplate < kMaxStaveTemplates) templates[e.m_nTemplate] = true;
    for (uint8_t ins : e.m_aInstrument) instruments[ins] = true;
    if (e.m_nPartStaff < kMaxStaffListEntries) partStaves[e.m_nPartStaff] = true;
  }
}

}  // namespace

void RemapStaffListTables(StaffList* list, const ClipboardTableMaps& maps, bool partStaves) {
  for (int i = 0; i < list->Count(); ++i) {
    StaffListEntry& e = list->m_aEntry[i];
    // A template outside the table, or one that was not carried over, becomes template 0.
    // Instruments below fall back to 0 in the same way.
    const int t = e.m_nTemplate < kMaxStaveTemplates ? maps.templates[e.m_nTemplate] : -1;
    e.m_nTemplate = uint8_t(t < 0 ? 0 : t);
    for (uint8_t& ins : e.m_aInstrument) ins = uint8_t(std::max<int>(0, maps.instruments[ins]));
    // Part-staff numbers are changed when the caller asks, as their map may not be filled yet. A
    // number beyond the table stays as it is.
    if (partStaves && e.m_nPartStaff < kMaxStaffListEntries) {
      const int p = maps.partStaves[e.m_nPartStaff];
      e.m_nPartStaff = uint8_t(p < 0 ? 0 : p);
    }
  }
}

void BuildClipboardTables(ScoreHeader* h, bool all, uint8_t* image, ClipboardTableMaps* maps) {
  // Packs copies of the score's tables down to the entries in use and records where each one went.
  // Row 0 must stand in the part that is copied. With `all`, every system of that part counts,
  // otherwise the selected ones.
  maps->Clear();
  StaveTemplateTable templates = h->m_StaveTemplates;
  auto instruments = std::make_unique<InstrumentTable>(h->m_Instruments);
  PartStaves staves{};
  bool usedT[kMaxStaveTemplates] = {}, usedI[kMaxInstruments] = {}, usedP[kMaxStaffListEntries] = {};
  {
    RowSaver keep(h, 0);
    if (h->m_aRow[0].m_pPart) staves = h->m_aRow[0].m_pPart->m_Staves;
    // The part's own staff list counts as a user too when the whole part is copied; for loose
    // systems it does not.
    if (all) MarkListEntries(staves.m_List, usedT, usedI, usedP);
    const int pages = GetPageCount(h, 0);
    LeavePage(h, 0);
    for (int p = 0; p < pages; ++p) {
      if (!GoToPage(h, 0, p)) continue;
      for (int s = 0; s < GetSystemCount(h, 0); ++s) {
        if (!GoToSystem(h, 0, s)) continue;
        if (all || (h->m_aRow[0].m_pSystem->m_bFlags & kLevelSelected))
          if (const StaffList* list = GetStaffList(h, 0)) MarkListEntries(*list, usedT, usedI, usedP);
      }
      LeavePage(h, 0);
    }
  }
  // Kept entries move down in order; the maps give their new places.
  int n = 0;
  // Packing in place is possible because n never passes i, so no entry is overwritten before it
  // was read. With templates 1 and 3 in use, 1 moves to 0 and 3 to 1, and the map says 1 -> 0, 3
  // -> 1.
  for (int i = 0; i < templates.Count(); ++i)
    if (usedT[i]) {
      templates.m_aTemplate[n] = templates.m_aTemplate[i];
      maps->templates[i] = int16_t(n++);
    }
  templates.m_nCount = int16_t(n);
  n = 0;
  for (int i = 0; i < instruments->Count(); ++i)
    if (usedI[i]) {
      instruments->m_aEntry[n] = instruments->m_aEntry[i];
      // An instrument's number has to match its new place in the table.
      instruments->m_aEntry[n].m_nNumber = int16_t(n);
      maps->instruments[i] = int16_t(n++);
    }
  instruments->m_nCount = int16_t(n);
  ClipboardTableMaps noPartStaves = *maps;
  // The part's list gets its new template and instrument numbers now. Its part-staff numbers must
  // stay old for the loop below, which looks them up in usedP and uses them as keys of the map.
  RemapStaffListTables(&staves.m_List, noPartStaves, false);
  n = 0;
  for (int i = 0; i < staves.m_List.Count(); ++i) {
    // Use is judged by the entry's part-staff number, not by its place i. If places 0 to 2 hold
    // numbers 0, 1 and 2 and number 1 is unused, number 2 moves to place 1 and is renumbered 1.
    // The staff data moves along with its list entry.
    const int number = staves.m_List.m_aEntry[i].m_nPartStaff;
    if (number >= kMaxStaffListEntries || !usedP[number]) continue;
    staves.m_aStaff[n] = staves.m_aStaff[i];
    staves.m_List.m_aEntry[n] = staves.m_List.m_aEntry[i];
    staves.m_List.m_aEntry[n].m_nPartStaff = uint8_t(n);
    maps->partStaves[number] = int16_t(n++);
  }
  staves.m_List.m_nCount = int16_t(n);
  std::memcpy(image + kClipTemplatesOffset, &templates, sizeof templates);
  std::memcpy(image + kClipInstrumentsOffset, instruments.get(), sizeof(InstrumentTable));
  std::memcpy(image + kClipPartStavesOffset, &staves, sizeof staves);
}

namespace {

// Appends row 3's staff as a type-2 item; false when a text names a style outside the list.
bool WriteStaffItem(ScoreHeader* h, std::vector<uint8_t>& out, ClipboardStyles& styles, CStoreContext& context) {
  // Unlike the symbol item, this one carries the staff block as it is, selected or not, and edits
  // the copy.
  const StaffBlock* sb = h->m_aRow[3].m_pStaff;
  if (!sb) return false;
  const size_t at = out.size();
  out.push_back(kClipStaff);
  // The full capacity goes out, not just the used bytes, because CheckStaffItem takes the item's
  // length from the capacity in the block's header.
  out.insert(out.end(), sb->Bytes(), sb->Bytes() + sb->m_nCapacity);
  uint8_t* image = out.data() + at + 1;
  image[0] &= uint8_t(~kLevelSelected);
  uint8_t* area = image + kStaffBlockHeaderBytes;
  for (int off = 0; off + kRecordLengthOffset < sb->m_nUsed;) {
    const int length = area[off + kRecordLengthOffset];
    if (length <= 0) break;
    const uint32_t tag = RecU32(area, off);
    // The two fields at 16 and 20 reach up to byte 22, hence the length test. They are zeroed in
    // the copy; the score's barline keeps them.
    if (tag == kTagBarline && length >= 22) {
      SetRecU16(area + off, 16, 0);
      SetRecU16(area + off, 20, 0);
    } else if (tag == kTagText) {
      // The copy has the same offsets as the block in the score, so the cursor can read the text
      // through row 3 at `off`.
      const int style = CTextCursor(&context, 3, off).GetStyleIndex(false);
      // Style 0 is let through even when the list is empty; any other index outside the list makes
      // the copy fail.
      if (style != 0 && !styles.MarkUsed(style)) return false;
      styles.MarkUsed(style);
    }
    off += length;
  }
  return true;
}

bool WriteSystemItem(ScoreHeader* h, std::vector<uint8_t>& out, const uint8_t* tables, const ClipboardTableMaps& maps,
                     ClipboardStyles& styles, CStoreContext& context) {
  ScoreSystem* system = h->m_aRow[3].m_pSystem;
  if (!system) return false;
  out.push_back(kClipSystem);
  if (tables) {
    // Tables are given for the first system of a selection alone. Its item then reads: type, count
    // (2 bytes), type again, tables, system image, staves. Later systems, and those inside a page,
    // have just the type before the image.
    out.insert(out.end(), 3, uint8_t(0));  // system count and type, filled in afterwards
    out.insert(out.end(), tables, tables + kClipTablesBytes);
  }
  const size_t at = out.size();
  out.resize(at + kClipSystemImageBytes);
  WriteSystemImage(*system, out.data() + at);
  // The list is changed in a local copy and put back, since an offset into a byte vector need not
  // be aligned for a StaffList. The score's own list keeps its old numbers.
  StaffList list;
  std::memcpy(&list, out.data() + at + 2, sizeof list);
  RemapStaffListTables(&list, maps, true);
  std::memcpy(out.data() + at + 2, &list, sizeof list);
  const int staves = GetStaffCount(h, 3);
  for (int t = 0; t < staves; ++t) {
    // The image already states the staff count and a reader expects that many staff items, so a
    // staff that can't be reached fails the whole system instead of being skipped.
    if (!GoToStaff(h, 3, t) || !WriteStaffItem(h, out, styles, context)) return false;
  }
  // Leaves the row at system level again, for the caller's walk to the next system.
  LeaveStaff(h, 3);
  return true;
}

bool WritePageItem(ScoreHeader* h, std::vector<uint8_t>& out, const ClipboardTableMaps& maps, ClipboardStyles& styles,
                   CStoreContext& context) {
  ScorePage* page = h->m_aRow[3].m_pPage;
  if (!page) return false;
  const size_t at = out.size();
  out.resize(at + 1 + kClipPageImageBytes);
  out[at] = kClipPage;
  WritePageImage(*page, out.data() + at + 1);
  const int systems = GetSystemCount(h, 3);
  for (int s = 0; s < systems; ++s) {
    // As with staves, a missing system fails the page, because the count in the page image has
    // been written already. No tables are passed: those of the part serve its pages and systems.
    if (!GoToSystem(h, 3, s) || !WriteSystemItem(h, out, nullptr, maps, styles, context)) return false;
  }
  LeaveSystem(h, 3);
  return true;
}

bool WritePartItem(ScoreHeader* h, std::vector<uint8_t>& out, ClipboardStyles& styles, CStoreContext& context) {
  ScorePart* part = h->m_aRow[3].m_pPart;
  if (!part) return false;
  std::vector<uint8_t> tables(kClipTablesBytes);
  ClipboardTableMaps maps;
  {
    // The tables are built from row 0's part: put row 0 there for the while.
    RowSaver keep(h, 0);
    LeaveToHeader(h, 0);
    // Row 3 may stand in another part than row 0, so row 0 is moved to row 3's part by its index.
    GoToPart(h, 0, GetPartIndex(h, 3));
    BuildClipboardTables(h, true, tables.data(), &maps);
  }
  const size_t at = out.size();
  out.push_back(kClipPart);
  out.insert(out.end(), tables.begin(), tables.end());
  const size_t image = out.size();
  out.resize(image + kClipPartImageBytes);
  WritePartImage(*part, out.data() + image);
  const int pages = GetPageCount(h, 3);
  for (int p = 0; p < pages; ++p) {
    if (!GoToPage(h, 3, p) || !WritePageItem(h, out, maps, styles, context)) {
      // Takes back the half-written part, so the bytes end where they did before the call.
      out.resize(at);
      return false;
    }
  }
  LeavePage(h, 3);
  return true;
}

}  // namespace

std::vector<uint8_t> CopySelectionBytes(CStoreContext& context, ClipboardStyles* stylesOut) {
  ScoreHeader* h = context.GetScore();
  std::vector<uint8_t> out;
  if (!h) return out;
  ClipboardStyles styles;
  RowSaver keep0(h, 0);
  RowSaver keep3(h, 3);
  // Row 3 starts as a copy of row 0's position, so both rows stand in the same part: the tables
  // are built through row 0 and the items through row 3.
  DescendToStaff(h, 0);
  if (!CopyRowToRow(h, 3, 0)) return {};
  WriteClipboardTextStyles(context, out, styles);
  // The first item's type byte will stand here. The position serves to fill in the system count
  // and to tell whether anything was written.
  const size_t s0 = out.size();
  if (!h->m_aRow[3].m_pPart) return {};
  // A selected part wins over selected systems, and those win over symbols, so a copy holds one
  // kind of item.
  if (h->m_aRow[3].m_pPart->m_bFlags & kLevelSelected) {
    LeavePage(h, 3);
    if (!WritePartItem(h, out, styles, context)) return {};
  } else {
    // Whole systems of row 3's part.
    std::vector<uint8_t> tables(kClipTablesBytes);
    ClipboardTableMaps maps;
    BuildClipboardTables(h, false, tables.data(), &maps);
    int count = 0;
    const int pages = GetPageCount(h, 3);
    LeavePage(h, 3);
    for (int p = 0; p < pages; ++p) {
      if (!GoToPage(h, 3, p)) continue;
      for (int s = 0; s < GetSystemCount(h, 3); ++s) {
        if (!GoToSystem(h, 3, s)) continue;
        if (!(h->m_aRow[3].m_pSystem->m_bFlags & kLevelSelected)) continue;
        if (!WriteSystemItem(h, out, count == 0 ? tables.data() : nullptr, maps, styles, context)) return {};
        ++count;
      }
      LeavePage(h, 3);
    }
    if (count > 0) {
      // The count is known only after the walk, so it goes into the three bytes WriteSystemItem
      // left behind the first type byte: count at s0 + 1 and s0 + 2, type at s0 + 3.
      SetRecU16(out.data(), int(s0) + 1, uint16_t(count));
      out[s0 + 3] = kClipSystem;
    } else {
      int16_t x = -1, y = -1;
      if (FindSelectionKind(h, &x, &y) == kSelectSymbols) WriteSelectedSymbols(context, out, styles, nullptr);
    }
  }
  // Nothing selected gives an empty result, not a style block with no items.
  if (out.size() == s0) return {};
  // Has to come after the items, since writing them is what sets the marks.
  CopyStyleUsageToClipboard(styles, out);
  out.push_back(kClipEnd);
  if (stylesOut) *stylesOut = styles;
  return out;
}

// ---- reading ----------------------------------------------------------------------------------

int ClipRecordSize(const uint8_t* data, size_t available) {
  // Gives the full size of one serialised record with whatever follows it, or 0 when it is damaged
  // or does not fit in the available bytes.
  if (available < size_t(kRecordLengthOffset + 1)) return 0;
  const uint32_t tag = RecU32(data, 0);
  const int kind = KindOfTag(tag);
  const int length = data[kRecordLengthOffset];
  // A record may be longer than its kind's normal length but not shorter, so the fixed fields of
  // the kind are there to be read.
  if (kind < 0 || length < g_SymbolKinds[kind].m_nLength || size_t(length) > available) return 0;
  size_t size = size_t(length);
  auto string = [&](size_t from) -> size_t {
    // Gives the position just past the string's zero byte, or 0 when none is found before the end
    // of the data.
    const void* zero = std::memchr(data + from, 0, available - from);
    return zero ? size_t(static_cast<const uint8_t*>(zero) - data) + 1 : 0;
  };
  if (kind == SK_CHORD_COLUMN) return int(string(size));
  // A text record of 40 bytes with the string "pp" takes 40 + 2 for the style index + 3 for the
  // string and its zero = 45 bytes.
  if (kind == SK_TEXT) return size + 2 <= available ? int(string(size + 2)) : 0;
  // A line spanner is followed by its continuation records.
  if (kind == SK_OTTAVA || kind == SK_PEDAL_LINE || kind == SK_SFZD || kind == SK_RITARDANDO ||
      kind == SK_ACCELERANDO || kind == SK_CRESCENDO) {
    const uint32_t caret = TagOfKind(kind + 1);
    const uint16_t id = RecU16(data, kGroupIdOffset);
    // Continuations count as long as the tag and the group id both match; the next record of
    // another kind or group starts a record of its own.
    while (size + kRecordLengthOffset + 1 <= available && RecU32(data + size, 0) == caret &&
           RecU16(data + size, kCaretGroupIdOffset) == id) {
      const int l = data[size + kRecordLengthOffset];
      if (l < g_SymbolKinds[kind + 1].m_nLength || size + size_t(l) > available) return 0;
      size += size_t(l);
    }
  }
  return int(size);
}

namespace {

struct Reader {
  std::span<const uint8_t> d;
  size_t pos = 0;
  std::string why;
  bool Fail(const char* what) {
    // The first reason is kept, so an outer check that fails afterwards does not hide the cause.
    if (why.empty()) why = what;
    return false;
  }
  // Compared by subtraction, after testing pos, so a huge n can't overflow the sum.
  bool Has(size_t n) const { return pos <= d.size() && d.size() - pos >= n; }
};

bool CheckSymbolsItem(Reader& r) {
  // The item's type byte has been consumed by the caller, hence one byte less than the header.
  if (!r.Has(kClipSymbolHeaderBytes - 1)) return r.Fail("a symbol item is cut short");
  r.pos += kClipSymbolHeaderBytes - 1;
  for (;;) {
    // The closing zeros are looked for before each record, as they would fail as a record. Every
    // record accepted moves the position forward, so the loop ends.
    if (r.Has(kClipRecordsEndBytes) &&
        std::all_of(r.d.begin() + long(r.pos), r.d.begin() + long(r.pos + kClipRecordsEndBytes),
                    [](uint8_t b) { return b == 0; })) {
      r.pos += kClipRecordsEndBytes;
      return true;
    }
    const int size = ClipRecordSize(r.d.data() + r.pos, r.d.size() - r.pos);
    if (size <= 0) return r.Fail("a copied symbol is damaged or cut short");
    r.pos += size_t(size);
  }
}

bool CheckStaffItem(Reader& r) {
  if (!r.Has(kStaffBlockHeaderBytes)) return r.Fail("a staff is cut short");
  // The block states its own length, so the capacity is checked for sign and against the remaining
  // bytes before the image is checked with it.
  const int capacity = RecI16(r.d.data() + r.pos, offsetof(StaffBlock, m_nCapacity));
  if (capacity <= 0 || !r.Has(size_t(capacity))) return r.Fail("a staff is cut short");
  if (!CheckStaffBlockImage(r.d.data() + r.pos, size_t(capacity))) return r.Fail("a staff is damaged");
  r.pos += size_t(capacity);
  return true;
}

bool CheckTables(Reader& r) {
  if (!r.Has(kClipTablesBytes)) return r.Fail("the tables are cut short");
  const uint8_t* t = r.d.data() + r.pos;
  StaveTemplateTable templates;
  // Copied out because the bytes have no guaranteed alignment. The three counts in the tables are
  // bounded here, before anyone uses them as loop limits.
  std::memcpy(&templates, t + kClipTemplatesOffset, sizeof templates);
  if (templates.m_nCount < 0 || templates.m_nCount > kMaxStaveTemplates) return r.Fail("a table count is out of range");
  const int instruments = RecI16(t, kClipInstrumentsOffset);
  if (instruments < 0 || instruments > kMaxInstruments) return r.Fail("a table count is out of range");
  const int staves = RecI16(t, kClipPartStavesOffset + 6);
  if (staves < 0 || staves > kMaxStaffListEntries) return r.Fail("a table count is out of range");
  r.pos += kClipTablesBytes;
  return true;
}

bool CheckStaffList(Reader& r, const uint8_t* list) {
  // The count lies 6 bytes into a staff list; CheckTables finds the part staves' count at the same
  // distance.
  const int count = RecI16(list, 6);
  if (count < 0 || count > kMaxStaffListEntries) return r.Fail("a staff list count is out of range");
  return true;
}

bool CheckSystemItem(Reader& r) {
  if (!r.Has(kClipSystemImageBytes)) return r.Fail("a system is cut short");
  const uint8_t* image = r.d.data() + r.pos;
  if (!CheckStaffList(r, image + 2)) return false;
  const int staves = RecI16(image, 450);
  if (staves < 0 || staves > kMaxStaves) return r.Fail("a staff count is out of range");
  r.pos += kClipSystemImageBytes;
  for (int t = 0; t < staves; ++t) {
    // The type byte is tested here and skipped, so CheckStaffItem starts at the block itself.
    if (!r.Has(1) || r.d[r.pos] != kClipStaff) return r.Fail("a system lacks a staff");
    ++r.pos;
    if (!CheckStaffItem(r)) return false;
  }
  return true;
}

bool CheckPageItem(Reader& r) {
  if (!r.Has(kClipPageImageBytes)) return r.Fail("a page is cut short");
  const int systems = RecI16(r.d.data() + r.pos, 284);
  if (systems < 0 || systems > kMaxSystems) return r.Fail("a system count is out of range");
  r.pos += kClipPageImageBytes;
  for (int s = 0; s < systems; ++s) {
    if (!r.Has(1) || r.d[r.pos] != kClipSystem) return r.Fail("a page lacks a system");
    ++r.pos;
    if (!CheckSystemItem(r)) return false;
  }
  return true;
}

// Checks the style block; the position of the first item's type byte.
bool CheckStyles(Reader& r) {
  if (!r.Has(2)) return r.Fail("the content is cut short");
  const int n = RecU16(r.d.data(), 0);
  r.pos = 2;
  for (int i = 0; i < n; ++i) {
    if (!r.Has(kClipStyleBytes)) return r.Fail("a text style is cut short");
    TextStyle s;
    if (!ReadTextStyleRecord(r.d.data() + r.pos, &s)) return r.Fail("a text style is damaged");
    r.pos += kClipStyleBytes;
  }
  return true;
}

int CheckAll(Reader& r, size_t* body) {
  // Walks the whole content and returns the kind of its first item, or 0 on any failure, with the
  // reason in the reader.
  if (!CheckStyles(r)) return 0;
  if (!r.Has(1)) return r.Fail("the content is cut short"), 0;
  const int kind = r.d[r.pos++];
  // Set before the items are checked, so the position is of use only when the result is not 0.
  if (body) *body = r.pos;
  switch (kind) {
    case kClipSymbols:
      for (;;) {
        if (!CheckSymbolsItem(r)) return 0;
        if (!r.Has(1)) return r.Fail("the content is cut short"), 0;
        // Symbol items carry no count: they go on for as long as the next byte is again their
        // type. The byte that ends the run is left for the end test below.
        if (r.d[r.pos] != kClipSymbols) break;
        ++r.pos;
      }
      break;
    case kClipSystem: {
      if (!r.Has(3)) return r.Fail("the content is cut short"), 0;
      const int count = RecU16(r.d.data() + r.pos, 0);
      if (count <= 0 || r.d[r.pos + 2] != kClipSystem) return r.Fail("the system count is damaged"), 0;
      r.pos += 3;
      if (!CheckTables(r)) return 0;
      for (int s = 0; s < count; ++s) {
        // The first system's type byte was the one in front of the tables, so the later ones alone
        // have a byte of their own to test.
        if (s > 0) {
          if (!r.Has(1) || r.d[r.pos] != kClipSystem) return r.Fail("a system is missing"), 0;
          ++r.pos;
        }
        if (!CheckSystemItem(r)) return 0;
      }
      break;
    }
    case kClipPart: {
      if (!CheckTables(r)) return 0;
      if (!r.Has(kClipPartImageBytes)) return r.Fail("the score-part is cut short"), 0;
      const uint8_t* image = r.d.data() + r.pos;
      if (!CheckStaffList(r, image + 28)) return 0;
      const int pages = RecI16(image, 7312);
      if (pages < 0 || pages > kMaxPages) return r.Fail("a page count is out of range"), 0;
      r.pos += kClipPartImageBytes;
      for (int p = 0; p < pages; ++p) {
        if (!r.Has(1) || r.d[r.pos] != kClipPage) return r.Fail("a page is missing"), 0;
        ++r.pos;
        if (!CheckPageItem(r)) return 0;
      }
      break;
    }
    default:
      return r.Fail("the content holds no score selection"), 0;
  }
  // The end byte must be the last byte of the data; both a missing one and anything behind it are
  // refused.
  if (!r.Has(1) || r.d[r.pos] != kClipEnd) return r.Fail("the content does not end where it should"), 0;
  if (r.pos + 1 != r.d.size()) return r.Fail("bytes follow the end of the content"), 0;
  return kind;
}

}  // namespace

bool CheckClipboardBytes(std::span<const uint8_t> data, std::string* why) {
  Reader r{data, 0, {}};
  const bool ok = CheckAll(r, nullptr) != 0;
  // On success the reason is emptied, so text from an earlier call does not linger in the caller's
  // string.
  if (why) *why = ok ? std::string() : r.why;
  return ok;
}

int ClipboardKind(std::span<const uint8_t> data, size_t* body) {
  Reader r{data, 0, {}};
  return CheckAll(r, body);
}

int ReadClipboardTextStyles(CStoreContext* context, std::span<const uint8_t> data, ClipboardStyles& styles,
                            size_t* body) {
  // The complete content is checked before any style is taken, so damaged data changes neither the
  // lists nor the score, and the loop below can rely on n full records.
  const int kind = ClipboardKind(data, body);
  if (!kind) return 0;
  const int n = RecU16(data.data(), 0);
  styles.list.assign(size_t(n), TextStyle{});
  styles.map.assign(size_t(n), -1);
  for (int i = 0; i < n; ++i) ReadTextStyleRecord(data.data() + 2 + size_t(i) * kClipStyleBytes, &styles.list[size_t(i)]);
  // Without a score the styles are only read: the used marks stay set and the map stays at -1.
  if (!context) return kind;
  CTextStyleLib& lib = context->m_TextStyles;
  for (int i = 0; i < n; ++i) {
    TextStyle& s = styles.list[size_t(i)];
    // A style that no copied text uses is not added to the score; its map entry remains -1.
    if (!(s.m_dwExtra & kClipStyleUsed)) continue;
    // Removed before comparing and adding, so the clipboard's mark neither counts as a difference
    // nor gets into the library.
    s.m_dwExtra &= ~kClipStyleUsed;
    int found = -1;
    for (int j = 0; j < lib.Count() && found < 0; ++j) {
      const TextStyle* t = lib.Get(j);
      if (t->m_strName == s.m_strName && t->m_aFont == s.m_aFont && t->m_dwColor == s.m_dwColor &&
          t->m_dwExtra == s.m_dwExtra)
        found = j;
    }
    // An equal style is reused; otherwise the style is added. The library's count is read anew for
    // each style, so one added here can be found by a later equal one. The map goes from the
    // clipboard's index to the score's.
    styles.map[size_t(i)] = found >= 0 ? found : lib.Add(s);
  }
  return kind;
}

}  // namespace vuvoze
