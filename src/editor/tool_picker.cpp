// The tool of a Ctrl+clicked symbol, and the stem click-selection of the multi-stem tools.

#include <cstring>

#include "editor/hit_test.h"
#include "editor/palette_symbols.h"
#include "editor/record_ops.h"
#include "editor/score_editor.h"
#include "notation/staff_geometry.h"
#include "notation/symbol_tables.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/line_groups.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/symbol_cursor.h"

namespace vuvoze {

namespace {

constexpr int kToolNote = 16400;          // Note 2/1; + value code - 1
constexpr int kToolRestOffset = 22;       // a rest tool is its note tool + 22
constexpr int kToolMultiRest = 16431;
constexpr int kToolRightBeam = 16410, kToolMiddleBeam = 16411, kToolLeftBeam = 16412;
constexpr int kToolGrace = 16413;
constexpr int kToolDot = 16432;
constexpr int kToolTie = 16414, kToolTrill = 16440, kToolLegato = 16436, kToolArpeggio = 16556;
constexpr int kToolMetronome = 16528, kToolText = 16529, kToolGuitarChord = 16531;
constexpr int kToolCrescendo = 16504, kToolDecrescendo = 16505;
constexpr int kToolPedal = 16534, kToolPedalMarks = 16535;
constexpr int kToolCustomTime = 16497, kToolCustomGroup = 16503;
constexpr int kToolKeySharps = 16482, kToolKeyFlats = 16489;
constexpr uint8_t kMultiRestBit = 0x80;
constexpr int kSharpsSign = 16;

// A key and the tool it gives; the first row answers a key that is absent.
struct KeyTool {
  // One byte of the record, or two packed into one number: 6/8 packs to 0x806.
  int key;
  int tool;
};
constexpr KeyTool kBarlineTools[] = {{129, 16456}, {131, 16457}, {132, 16458},
                                     {136, 16459}, {137, 16460}, {140, 16461}};
// Time signatures by denominator << 8 | numerator.
constexpr KeyTool kTimeTools[] = {{0x400, 16474}, {0x200, 16475}, {0x202, 16476}, {0x402, 16477},
                                  {0x403, 16478}, {0x404, 16479}, {0x803, 16480}, {0x806, 16481}};
// Tuplets by count << 8 | time base.
constexpr KeyTool kTupletTools[] = {{0x0302, 16499}, {0x0702, 16561}, {0x0203, 16498},
                                    {0x0403, 16500}, {0x0504, 16501}, {0x0604, 16502}};
// Only the five plain accidentals have tools.
constexpr KeyTool kAccidentalTools[] = {{128, 16416}, {192, 16417}, {32, 16418}, {48, 16419}, {8, 16420}};

// An absent key gives 0 unless firstWhenAbsent is set. No table holds tool 0, so callers can test
// for a miss; for barlines the first row answers instead, and an unlisted byte gives 16456.
template <size_t N>
int Lookup(const KeyTool (&table)[N], int key, bool firstWhenAbsent) {
  for (const KeyTool& k : table)
    if (k.key == key) return k.tool;
  return firstWhenAbsent ? table[0].tool : 0;
}

// The note tool of a stem's value code (1..9); the first when out of range.
int NoteTool(int code) { return code >= 1 && code <= 9 ? kToolNote + code - 1 : kToolNote; }

// The beam tool of a beamed stem's beam sides.
int BeamTool(int sides) {
  // The two halves of the byte are tested apart: 0x01 gives the right beam tool, 0x11 the middle
  // one, 0x10 the left one, and 0 the right one as well.
  if (sides < 16) return kToolRightBeam;
  return (sides & 0x0F) ? kToolMiddleBeam : kToolLeftBeam;
}

// The first stem after the column at offset, before the next column; -1.
int FirstStemAfter(CScoreContext& context, int row, int column) {
  ScoreHeader* h = context.GetScore();
  // The walk moves the row's current record, so code that reads this row afterwards has to seek
  // again, as the accidental search does.
  if (SeekRecord(h, row, column) < 0) return -1;
  for (int o = StepRecord(h, row); o >= 0; o = StepRecord(h, row)) {
    const SymbolRecord* r = GetCurrentRecord(h, row);
    // The next column or the staff's end closes this chord; going on would return a stem of a
    // later one.
    if (!r || IsColumnTag(r->m_dwTag) || r->m_dwTag == kTagStaffEnd) return -1;
    if (r->m_dwTag == kTagStem) return o;
  }
  return -1;
}

}  // namespace

// Collects the tools in a list and hands them to the palettes at the end, so a record with no
// branch here returns false and leaves their selection and mode alone. True means that the
// record's kind is known, even when it gave no tool.
bool CScoreEditor::PickToolAtPoint(int row, int x, int y, const CStaffGeometry* geometry) {
  Point pt{x, y};
  const int offset = FindRecordAtPoint(*this, row, &pt);
  if (offset < 0) return false;
  const SymbolRecord* r = CSymbolCursor(this, row, offset).GetRecord();
  if (!r) return false;
  std::vector<int> tools;
  const uint32_t tag = r->m_dwTag;
  // Describes a stem by several tools together: a beamed dotted note gives value, beam side and
  // dot. The caller says whether it is a grace note, because the owning column tells that.
  auto stemTools = [&](const SymbolRecord* stem, bool grace) {
    const int code = RecU8(stem, kStemValueOffset);
    if (grace) {
      tools.push_back(NoteTool(code));
      tools.push_back(kToolGrace);
    } else if ((RecU8(stem, kStemFlagsOffset) >> 4) != 0) {
      // A non-zero high half of the flags byte marks a note, zero a rest: value code 3 gives 16402
      // or 16424.
      tools.push_back(NoteTool(code));
    } else if (code & kMultiRestBit) {
      // The low seven bits are the count, 4 for 0x84; it goes to the palettes because the tool
      // number can't carry it.
      if (m_pPalettes) m_pPalettes->SetMultiRestCount(code & 0x7F);
      tools.push_back(kToolMultiRest);
    } else {
      tools.push_back(NoteTool(code) + kToolRestOffset);
    }
    if (RecU8(stem, kStemFlagsOffset) & kStemBeamed) tools.push_back(BeamTool(RecU8(stem, kStemBeamCodeOffset)));
    if (RecU8(stem, kStemDotsOffset) & 0x0F) tools.push_back(kToolDot);
  };
  // The lookup with -1 asks whether the table knows the tag at all; the one with the record's kind
  // byte then finds the entry. A kind without an entry adds no tool, yet the pick still succeeds.
  if (g_LineTable.FindTag(tag, -1) >= 0) {
    // The clicked record may be a later one of the line, while the kind is read from the first.
    CLineGroup group(tag, this, row, offset);
    if (const SymbolRecord* first = group.GetFirstRecord()) {
      const int i = g_LineTable.FindTag(tag, RecU8(first, 20));
      if (i >= 0) tools.push_back(g_LineTable.GetEntry(i).toolId);
    }
  } else if (g_DynamicTable.FindTag(tag, -1) >= 0) {
    const int i = g_DynamicTable.FindTag(tag, RecU8(r, 16));
    if (i >= 0) tools.push_back(g_DynamicTable.GetEntry(i).toolId);
  } else if (g_MarkTable.FindTag(tag, -1) >= 0) {
    const int i = g_MarkTable.FindTag(tag, RecU8(r, 16));
    if (i >= 0) tools.push_back(g_MarkTable.GetEntry(i).toolId);
  } else if (tag == kTagTie || tag == kTagTieEnd) {
    tools.push_back(kToolTie);
  } else if (tag == kTagTrill || tag == kTagTrillEnd) {
    tools.push_back(kToolTrill);
  } else if (tag == kTagSlur || tag == kTagSlurEnd) {
    tools.push_back(kToolLegato);
  } else if (tag == kTagArpeggio) {
    tools.push_back(kToolArpeggio);
  } else if (tag == kTagTempoMark) {
    tools.push_back(kToolMetronome);
  } else if (tag == kTagText) {
    tools.push_back(kToolText);
  } else if (tag == kTagDynamicLine || tag == kTagDynamicLineEnd) {
    const int kind = RecU8(r, 18);
    tools.push_back(kind == 2 ? kToolDecrescendo : kToolCrescendo);
  } else if (tag == kTagPedalLine) {
    CPedalGroup group(this, row, offset);
    const SymbolRecord* first = group.GetFirstRecord();
    tools.push_back(first && RecU8(first, 20) == kPedalStyleWithMarks ? kToolPedal : kToolPedalMarks);
  } else if (tag == kTagRepeatMark) {
    const int i = g_RepeatTable.FindTag(tag, RecU8(r, 16));
    if (i >= 0) tools.push_back(g_RepeatTable.GetEntry(i).toolId);
  } else if (tag == kTagClef) {
    int32_t tool[1] = {0};
    // The top bit is masked off, so clefs that differ in it alone give the same tool.
    LookupSymbolColumn(RecU8(r, kClefTypeOffset) & 0x7F, ClefPaletteLookup, tool);
    tools.push_back(tool[0]);
  } else if (tag == kTagTimeSig) {
    const int numerator = RecU8(r, 18), denominator = RecU8(r, 19);
    // 4/4 packs to 0x404 and gives 16479; 5/4 packs to 0x405, which isn't listed, so both numbers
    // go to the palettes with the custom tool.
    int tool = Lookup(kTimeTools, denominator << 8 | numerator, false);
    if (!tool) {
      if (m_pPalettes) m_pPalettes->SetCustomTimeSignature(numerator, denominator);
      tool = kToolCustomTime;
    }
    tools.push_back(tool);
  } else if (tag == kTagKeySig) {
    const int count = RecU8(r, 21);
    // Three sharps give 16485 and two flats 16491.
    tools.push_back((RecU8(r, 20) == kSharpsSign ? kToolKeySharps : kToolKeyFlats) + count);
  } else if (tag == kTagTuplet || tag == kTagTupletCont) {
    const bool head = tag == kTagTuplet;
    // Head and continuation records keep these two bytes at different offsets. Count 3 with base 2
    // packs to 0x0302 and gives 16499; 5 with 3 isn't listed and becomes the custom group.
    const int count = RecU8(r, head ? 24 : 12), base = RecU8(r, head ? 25 : 13);
    int tool = Lookup(kTupletTools, count << 8 | base, false);
    if (!tool) {
      if (m_pPalettes) m_pPalettes->SetCustomGroup(count, base);
      tool = kToolCustomGroup;
    }
    tools.push_back(tool);
  } else if (tag == kTagBarline) {
    tools.push_back(Lookup(kBarlineTools, RecU8(r, 22), true));
  } else if (tag == kTagTempoWord) {
    const int code = RecU8(r, 16);
    tools.push_back(code >= 1 && code <= 8 ? 16518 + code - 1 : 16518);
  } else if (tag == kTagGuitarChord) {
    // The length check keeps the copy from reading past a shorter record; the former template then
    // stays, while the tool is still picked.
    if (r->m_nLength >= kGuchRecordBytes) std::memcpy(m_guchTemplate.data(), r, kGuchRecordBytes);
    tools.push_back(kToolGuitarChord);
  } else if (tag == kTagStem) {
    CSymbolCursor stem(this, row, offset);
    const int column = stem.FindOwnerColumn();
    const SymbolRecord* owner = column >= 0 ? CSymbolCursor(this, row, column).GetRecord() : nullptr;
    stemTools(r, owner && owner->m_dwTag == kTagGraceColumn);
  } else if (tag == kTagGraceColumn) {
    const int stem = FirstStemAfter(*this, row, offset);
    if (stem >= 0) stemTools(CSymbolCursor(this, row, stem).GetRecord(), true);
  } else if (tag == kTagChordColumn) {
    const int stemOffset = FirstStemAfter(*this, row, offset);
    const SymbolRecord* stem = stemOffset >= 0 ? CSymbolCursor(this, row, stemOffset).GetRecord() : nullptr;
    if (stem) {
      // With the column itself hit, the point's side of the stem's rectangle decides: right for a
      // dot, left for an accidental, above or below for an articulation.
      Rect box;
      GetSymbolRect(stem, &box);
      if (pt.x > box.right && (RecU8(stem, kStemDotsOffset) & 0x0F)) {
        tools.push_back(kToolDot);
      } else if (pt.x < box.left) {
        // The note with an accidental nearest the point's step.
        const int step = YToStep(geometry ? geometry->m_nLogHeight : 0, pt.y);
        int best = 128, accidental = 0;
        ScoreHeader* h = GetScore();
        // The chord's notes are read from the records between its stem and the next column.
        SeekRecord(h, row, stemOffset);
        for (int o = StepRecord(h, row); o >= 0; o = StepRecord(h, row)) {
          const SymbolRecord* n = GetCurrentRecord(h, row);
          if (!n || IsColumnTag(n->m_dwTag) || n->m_dwTag == kTagStaffEnd) break;
          // The low two bits of byte 12 aren't part of the accidental: up to 3 means none, and 130
          // is looked up as 128, giving 16416.
          if (n->m_dwTag != kTagNote || RecU8(n, 12) <= 3) continue;
          const int distance = std::abs(RecU8(n, 9) - step);
          // A note must be strictly nearer to win, so of two equally far the earlier record stays.
          if (distance < best) {
            best = distance;
            accidental = RecU8(n, 12) & ~3;
          }
        }
        if (const int tool = Lookup(kAccidentalTools, accidental, false)) tools.push_back(tool);
      } else if ((pt.y < box.top || pt.y > box.bottom) && StemHasArticulations(stem)) {
        // One tool is picked even when several articulations are set, by the order of the tests:
        // 0x50 gives 16434 although a bit of 16435 is set too.
        const int a = RecU8(stem, 21);
        if (a >= 64)
          tools.push_back(16434);
        else if (a & 0x30)
          tools.push_back(16435);
        else if (a & 0x0C)
          tools.push_back(16437);
        else if (a & 0x03)
          tools.push_back(16438);
        else if (RecU8(stem, 22))
          tools.push_back(16441);
        else if (RecU8(stem, 23))
          tools.push_back(16442);
        else if (RecU8(stem, 25) & 0x03)
          tools.push_back(16439);
        else if (RecU8(stem, 24))
          tools.push_back(16548);
      }
    }
  } else {
    return false;
  }
  if (m_pPalettes) {
    // The former selection is cleared once, before the loop, so the tools picked here stand
    // together. With no tool found it stays, but the mode still turns to Insert.
    if (!tools.empty()) m_pPalettes->ClearToolSelection(true);
    for (int tool : tools) m_pPalettes->SelectTool(tool);
    m_pPalettes->SetMode(kEditModeMask, kModeInsert);
    m_pPalettes->RefreshCursor(false);
  }
  return true;
}

// Toggles the stem at the point. Returns -1 when the click is turned down or finds no stem, 1 when
// the page had no selection before, and otherwise 2 for a stem now selected or 0 for one released.
// rectOut may be null.
int CScoreEditor::ClickSelectStem(int x, int y, Rect* rectOut) {
  ScorePage* page = GetPageBlock(kEditRow);
  ScoreSystem* system = GetSystemBlock(kEditRow);
  StaffBlock* staff = GetStaffBlock(kEditRow);
  uint8_t selected = 0;
  // The page's flag tells that a selection exists. A click in a staff without its own flag is then
  // turned down before the toggle, so the selection stays as it was.
  if (page && (page->m_bFlags & 0x40)) {
    // A selection made this way stays within one staff.
    if (!system || !(system->m_bFlags & 0x40) || !staff || !(staff->m_bFlags & 0x80)) return -1;
    const int offset = ToggleStemSelection(*this, {x, y}, &selected);
    if (offset < 0) return -1;
    if (rectOut) *rectOut = GetRow0RecordPageRect(*this, offset);
    return selected ? 2 : 0;
  }
  const int offset = ToggleStemSelection(*this, {x, y}, &selected);
  if (offset < 0) return -1;
  if (rectOut) *rectOut = GetRow0RecordPageRect(*this, offset);
  ScoreHeader* h = GetScore();
  // Recorded when a selection starts; later clicks are held to that staff by the flags above.
  m_aStemSelectStaff[0] = vuvoze::GetSystemIndex(h, kEditRow);
  m_aStemSelectStaff[1] = vuvoze::GetStaffIndex(h, kEditRow);
  return 1;
}

}  // namespace vuvoze
