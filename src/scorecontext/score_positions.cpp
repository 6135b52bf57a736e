// Positions of a score context: packed positions, moving rows by them, comparing rows, the
// same staff in the neighbouring systems, walks over a score-part and the band of a staff.

#include <algorithm>
#include <cstdlib>

#include "scorecontext/score_context.h"

namespace vuvoze {
namespace {

// A difference at one level counts for all levels below it, so each constant drops the topmost
// flag of the one before: 480 - 32 (part) = 448, 448 - 64 (page) = 384.
constexpr int kAllLevelsDiffer = kDepthPart | kDepthPage | kDepthSystem | kDepthStaff;  // 480
constexpr int kPageDownDiffer = kDepthPage | kDepthSystem | kDepthStaff;                // 448
constexpr int kSystemDownDiffer = kDepthSystem | kDepthStaff;                           // 384

using StepFn = int (*)(ScoreHeader*, int, int);
// This table, kLevelFlags and the arrays filled by RowIndices and Bytes share one order: part,
// page, system, staff. Loops use a single index for all of them, so a reordering must be made in
// each.
constexpr StepFn kSteps[] = {GoToPart, GoToPage, GoToSystem, GoToStaff};
constexpr int kLevelFlags[] = {kDepthPart, kDepthPage, kDepthSystem, kDepthStaff};

// The row's four indices (-1 where it is not that deep).
void RowIndices(ScoreHeader* h, int row, int out[4]) {
  out[0] = GetPartIndex(h, row);
  out[1] = GetPageIndex(h, row);
  out[2] = GetSystemIndex(h, row);
  out[3] = GetStaffIndex(h, row);
}

void Bytes(ScorePos pos, int out[4]) {
  out[0] = ScorePosPart(pos);
  out[1] = ScorePosPage(pos);
  out[2] = ScorePosSystem(pos);
  out[3] = ScorePosStaff(pos);
}

// The entry of `list` that stands for the starting staff: by part-staff number or by index.
int MatchingEntry(const StaffList* list, bool byPartStaff, int number, int index) {
  if (!list) return -1;
  if (!byPartStaff) return index < list->Count() ? index : -1;
  return list->FindPartStaff(number);
}

}  // namespace

// Decodes first and then, unless row is -1, walks the row down level by level, because each step
// works inside the level above. The outputs are filled even when the walk fails, and a failed walk
// leaves the row at the last level it reached.
bool CScoreContext::UnpackPosition(int* part, int* page, int* system, int* staff, ScorePos pos, int row) {
  int bytes[4];
  Bytes(pos, bytes);
  if (part) *part = bytes[0];
  if (page) *page = bytes[1];
  if (system) *system = bytes[2];
  if (staff) *staff = bytes[3];
  if (row == -1) return true;
  ScoreHeader* h = GetScore();
  // Only the walk uses the masked part; the caller has already received the part value unmasked.
  bytes[0] &= int(kScorePosPartMask);
  for (int level = 0; level < 4; ++level)
    if (!kSteps[level](h, row, bytes[level])) return false;
  return true;
}

bool CScoreContext::GoToPosition(ScorePos pos, int row) {
  return UnpackPosition(nullptr, nullptr, nullptr, nullptr, pos, row);
}

// Steps only the levels that differ and returns their flags, so 0 means the row was already there.
// A refusal halfway does not undo the steps already made.
int CScoreContext::MoveRowToPosition(int row, ScorePos pos) {
  int bytes[4];
  Bytes(pos, bytes);
  if (bytes[0] != m_nScorePart) return kPositionRefused;
  ScoreHeader* h = GetScore();
  int moved = 0;
  for (int level = 0; level < 4; ++level) {
    // Read again for each level, because a step higher up can change the indices below it.
    int now[4];
    RowIndices(h, row, now);
    // The mask brings an index into byte range: a level the row has not entered, -1, compares as
    // 255.
    if ((now[level] & 0xFF) == bytes[level]) continue;
    if (!kSteps[level](h, row, bytes[level])) return kPositionRefused;
    moved |= kLevelFlags[level];
  }
  return moved;
}

// Leaves the row where it is. Unlike MoveRowToPosition, it reports the first differing level
// together with all levels below it, even if their indices happen to agree.
int CScoreContext::DiffRowPosition(int row, ScorePos pos) {
  int bytes[4];
  Bytes(pos, bytes);
  if (bytes[0] != m_nScorePart) return kPositionRefused;
  int now[4];
  RowIndices(GetScore(), row, now);
  if ((now[0] & 0xFF) != bytes[0]) return kAllLevelsDiffer;
  if ((now[1] & 0xFF) != bytes[1]) return kPageDownDiffer;
  if ((now[2] & 0xFF) != bytes[2]) return kSystemDownDiffer;
  if ((now[3] & 0xFF) != bytes[3]) return kDepthStaff;
  return 0;
}

// The first differing level decides the sign: page 2 against page 5 gives -3, whatever the systems
// are. A level not entered is -1 and so sorts before index 0. Levels whose flag is above depth are
// ignored.
int CScoreContext::CompareRowPositions(int rowA, int rowB, int depth) {
  ScoreHeader* h = GetScore();
  int a[4];
  int b[4];
  RowIndices(h, rowA, a);
  RowIndices(h, rowB, b);
  for (int level = 0; level < 4; ++level) {
    if (depth < kLevelFlags[level]) return 0;
    if (a[level] != b[level]) return a[level] - b[level];
  }
  return 0;
}

int CScoreContext::StepNextSystem(int row) { return StepSystemInPart(GetScore(), row, kStepNext); }

int CScoreContext::StepPrevSystem(int row) { return StepSystemInPart(GetScore(), row, -1); }

// Places the working row on pos, steps one system and looks there for the matching staff. With row
// -1 the walk row serves as scratch; otherwise the caller's row stays at the neighbouring system,
// even if no staff matched. *out is written only on success.
int CScoreContext::NeighbourSystemStaff(ScorePos pos, ScorePos* out, bool byPartStaff, int row, bool next) {
  const int work = row == -1 ? kWalkRow : row;
  int part, page, system, staff;
  if (!UnpackPosition(&part, &page, &system, &staff, pos, work)) return 0;
  ScoreHeader* h = GetScore();
  const int number = std::max(GetStaffPart(work, staff), 0);
  const bool reached = StepSystemInPart(h, work, next ? kStepNext : -1) != 0;
  // Matching by index needs the neighbour to have that many staves: index 3 finds nothing in a
  // system of three.
  const int found = reached ? MatchingEntry(GetRowStaffList(work), byPartStaff, number, staff) : -1;
  // Towards the previous system the row enters the staff; towards the next it stays at the
  // system and only the position names the staff.
  if (found >= 0 && !next) GoToStaff(work, found);
  // The staff sits in the lowest byte, so only that byte is replaced. This must come before the
  // walk row goes back to pos, as it reads the row's new place.
  if (found >= 0 && out) *out = (GetRowPosition(work) & ~0xFFu) | uint32_t(found & 0xFF);
  if (row == -1) GoToPosition(pos, kWalkRow);
  return found >= 0 ? 1 : 0;
}

int CScoreContext::GetPrevSystemStaff(ScorePos pos, ScorePos* out, bool byPartStaff, int row) {
  return NeighbourSystemStaff(pos, out, byPartStaff, row, false);
}

int CScoreContext::GetNextSystemStaff(ScorePos pos, ScorePos* out, bool byPartStaff, int row) {
  return NeighbourSystemStaff(pos, out, byPartStaff, row, true);
}

// Reaches the position by entering the first element of each level and stepping forward as often
// as its byte says, so a byte of 2 means index 0 and two steps. A failed step returns 0 and leaves
// the row where it stopped.
int CScoreContext::GoToPositionByCount(ScorePos pos, int row) {
  if (row == -1) return 1;
  int bytes[4];
  Bytes(pos, bytes);
  ScoreHeader* h = GetScore();
  LeaveToHeader(h, row);
  if (!GoToPart(h, row, 0)) return 0;
  for (int i = 0; i < bytes[0]; ++i)
    if (!GoToPart(h, row, kStepNext)) return 0;
  if (!GoToPage(h, row, 0)) return 0;
  for (int i = 0; i < bytes[1]; ++i)
    if (!GoToPage(h, row, kStepNext)) return 0;
  if (!GoToSystem(h, row, 0)) return 0;
  for (int i = 0; i < bytes[2]; ++i)
    if (!StepNextSystem(row)) return 0;
  if (!vuvoze::GoToStaff(h, row, 0)) return 0;
  for (int i = 0; i < bytes[3]; ++i)
    if (!vuvoze::GoToStaff(h, row, kStepNext)) return 0;
  return 1;
}

// Adds up the systems page by page until a page cannot be entered: pages with 4, 5 and 3 systems
// give 12.
int CScoreContext::CountPartSystems(int row) {
  ScoreHeader* h = GetScore();
  int at[4];
  RowIndices(h, row, at);
  if (at[0] < 0) return 0;
  LeavePage(h, row);
  int systems = 0;
  for (int page = 0; GoToPage(h, row, page); ++page) systems += GetSystemCount(h, row);
  LeavePage(h, row);
  // Goes back down to the saved place, stopping at the first level the row had not entered.
  for (int level = 1; level < 4 && at[level] >= 0; ++level) kSteps[level](h, row, at[level]);
  return systems;
}

// skip is the system's number counted from 0 through the whole score-part, not within its page:
// after a first page of four systems, the next page starts at 4. A skip of -1 leaves no system
// out.
bool CScoreContext::IsPartStaffShownElsewhere(int partStaff, int skip) {
  ScoreHeader* h = GetScore();
  if (CopyCursorPosition(h, kEditRow, kWalkRow) < 0 && GetPartIndex(h, kWalkRow) < 0) return false;
  LeavePage(h, kWalkRow);
  int number = 0;
  while (GoToPage(h, kWalkRow, kStepNext)) {
    while (GoToSystem(h, kWalkRow, kStepNext)) {
      const StaffList* list = GetStaffList(h, kWalkRow);
      // The count advances in the first test, so systems without a staff list are numbered too.
      if (number++ != skip && list && list->FindPartStaff(partStaff) >= 0) return true;
    }
  }
  return false;
}

bool CScoreContext::HasPageImages(int row) {
  CRowPosition guard(this, row, false);
  ScoreHeader* h = GetScore();
  if (GetPartIndex(h, row) < 0) return false;
  LeavePage(h, row);
  while (GoToPage(h, row, kStepNext))
    if (GetPageImageName(row)[0] != '\0') return true;
  return false;
}

// Sets or clears the selected bit on the part, its pages and their systems, leaving other flags
// alone. The part index is read before the walk row leaves for the header, so row may be the walk
// row itself.
int CScoreContext::SelectScorePart(int row, bool select) {
  ScoreHeader* h = GetScore();
  const int part = GetPartIndex(h, row);
  if (part < 0) return 0;
  LeaveToHeader(h, kWalkRow);
  if (!GoToPart(h, kWalkRow, part)) return 0;
  auto mark = [select](uint8_t& flags) { flags = uint8_t(select ? flags | kLevelSelected : flags & ~kLevelSelected); };
  // A reference, so its page and system pointers follow each step of the walk below.
  StoreCursor& c = h->m_aRow[kWalkRow];
  if (!c.m_pPart) return 0;
  mark(c.m_pPart->m_bFlags);
  while (GoToPage(h, kWalkRow, kStepNext)) {
    if (!c.m_pPage) return 0;
    mark(c.m_pPage->m_bFlags);
    while (GoToSystem(h, kWalkRow, kStepNext)) {
      if (!c.m_pSystem) return 0;
      mark(c.m_pSystem->m_bFlags);
    }
  }
  return 1;
}

// The band reaches from the bottom of whatever lies above the staff to the top of whatever lies
// below: a staff of the same system, else the adjoining system on the page, else the page edge.
// Asking for the staff alone does not move the row.
bool CScoreContext::GetStaffBand(int row, Rect* staff, Rect* band) {
  ScoreHeader* h = GetScore();
  const int system = GetSystemIndex(h, row);
  const int index = GetStaffIndex(row);
  Rect own;
  if (index < 0 || !GetStaffRect(row, &own)) return false;
  if (staff) *staff = own;
  if (!band) return true;
  const PageFormat* format = GetPageFormat(row);
  band->left = 0;
  band->right = format ? format->m_nWidth : 0;
  Rect r;
  if (index > 0 && GoToStaff(row, index - 1) && GetStaffRect(row, &r))
    band->top = r.bottom;
  else if (index == 0 && system > 0 && GoToSystem(h, row, system - 1) && GetSystemRect(row, &r))
    band->top = r.bottom;
  else
    band->top = 0;
  // The search above may have left the row in the previous system, so it returns before the staves
  // are counted.
  GoToSystem(h, row, system);
  const int staves = GetStaffCount(row);
  const int systems = GetSystemCount(h, row);
  if (index + 1 < staves && GoToStaff(row, index + 1) && GetStaffRect(row, &r))
    band->bottom = r.top;
  else if (index + 1 >= staves && system + 1 < systems && GoToSystem(h, row, system + 1) && GetSystemRect(row, &r))
    band->bottom = r.top;
  else
    band->bottom = format ? format->m_nHeight - 1 : 0;
  // Back to the starting system and staff, whichever neighbour was visited last.
  GoToSystem(h, row, system);
  GoToStaff(row, index);
  return true;
}

}  // namespace vuvoze
