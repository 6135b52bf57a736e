// The score context: construction, the accessors over the store, structure changes with the
// controllers brought up to date, and the table of level codes.

#include "scorecontext/score_context.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "store/measure_numbers.h"
#include "store/record_tags.h"

namespace vuvoze {
namespace {

// Gives a score context its methods over the notation store. Most of them fetch the header through
// GetScore and pass it with a cursor row to a free function of the store, so what they reach
// depends on where that row stands at the time. The block getters check the row's depth and give
// null when it is too shallow, and the other methods build on them. The structure edits at the end
// run the store's function first and refresh the controllers only when it reports success.
constexpr int kLevelCodes[] = {kDepthHeader, kDepthPart, kDepthPage, kDepthSystem, kDepthStaff};
constexpr size_t kHeaderTextChars = sizeof(ScoreHeader::m_szTitle);  // 47 characters and a NUL

// The whole field is zeroed first, so a null text clears it and the last byte stays NUL however
// long the text is. The length comes from the title field and serves the composer too, so the two
// fields must stay the same size.
void CopyHeaderText(char* to, const char* from) {
  std::memset(to, 0, kHeaderTextChars);
  if (from) std::strncpy(to, from, kHeaderTextChars - 1);
}

}  // namespace

int LevelCodeAtIndex(int index) { return index >= 0 && index < int(std::size(kLevelCodes)) ? kLevelCodes[index] : 0; }

// ---- construction -----------------------------------------------------------------------

CScoreContext::CScoreContext(CScoreStore* store, ScoreHeader* header, IScoreEditorBridge* editor)
    : CStoreContext(store, header, editor), m_Panes(this) {
  m_pTempoBuffer.reset(new (std::nothrow) CGrCtTempoBuffer(this));
}

CScoreContext::~CScoreContext() {
  // Rebuilding can write a changed pane's values into the score, so it runs while the tempo buffer
  // still exists. The header must therefore still be alive when a context is destroyed.
  m_Panes.RebuildPanes();
  m_pTempoBuffer.reset();
}

// ---- accessors --------------------------------------------------------------------------

int CScoreContext::GoToStaff(int row, int n) { return vuvoze::GoToStaff(GetScore(), row, n); }
// The vuvoze:: prefix is needed here and below: inside the class the bare name finds the member,
// which hides the store's function.
int CScoreContext::GetStaffIndex(int row) { return vuvoze::GetStaffIndex(GetScore(), row); }
int CScoreContext::GetStaffCount(int row) { return vuvoze::GetStaffCount(GetScore(), row); }
PageFormat* CScoreContext::GetPageFormat(int row) { return vuvoze::GetPageFormat(GetScore(), row); }
char* CScoreContext::GetPageImageName(int row) { return vuvoze::GetPageImageName(GetScore(), row); }
int CScoreContext::SetPageImageNumber(int row, int n) { return vuvoze::SetPageImageNumber(GetScore(), row, n); }

// A row standing deeper than a part qualifies as well, since it is still inside one. The three
// getters below follow the same pattern for their levels.
ScorePart* CScoreContext::GetPartBlock(int row) {
  StoreCursor* c = GetStoreCursor(GetScore(), row);
  return c && c->m_nDepth >= kDepthPart ? c->m_pPart : nullptr;
}

ScorePage* CScoreContext::GetPageBlock(int row) {
  StoreCursor* c = GetStoreCursor(GetScore(), row);
  return c && c->m_nDepth >= kDepthPage ? c->m_pPage : nullptr;
}

ScoreSystem* CScoreContext::GetSystemBlock(int row) {
  StoreCursor* c = GetStoreCursor(GetScore(), row);
  return c && c->m_nDepth >= kDepthSystem ? c->m_pSystem : nullptr;
}

StaffBlock* CScoreContext::GetStaffBlock(int row) {
  StoreCursor* c = GetStoreCursor(GetScore(), row);
  return c && c->m_nDepth >= kDepthStaff ? c->m_pStaff : nullptr;
}

uint8_t* CScoreContext::GetStaffRecords(int row) { return GetRecordArea(GetScore(), row); }
uint8_t* CScoreContext::GetStaffBlockInfo(int row) { return vuvoze::GetStaffBlockInfo(GetScore(), row); }

// The output is emptied before the checks, so a caller that ignores the result never reads an old
// rectangle.
bool CScoreContext::GetSystemRect(int row, Rect* out) {
  const Rect16* r = vuvoze::GetSystemRect(GetScore(), row);
  if (out) *out = {};
  if (!r || !out) return false;
  r->ToRect(out);
  return true;
}

bool CScoreContext::GetStaffRect(int row, Rect* out) {
  const Rect16* r = vuvoze::GetStaffRect(GetScore(), row);
  if (out) *out = {};
  if (!r || !out) return false;
  r->ToRect(out);
  return true;
}

void CScoreContext::GetStaffOrigin(int out[2], int row) {
  const Rect16* r = vuvoze::GetStaffRect(GetScore(), row);
  out[0] = r ? r->left : 0;
  out[1] = r ? r->top : 0;
}

// The store hands back a pointer to its own rectangle, so the assignment changes the score itself.
// Nothing happens for a null rectangle or when the store gives none.
void CScoreContext::SetSystemRect(int row, const Rect* rect) {
  if (Rect16* r = vuvoze::GetSystemRect(GetScore(), row); r && rect) *r = Rect16(*rect);
}

void CScoreContext::SetStaffRect(int row, const Rect* rect) {
  if (Rect16* r = vuvoze::GetStaffRect(GetScore(), row); r && rect) *r = Rect16(*rect);
}

PartStaves* CScoreContext::GetPartStaves(int row) {
  ScorePart* part = GetPartBlock(row);
  return part ? &part->m_Staves : nullptr;
}

// The result is the flag bit itself, not 1, so test it against zero.
int CScoreContext::IsScorePartSelected(int row) {
  const ScorePart* part = GetPartBlock(row);
  return part ? part->m_bFlags & kLevelSelected : 0;
}

StaffList* CScoreContext::GetRowStaffList(int row) { return GetStaffList(GetScore(), row); }

int CScoreContext::GetStaffPart(int row, int i) {
  const StaffList* list = GetRowStaffList(row);
  return list && i >= 0 && i < list->Count() ? list->m_aEntry[i].m_nPartStaff : -1;
}

int CScoreContext::FindStaffOfPart(int row, int n) {
  const StaffList* list = GetRowStaffList(row);
  return list ? list->FindPartStaff(n) : -1;
}

// Works in two passes over the staff's records: the first finds the measure in which the staff
// starts, the second widens low and high over the records that count.
int CScoreContext::GetStaffSelectedMeasures(int row) {
  const StaffBlock* block = GetStaffBlock(row);
  const ScoreSystem* system = GetSystemBlock(row);
  if (!block || !system) return 0;
  const bool all = system->m_bFlags & kLevelSelected;
  const uint8_t* area = block->RecordArea();
  // The measure before the first barline continues from the system before.
  int measure = 1;
  // Records are stepped by their own length byte. A zero length ends the walk, which would
  // otherwise stay on the same record for ever.
  for (int at = 0; at <= block->m_nLastRecord && area[at + kRecordLengthOffset];
       at += area[at + kRecordLengthOffset]) {
    if (RecU32(area + at, 0) == kTagBarline && RecI16(area + at, kBarlineMeasureOffset) > 0) {
      // A first barline that opens measure 5 puts the records before it in measure 4; one that
      // opens measure 1 leaves them in 1.
      measure = std::max(1, RecI16(area + at, kBarlineMeasureOffset) - 1);
      break;
    }
  }
  // Zero can mean "nothing found yet" because measure is at least 1 throughout.
  int low = 0, high = 0;
  for (int at = 0; at <= block->m_nLastRecord && area[at + kRecordLengthOffset];
       at += area[at + kRecordLengthOffset]) {
    const uint8_t* r = area + at;
    const uint32_t tag = RecU32(r, 0);
    // The number is updated before the selection test, so unselected barlines still count and a
    // selected one belongs to the measure it opens.
    if (tag == kTagBarline && RecI16(r, kBarlineMeasureOffset) > 0) measure = RecI16(r, kBarlineMeasureOffset);
    // Without this, a staff holding only its begin and end records would report a measure when its
    // system is selected.
    if (tag == kTagStaffBegin || tag == kTagStaffEnd) continue;
    if (!all && !(r[5] & kRecordSelected)) continue;
    if (low == 0 || measure < low) low = measure;
    if (measure > high) high = measure;
  }
  // Measures 3 to 7 give 7 << 16 | 3, which is 458755.
  return low ? high << 16 | low : 0;
}

int CScoreContext::GoToStaffOfPart(int row, int n) {
  if (GetCursorDepth(GetScore(), row) < kDepthSystem) return -1;
  const int staff = FindStaffOfPart(row, n);
  return staff >= 0 && GoToStaff(row, staff) ? staff : -1;
}

void CScoreContext::SetTitle(const char* s) {
  if (ScoreHeader* h = GetScore()) CopyHeaderText(h->m_szTitle, s);
}

void CScoreContext::SetComposer(const char* s) {
  if (ScoreHeader* h = GetScore()) CopyHeaderText(h->m_szComposer, s);
}

bool CScoreContext::IsLastSystemOfPart(int row) {
  ScoreHeader* h = GetScore();
  const int page = GetPageIndex(h, row);
  const int system = GetSystemIndex(h, row);
  // The tests for >= 0 keep an index of -1 from matching a count of 0, as 0 - 1 is also -1.
  return page >= 0 && system >= 0 && page == GetPageCount(h, row) - 1 && system == GetSystemCount(h, row) - 1;
}

bool CScoreContext::IsLastStaff(int row) {
  const int staff = GetStaffIndex(row);
  return staff >= 0 && staff == GetStaffCount(row) - 1;
}

// With an offset of 4, stored measure 1 is shown as 5, and FromDisplayMeasure turns 5 back into 1.
// Without a header both return the number unchanged.
int CScoreContext::ToDisplayMeasure(int n) { return m_pHeader ? n + m_pHeader->m_nMeasureOffset : n; }
int CScoreContext::FromDisplayMeasure(int n) { return m_pHeader ? n - m_pHeader->m_nMeasureOffset : n; }

// The depth names the level to keep, so each case leaves the level just below it. A staff has none
// below and falls to the default.
int CScoreContext::ReleaseRow(int row, int depth) {
  ScoreHeader* h = GetScore();
  switch (depth) {
    case kDepthHeader:
      return LeavePart(h, row);
    case kDepthPart:
      return LeavePage(h, row);
    case kDepthPage:
      return LeaveSystem(h, row);
    case kDepthSystem:
      return LeaveStaff(h, row);
    default:
      return 0;
  }
}

int CScoreContext::SetPageFormat(const PageFormat* format, int depth) {
  // The store's function takes no depth and works from where the row stands, so the row is
  // released first. Row 0 is not put back afterwards.
  ReleaseRow(kEditRow, depth);
  return vuvoze::SetPageFormat(GetScore(), kEditRow, format);
}

int CScoreContext::SetSystemStaffList(StaffList* list, int depth) {
  if (depth < kDepthSystem) return 0;
  ReleaseRow(kEditRow, depth);
  return ApplySystemStaffList(m_pStore, GetScore(), kEditRow, list);
}

ScorePos CScoreContext::GetRowPosition(int row) {
  ScoreHeader* h = GetScore();
  return MakeScorePos(GetPartIndex(h, row), GetPageIndex(h, row), GetSystemIndex(h, row),
                      vuvoze::GetStaffIndex(h, row));
}

// A part index needs only the low 5 bits of the top byte, which leaves bits 30-31 for the row. Row
// 2 at part 1, page 0, system 3, staff 1 gives 0x01000301 | 0x80000000 = 0x81000301. Mask the top
// byte with kScorePosPartMask to get the part back.
ScorePos CScoreContext::GetRowKey(int row) { return GetRowPosition(row) | uint32_t(row & 3) << kRowKeyShift; }

int CScoreContext::SetCurrentSlot(int prevTop, int column, int stem, int note, int prev, int current) {
  StoreCursor* c = GetStoreCursor(GetScore(), kEditRow);
  if (!c || c->m_nDepth < kDepthStaff) return 0;
  StaffCursorSlot& slot = c->m_aSlot[c->m_nStaff];
  slot.m_nPrevTop = int16_t(prevTop);
  slot.m_nColumn = int16_t(column);
  slot.m_nStem = int16_t(stem);
  slot.m_nNote = int16_t(note);
  slot.m_nPrev = int16_t(prev);
  slot.m_nCurrent = int16_t(current);
  // The pointer and m_nCurrent must name the same record, so they are set together. The offsets
  // are bytes from the start of the record area and are not checked here.
  slot.m_pCurrent = reinterpret_cast<SymbolRecord*>(c->m_pStaff->RecordArea() + current);
  return 1;
}

// ---- structure --------------------------------------------------------------------------

int CScoreContext::InsertPart(int where, const char* name, const char* abbreviation) {
  const int result =
      vuvoze::InsertPart(m_pStore, GetScore(), where, name ? name : "", abbreviation ? abbreviation : "");
  // The tempo buffer holds what it scanned from the staves, so a changed structure needs it
  // attached again (true) as well as the panes rebuilt. The other structure edits below do the
  // same.
  if (result) RefreshControllers(true);
  return result;
}

int CScoreContext::RemovePart() {
  const int result = vuvoze::RemovePart(m_pStore, GetScore());
  if (result) RefreshControllers(true);
  return result;
}

int CScoreContext::InsertSystem(int where, const Rect* rect) {
  const Rect16 r = rect ? Rect16(*rect) : Rect16(0, 0, 0, 0);
  const int result = vuvoze::InsertSystem(m_pStore, GetScore(), where, r);
  if (result) RefreshControllers(true);
  return result;
}

int CScoreContext::RemoveSystem() {
  const int result = vuvoze::RemoveSystem(m_pStore, GetScore());
  if (result) RefreshControllers(true);
  return result;
}

int CScoreContext::InsertStaff(int where, const Rect* rect) {
  const Rect16 r = rect ? Rect16(*rect) : Rect16(0, 0, 0, 0);
  const int result = InsertStaffBlock(GetScore(), where, r);
  if (result) RefreshControllers(true);
  return result;
}

}  // namespace vuvoze
