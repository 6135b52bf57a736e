/*
 * Reads, copies and repairs the group marks packed into each staff entry's m_wGroups, one field
 * per kind. The list functions change a single StaffList; ApplyBracketsToSystems then walks the
 * row over the part's systems and folds the part's marks into each list in force there, so such a
 * system shows a change to the part only after that call. The checks carry an open-group flag from
 * staff to staff and so must run in list order. MatchPartStaves uses the same walk to renumber the
 * systems' lists before each staff it inserts into the part.
 */
#include "scorecontext/staff_groups.h"

#include <cstring>
#include <functional>

namespace vuvoze {
namespace {

constexpr int kGroupKinds = 3;
constexpr int kFieldBits = 4;  // each kind's field: member 1, first 2, last 4
// The values are sums of the bits: 3 is member and first, 5 member and last, 7 all three. So
// OR-ing kLastBit into a begin gives a group of one, and into a plain member an end.
constexpr int kMember = 1, kBegin = 3, kEnd = 5, kLone = 7, kFirstBit = 2, kLastBit = 4;
// First-kind marks and the third kind's member-first and member-last values.
constexpr uint16_t kFirstOfFirstKind = 0x2, kLastOfFirstKind = 0x4;
constexpr uint16_t kThirdKindBegin = 0x300, kThirdKindEnd = 0x500;

// With w = 0x350, kind 1 reads 5 and kind 2 reads 3. The fourth bit of each field is masked off.
int FieldOf(uint16_t w, int kind) { return (w >> (kind * kFieldBits)) & 7; }
// v must lie within 0-7: it is not masked, so a larger value would run into the next kind's field.
// The other kinds keep their bits.
void SetField(StaffListEntry& e, int kind, int v) {
  const int shift = kind * kFieldBits;
  e.m_wGroups = uint16_t((e.m_wGroups & ~(7 << shift)) | (v << shift));
}

// Calls visit with the row standing on each system of its score-part, page by page, and
// puts the row back.
void ForEachSystemOfPart(CScoreContext& score, int row, const std::function<void()>& visit) {
  ScoreHeader* h = score.GetScore();
  CRowPosition keep(&score, row, true);
  // The part index has to be read before the row goes up to the header, where it no longer stands
  // on a part.
  const int part = GetPartIndex(h, row);
  if (part < 0) return;
  LeaveToHeader(h, row);
  if (!GoToPart(h, row, part)) return;
  const int pages = GetPageCount(h, row);
  for (int g = 0; g < pages; ++g) {
    LeavePage(h, row);
    if (!GoToPage(h, row, g)) continue;
    const int systems = GetSystemCount(h, row);
    for (int s = 0; s < systems; ++s) {
      LeaveSystem(h, row);
      if (GoToSystem(h, row, s)) visit();
    }
  }
}

// The system's own list when it has one in force; null when it shows the part's.
StaffList* OwnSystemList(ScoreHeader* h, int row) {
  StaffList* own = GetOwnStaffList(h, row);
  // A list of the system's own counts only while m_nSystemsPerPage is not 0; otherwise it is
  // treated as if it were absent.
  return own && own->m_nSystemsPerPage != 0 ? own : nullptr;
}

}  // namespace

// Part fields 3, 1, 5 on a system that shows part staves 0 and 2 give 3, 5: staff 1's member mark
// and staff 2's end fold into the second system staff. If only part staff 1 is shown, begin and
// member fold to 3 and the closing step makes it 7.
void CopyBracketsToStaffList(const StaffList& part, StaffList& system) {
  const int n = system.Count(), parts = part.Count();
  for (int kind = 0; kind < kGroupKinds; ++kind) {
    int next = 0;  // the first part staff of system staff j's run
    for (int j = 0; j < n; ++j) {
      StaffListEntry& e = system.m_aEntry[j];
      // Done in the first pass only, since clearing the word in a later pass would wipe the fields
      // already written for the earlier kinds.
      if (kind == 0) e.m_wGroups = uint16_t(e.m_wGroups & ~kGroupBits);
      // Closes the group on the system staff before, but only if that staff is a member; a staff
      // outside the groups must not gain a stray end mark. Calling it twice does no harm, as the
      // bit is OR-ed in.
      auto endPrevious = [&] {
        if (j > 0 && (FieldOf(system.m_aEntry[j - 1].m_wGroups, kind) & kMember))
          SetField(system.m_aEntry[j - 1], kind, FieldOf(system.m_aEntry[j - 1].m_wGroups, kind) | kLastBit);
      };
      int v = 0;
      const int last = e.m_nPartStaff;
      // Part numbers are expected to rise down the system: a staff whose number is below next has
      // an empty run and gets field 0. The test against parts keeps a number beyond the part from
      // reading past its staves.
      for (int k = next; k <= last && k < parts; ++k) {
        switch (FieldOf(part.m_aEntry[k].m_wGroups, kind)) {
          case kMember:
            v |= kMember;
            break;
          case kBegin:
            endPrevious();
            // Assigned, not OR-ed: marks gathered from earlier staves of this run belong to a
            // group that is over once a new one begins.
            v = kBegin;
            break;
          case kEnd:
            v |= kEnd;
            break;
          case kLone:
            endPrevious();
            v |= kLone;
            break;
          default:  // no group, or a mark without its member bit
            // Part fields 3, 5, 0 with part staves 0 and 2 shown: the hidden end gives 5 for the
            // second system staff, then the staff outside closes the first one (3 becomes 7) and
            // resets v, so the result is 7, 0.
            endPrevious();
            v = 0;
        }
      }
      SetField(e, kind, v);
      next = last + 1;
    }
    if (n > 0) {
      StaffListEntry& e = system.m_aEntry[n - 1];
      if (FieldOf(e.m_wGroups, kind) & kMember) SetField(e, kind, FieldOf(e.m_wGroups, kind) | kLastBit);
    }
  }
}

namespace {

// One step of the group check on a field: the staff's value against the open-group flag.
// True when the staff is wrong; with `correct` it (or the staff before) is mended.
bool CheckGroupField(StaffList& list, int i, int kind, bool correct, bool& inside) {
  StaffListEntry& e = list.m_aEntry[i];
  const int v = FieldOf(e.m_wGroups, kind);
  auto endPrevious = [&] {
    if (correct && i > 0) {
      StaffListEntry& p = list.m_aEntry[i - 1];
      SetField(p, kind, FieldOf(p.m_wGroups, kind) | kLastBit);
    }
  };
  if (v == kMember && !inside) {
    if (correct) SetField(e, kind, kBegin), inside = true;
    return true;
  }
  if (v == kBegin) {
    if (inside) endPrevious();
    // The flag is kept before it is overwritten, because the begin opens a group whether or not it
    // was wrong.
    const bool wrong = inside;
    inside = true;
    return wrong;
  }
  if (v == kEnd) {
    if (inside) {
      inside = false;
      return false;
    }
    // An end without its begin becomes a group of one, which closes at once.
    if (correct) SetField(e, kind, kLone);
    return true;
  }
  if (v == kMember) return false;  // inside, as it should be
  // Fields 0, 2, 4, 6 and 7 arrive here. A group of one is right outside a group, but inside one
  // it closes the open group on the staff before, just as a staff without a group does.
  if (inside) {
    endPrevious();
    if (correct) inside = false;
    return true;
  }
  return false;
}

}  // namespace

int CheckBracketGroups(StaffList& list, bool correct) {
  constexpr uint16_t kBraceBegins = 0x020, kBraceEnds = 0x040;
  constexpr uint16_t kGrandMember = 0x100, kGrandBegins = 0x200, kGrandEnds = 0x400;
  int result = -1;
  bool brace = false, grand = false;
  for (int i = 0; i < list.Count(); ++i) {
    StaffListEntry& e = list.m_aEntry[i];
    bool wrong = CheckGroupField(list, i, kBraceGroup, correct, brace);
    // Read after the brace check, which may just have set the begin bit: 0x110 with no brace open
    // becomes 0x130, and the test below must see that.
    const uint16_t w = e.m_wGroups;
    if ((w & kBraceBegins) && (w & kGrandMember) && !(w & kGrandBegins)) {
      wrong = true;
      if (correct) e.m_wGroups = uint16_t(e.m_wGroups | kGrandBegins);
    }
    if ((w & kBraceEnds) && (w & kGrandMember) && !(w & kGrandEnds)) {
      wrong = true;
      if (correct) e.m_wGroups = uint16_t(e.m_wGroups | kGrandEnds);
    }
    // Runs after the two brace rules so that it sees the marks they set. Word 0x130 has become
    // 0x330 by now, and its grand-staff begin closes a group still open on the staff before.
    wrong |= CheckGroupField(list, i, kGrandStaffGroup, correct, grand);
    if (wrong) result = i;
    // Without correct the result is the first faulty staff; with it the walk goes on and result
    // ends as the last one.
    if (wrong && !correct) break;
  }
  return result;
}

int UpdateBarlineMarks(StaffList& list, bool correct) {
  int result = -1;
  bool inside = false;
  const int n = list.Count();
  for (int i = 0; i < n; ++i)
    if (CheckGroupField(list, i, kBarlineGroup, correct, inside)) {
      result = i;
      if (!correct) return result;
    }
  // Closing the last staff's group is not counted as a fault, so result stays as the loop left it.
  if (correct && n > 0) {
    StaffListEntry& last = list.m_aEntry[n - 1];
    if (FieldOf(last.m_wGroups, kBarlineGroup) & kMember)
      SetField(last, kBarlineGroup, FieldOf(last.m_wGroups, kBarlineGroup) | kLastBit);
  }
  return result;
}

int UpdateBracketMarks(StaffList& list) {
  CheckBracketGroups(list, true);
  return UpdateBarlineMarks(list, true);
}

void DropCutBracketGroups(StaffList& list) {
  const int n = list.Count();
  for (int kind : {kBraceGroup, kGrandStaffGroup}) {
    auto field = [&](int i) { return FieldOf(list.m_aEntry[i].m_wGroups, kind); };
    for (int d = 0; d < n; ++d) {
      if (!(field(d) & kMember)) continue;
      // The group's run: from d over its members up to its end mark (or the list's end).
      int end = d;
      // The run stops at an end mark, before a staff outside the kind, or before one with a begin
      // mark. Fields 3, 1 therefore count as a run of two and stay, though they have no end;
      // fields 0, 5, 0 give a run of one, and the 5 is cleared.
      while (!(field(end) & kLastBit) && end + 1 < n && (field(end + 1) & kMember) && !(field(end + 1) & kFirstBit))
        ++end;
      if (end == d && field(d) != kLone) SetField(list.m_aEntry[d], kind, 0);
      // Skips the run just measured. Otherwise the 5 of a pair 3, 5 would be looked at again by
      // itself and cleared.
      d = end;
    }
  }
}

int ApplyBracketsToSystems(CScoreContext& score, int row) {
  ScoreHeader* h = score.GetScore();
  const PartStaves* staves = score.GetPartStaves(row);
  if (!staves) return 0;
  const StaffList& part = staves->m_List;
  // Systems that show the part's own list are passed over, as they read the part's marks directly.
  ForEachSystemOfPart(score, row, [&] {
    if (StaffList* own = OwnSystemList(h, row)) CopyBracketsToStaffList(part, *own);
  });
  return 1;
}

void NormalizeStaffGroups(CScoreContext& score) {
  PartStaves* staves = score.GetPartStaves(kEditRow);
  if (!staves) return;
  StaffList& l = staves->m_List;
  const int n = l.Count();
  // Fields 3, 5, 0 become 3, 1, 0, while 3, 5, 3 keep their end. The last staff's end mark is
  // never tested, as no staff follows it.
  for (int k = 1; k < n; ++k)
    if ((l.m_aEntry[k - 1].m_wGroups & kLastOfFirstKind) && !(l.m_aEntry[k].m_wGroups & kFirstOfFirstKind))
      l.m_aEntry[k - 1].m_wGroups = uint16_t(l.m_aEntry[k - 1].m_wGroups & ~kLastOfFirstKind);
  // Needs the end marks that survived the loop above, so the two loops cannot be swapped. Words
  // 0x003 and 0x005 become 0x303 and 0x505; OR-ing leaves the second kind's field alone.
  for (int k = 1; k < n; ++k) {
    StaffListEntry &a = l.m_aEntry[k - 1], &b = l.m_aEntry[k];
    // A first-kind group of exactly these two staves.
    if ((b.m_wGroups & kLastOfFirstKind) && !(b.m_wGroups & kFirstOfFirstKind) && (a.m_wGroups & kFirstOfFirstKind) &&
        !(a.m_wGroups & kLastOfFirstKind)) {
      a.m_wGroups = uint16_t(a.m_wGroups | kThirdKindBegin);
      b.m_wGroups = uint16_t(b.m_wGroups | kThirdKindEnd);
    }
  }
  // Comes last so that the systems receive the repaired marks.
  ApplyBracketsToSystems(score, kEditRow);
}

void NormalizeRecognisedStaffGroups(CScoreContext& score) {
  ScoreHeader* h = score.GetScore();
  for (int p = 0; p < GetPartCount(h); ++p) {
    LeaveToHeader(h, kEditRow);
    if (GoToPart(h, kEditRow, p)) NormalizeStaffGroups(score);
  }
  LeaveToHeader(h, kEditRow);
}

// The first pass settles the equal staves, the second inserts the rest around them. Part A, B and
// other X, B, Y: the first pass gives -1, 1, -1; X goes in at 0 and moves B's entry to 2; Y is
// appended at 3. The map ends as 0, 2, 3.
void MatchPartStaves(CScoreContext& score, const PartStaves& other, int* map) {
  ScoreHeader* h = score.GetScore();
  const int n = other.m_List.Count();
  for (int j = 0; j < n; ++j) map[j] = -1;
  CRowPosition keep(&score, kEditRow, true);
  PartStaves* mine = score.GetPartStaves(kEditRow);
  if (!mine) return;
  const InstrumentTable* table = GetInstrumentTable(h);
  // Keeps two equal staves of other from landing on the same part staff: the second takes the next
  // equal one, or is inserted.
  bool taken[kMaxStaffListEntries] = {};
  int lastMatched = -1;
  for (int j = 0; j < n; ++j) {
    const StaffListEntry& e = other.m_List.m_aEntry[j];
    const std::string name = other.GetStaffName(j, table), shortName = other.GetStaffShortName(j, table);
    for (int g = 0; g < mine->m_List.Count(); ++g) {
      if (taken[g] || std::memcmp(mine->m_List.m_aEntry[g].m_aInstrument, e.m_aInstrument, sizeof e.m_aInstrument) ||
          mine->GetStaffName(g, table) != name || mine->GetStaffShortName(g, table) != shortName)
        continue;
      map[j] = g;
      taken[g] = true;
      lastMatched = j;
      break;
    }
  }
  int g = -1;  // where the previous source staff went
  for (int j = 0; j < n; ++j) {
    // Past the last match g is the part's current last staff, so new staves are appended in source
    // order. When nothing matched, lastMatched is -1 and this holds for every staff.
    if (j > lastMatched) g = mine->m_List.Count() - 1;
    if (map[j] < 0) {
      if (mine->m_List.Count() < kMaxStaffListEntries) {
        const int at = g + 1;
        ForEachSystemOfPart(score, kEditRow, [&] {
          if (StaffList* own = OwnSystemList(h, kEditRow)) own->ShiftPartNumbers(at, true);
        });
        mine->InsertStaff(at, other, j);
        // Staves matched further on that lie at or after the new one move up with it; those
        // before it stay where they are.
        for (int k = j + 1; k < n; ++k)
          if (map[k] >= at) ++map[k];
        map[j] = at;
      } else {
        map[j] = 0;
      }
    }
    g = map[j];
  }
}

void SetStaffGroup(StaffList& list, const std::vector<int>& rows, StaffGroupKind kind) {
  const int n = int(rows.size());
  for (int k = 0; k < n; ++k) {
    const int i = rows[k];
    if (i < 0 || i >= list.Count()) continue;
    // The mark follows the place in rows, not the list index, so rows must be in list order for
    // begin and end to fall on the outer staves.
    SetField(list.m_aEntry[i], kind, n == 1 ? kLone : k == 0 ? kBegin : k == n - 1 ? kEnd : kMember);
  }
}

// Neighbours are not adjusted: clearing the middle of 3, 1, 5 leaves 3, 0, 5, which
// UpdateBracketMarks would turn into 7, 0, 7.
void ClearStaffGroup(StaffList& list, const std::vector<int>& rows, StaffGroupKind kind) {
  for (int i : rows)
    if (i >= 0 && i < list.Count()) SetField(list.m_aEntry[i], kind, 0);
}

// Fields 0, 0, 3, 5, 0 become 3, 5, 3, 5, 7: the first two staves form a run that the set group's
// begin closes, and the last staff is a run of one.
void CompleteBarlineGroups(StaffList& list) {
  const int n = list.Count();
  for (int i = 0; i < n; ++i) {
    StaffListEntry& e = list.m_aEntry[i];
    const int v = FieldOf(e.m_wGroups, kBarlineGroup);
    if (v == 2 || v == 4 || v == 6) continue;  // marks without a member: left as they are
    const int previous = i > 0 ? FieldOf(list.m_aEntry[i - 1].m_wGroups, kBarlineGroup) : 0;
    if (v == kBegin || v == kLone) {
      if (previous & kMember) SetField(list.m_aEntry[i - 1], kBarlineGroup, previous | kLastBit);
      continue;
    }
    // A staff outside the groups set: it joins the run of such staves before it, or begins one.
    const bool begins = i == 0 || !(previous & kMember) || (previous & kLastBit);
    // Members and ends of a set group pass through here too; behind an open staff begins is false,
    // so they keep their value.
    SetField(e, kBarlineGroup, v | kMember | (begins ? kBegin : 0));
  }
  if (n > 0) {
    StaffListEntry& last = list.m_aEntry[n - 1];
    const int v = FieldOf(last.m_wGroups, kBarlineGroup);
    if (v & kMember) SetField(last, kBarlineGroup, v | kLastBit);
  }
}

// Earlier barline fields are overwritten. Words 0x030, 0x050, 0x000 get barline fields 3, 5, 7,
// because membership changes at the third staff. Adjacent staves outside both kinds share one
// group.
void DeriveBarlineGroups(StaffList& list) {
  constexpr uint16_t kBracketMembers = 0x110, kBracketBegins = 0x220;
  const int n = list.Count();
  for (int i = 0; i < n; ++i) {
    StaffListEntry& e = list.m_aEntry[i];
    const bool begins = i == 0 ||
                        (e.m_wGroups & kBracketMembers) != (list.m_aEntry[i - 1].m_wGroups & kBracketMembers) ||
                        (e.m_wGroups & kBracketBegins) != 0;
    if (begins && i > 0)
      SetField(list.m_aEntry[i - 1], kBarlineGroup, FieldOf(list.m_aEntry[i - 1].m_wGroups, kBarlineGroup) | kLastBit);
    SetField(e, kBarlineGroup, begins ? kBegin : kMember);
  }
  if (n > 0) SetField(list.m_aEntry[n - 1], kBarlineGroup, FieldOf(list.m_aEntry[n - 1].m_wGroups, kBarlineGroup) | kLastBit);
}

// Fields 2, 4 and 6 become 0, values which CompleteBarlineGroups would otherwise leave as they
// are.
void CleanStaffGroups(StaffList& list) {
  for (int i = 0; i < list.Count(); ++i)
    for (int kind = 0; kind < kGroupKinds; ++kind)
      if (!(FieldOf(list.m_aEntry[i].m_wGroups, kind) & kMember)) SetField(list.m_aEntry[i], kind, 0);
}

}  // namespace vuvoze
