#include "scorecontext/staff_velocities.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "store/record_walk.h"
#include "store/staff_block.h"
#include "store/symbol_kinds.h"

namespace vuvoze {
namespace {

// The two velocity bytes of a note record.
constexpr int kNoteVelocity = 13;
constexpr int kNoteSecondVelocity = 14;
constexpr int kLeastVelocity = 0;
constexpr int kMostVelocity = 127;

struct Group {
  int position = 0;
  std::vector<SymbolRecord*> notes;
};

// The groups of the staff in record order: the notes after the stems of one position.
std::vector<Group> GroupsOf(StaffBlock* block) {
  std::vector<Group> groups;
  if (!block) return groups;
  // A position no stem has: the first stem always opens a group.
  int current = -block->m_rcStaff.right;
  bool open = false;
  WalkRecords(block, 0, [&](int, SymbolRecord* r) {
    if (r->m_dwTag == kTagStem) {
      const int x = r->m_rcBounds.left;
      if (!open || x != current) {
        groups.push_back({x, {}});
        current = x;
        open = true;
      }
    } else if (r->m_dwTag == kTagNote && open && r->m_nLength > kNoteSecondVelocity) {
      groups.back().notes.push_back(r);
    }
    return true;
  });
  groups.erase(std::remove_if(groups.begin(), groups.end(), [](const Group& g) { return g.notes.empty(); }),
               groups.end());
  return groups;
}

int Velocity(const SymbolRecord* n) { return RecU8(n, kNoteVelocity); }

// The note takes a velocity; its second velocity moves by as much, within 0-127.
void SetVelocity(SymbolRecord* n, int v) {
  const int second = RecU8(n, kNoteSecondVelocity) + (v - Velocity(n));
  SetRecU8(n, kNoteSecondVelocity, uint8_t(std::clamp(second, kLeastVelocity, kMostVelocity)));
  SetRecU8(n, kNoteVelocity, uint8_t(v));
}

int RoundedAverage(const std::vector<SymbolRecord*>& notes) {
  int sum = 0;
  for (const SymbolRecord* n : notes) sum += Velocity(n);
  const int count = int(notes.size());
  return (sum + count / 2) / count;
}

// The group's average becomes target; notes that would leave the range are clamped one by one
// and the others share what is left of the group's total.
void SetGroup(std::vector<SymbolRecord*> notes, int target) {
  while (notes.size() > 1) {
    const int n = int(notes.size());
    const int diff = target - RoundedAverage(notes);
    auto [lo, hi] = std::minmax_element(notes.begin(), notes.end(),
                                        [](const SymbolRecord* a, const SymbolRecord* b) { return Velocity(a) < Velocity(b); });
    if (Velocity(*lo) + diff >= kLeastVelocity && Velocity(*hi) + diff <= kMostVelocity) {
      for (SymbolRecord* note : notes) SetVelocity(note, Velocity(note) + diff);
      return;
    }
    auto out = Velocity(*lo) + diff < kLeastVelocity ? lo : hi;
    const int clamped = out == lo ? kLeastVelocity : kMostVelocity;
    SetVelocity(*out, clamped);
    *out = notes.back();
    notes.pop_back();
    target = (n * target + (n - 1) / 2 - clamped) / (n - 1);
  }
  if (notes.size() == 1) SetVelocity(notes[0], std::clamp(target, kLeastVelocity, kMostVelocity));
}

}  // namespace

int LoadStaffVelocities(StaffBlock* block, CGrCtPointList& points) {
  points.SetSize(0);
  for (const Group& g : GroupsOf(block)) points.AddPoint(g.position, RoundedAverage(g.notes), 0);
  points.m_bModified = false;
  return points.GetSize();
}

int StoreStaffVelocities(StaffBlock* block, const CGrCtPointList& points) {
  int changed = 0;
  const std::vector<GrCtPoint>& list = points.m_Points;  // sorted by x
  for (Group& g : GroupsOf(block)) {
    auto at = std::lower_bound(list.begin(), list.end(), g.position - points.m_dTolerance,
                               [](const GrCtPoint& p, double x) { return p.x < x; });
    if (at == list.end() || std::fabs(at->x - g.position) > points.m_dTolerance) continue;
    std::vector<int> before;
    for (const SymbolRecord* n : g.notes) before.push_back(Velocity(n));
    SetGroup(g.notes, at->value);
    for (size_t i = 0; i < g.notes.size(); ++i) changed += Velocity(g.notes[i]) != before[i];
  }
  return changed;
}

}  // namespace vuvoze
