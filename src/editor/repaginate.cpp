// Re-pagination: the systems of a structure edit's work copy poured into the pages of the new
// score version.

#include <string>

#include "editor/page_heading.h"
#include "editor/score_editor.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "store/store.h"
#include "store/system_spacing.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrSystemTooHigh = 119;
constexpr uint32_t kStrNotLaidOut = 24735;  // "The score could not be laid out again: %1 ..."
constexpr uint32_t kStrPartNotCopied = 65299;
constexpr uint32_t kStrPageNotCopied = 65300;
constexpr uint32_t kStrSystemNotCopied = 65301;
constexpr int kSourceRow = 3;
constexpr int kFirst = 0, kAfterCurrent = 1;

std::string Num(int n) { return std::to_string(n); }

}  // namespace

bool WarnSystemTooHigh(int pageNumber) {
  return MessageBoxId(kStrSystemTooHigh, kMbOkCancel | kMbIconWarning, 0, Num(pageNumber)) == kIdOk;
}

bool CScoreEditor::Repaginate(CScoreContext& source, RepaginationInfo* info) {
  // The text being typed goes into the score before the systems are poured anew.
  CommitTextEdit();
  ScoreHeader* dst = GetScore();
  ScoreHeader* src = source.GetScore();
  if (!dst || !src) return false;
  CScoreStore* store = m_pStore;
  LeaveToHeader(src, kSourceRow);
  LeaveToHeader(dst, kEditRow);
  // A copy refused at a limit of the store would silently drop music: it ends the lay-out,
  // and the caller takes the whole edit back.
  auto refused = [&](uint32_t what, std::initializer_list<std::string> args) {
    MessageBoxId(kStrNotLaidOut, kMbOk | kMbIconWarning, 0, FormatString(what, args));
    return false;
  };
  bool cancelled = false;
  const int parts = GetPartCount(src);
  for (int p = 0; p < parts && !cancelled; ++p) {
    if (info && info->m_nCountFlag) info->m_nParts = p;
    if (!GoToPart(src, kSourceRow, p)) return refused(kStrPartNotCopied, {Num(p + 1)});
    if (p > 0) LeavePage(dst, kEditRow);  // on the part before, the new one goes after it
    LeavePage(src, kSourceRow);
    if (!CopyScorePart(store, dst, p == 0 ? kFirst : kAfterCurrent, src))
      return refused(kStrPartNotCopied, {Num(p + 1)});
    const int sourcePages = GetPageCount(src, kSourceRow);
    if (!GoToPage(src, kSourceRow, 0) || !CopyScorePage(store, dst, kFirst, src))
      return refused(kStrPageNotCopied, {Num(1), Num(p + 1), Num(kMaxPages)});
    // The part's first page starts below the heading it shows.
    int y = FirstSystemTop(*this, kEditRow, vuvoze::GetPageFormat(dst, kEditRow)->m_nMarginTop);
    int systemCount = 0;
    double firstIndent = -1.0;
    for (int pg = 0; pg < sourcePages && !cancelled; ++pg) {
      GoToPage(src, kSourceRow, pg);
      const int systems = GetSystemCount(src, kSourceRow);
      for (int s = 0; s < systems && !cancelled; ++s) {
        if (info && info->m_nCountFlag) info->m_nSystems = systemCount;
        ++systemCount;
        GoToSystem(src, kSourceRow, s);
        LeaveStaff(src, kSourceRow);
        // The space left of a part's first system (for its full part names) is kept.
        if (pg == 0 && s == 0) firstIndent = source.GetSystemIndent(kSourceRow);
        LeaveSystem(dst, kEditRow);  // row 0 at its page
        const StaffList* list = GetStaffList(src, kSourceRow);
        auto limitOf = [&] {
          const PageFormat* f = vuvoze::GetPageFormat(dst, kEditRow);
          return info ? f->m_nHeight : f->m_nHeight - f->m_nMarginBottom;
        };
        Rect r;
        int next = PlaceSystem(&r, y, list, vuvoze::GetPageFormat(dst, kEditRow));
        if (next > limitOf()) {
          if (GetSystemCount(dst, kEditRow) > 0) {
            // A new page, taking the source page of the same number (its image) when there is one.
            const int page = GetPageIndex(dst, kEditRow) + 1;
            GoToPage(src, kSourceRow, page < sourcePages ? page : pg);
            const bool copied = CopyScorePage(store, dst, kAfterCurrent, src);
            GoToPage(src, kSourceRow, pg);
            GoToSystem(src, kSourceRow, s);
            LeaveStaff(src, kSourceRow);
            if (!copied) return refused(kStrPageNotCopied, {Num(page + 1), Num(p + 1), Num(kMaxPages)});
            y = vuvoze::GetPageFormat(dst, kEditRow)->m_nMarginTop;
            next = PlaceSystem(&r, y, list, vuvoze::GetPageFormat(dst, kEditRow));
          }
          if (next > limitOf()) {
            // The system is never split: its page grows to hold it.
            PageFormat grown = *vuvoze::GetPageFormat(dst, kEditRow);
            grown.m_nDefined = 1;
            grown.m_nHeight = int16_t(grown.m_nMarginBottom + next);
            vuvoze::SetPageFormat(dst, kEditRow, &grown);
            if (!WarnSystemTooHigh(GetPageIndex(dst, kEditRow) + 1)) cancelled = true;
          }
        }
        const int n = GetSystemCount(dst, kEditRow) > 0 ? kAfterCurrent : kFirst;
        if (n == kAfterCurrent) GoToSystem(dst, kEditRow, GetSystemCount(dst, kEditRow) - 1);
        if (!CopyScoreSystem(store, dst, n, src))
          return refused(kStrSystemNotCopied, {Num(GetPageIndex(dst, kEditRow) + 1), Num(p + 1), Num(kMaxSystems)});
        LeaveStaff(dst, kEditRow);
        const Rect16 r16(r);
        if (StoreCursor* c = GetStoreCursor(dst, kEditRow); c && c->m_pSystem) c->m_pSystem->m_rcSystem = r16;
        const int staves = GetStaffCount(kEditRow);
        for (int i = 0; i < staves; ++i) {
          if (!GoToStaff(kEditRow, i)) break;
          Rect old, staff;
          GetStaffRect(kEditRow, &old);
          y = PlaceStaff(&staff, y, i, kEditRow);
          SetStaffRect(kEditRow, &staff);
          // The staff's symbols follow a change of its width or height.
          if (staff.Width() != old.Width()) RespaceStaff(*this, staff.Width() - old.Width());
          if (staff.Height() != old.Height()) RescaleStaffHeight(*this, staff.Height() - old.Height());
        }
        LeaveStaff(dst, kEditRow);
      }
    }
    if (firstIndent >= 0.0) ApplyFirstSystemIndent(kDepthPart, firstIndent);
  }
  return !cancelled;
}

}  // namespace vuvoze
