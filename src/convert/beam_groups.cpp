#include "convert/beam_groups.h"

#include <algorithm>
#include <map>
#include <vector>

#include "convert/conversion.h"
#include "convert/measure_reader.h"
#include "convert/record_walk.h"
#include "store/store.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {
namespace {

constexpr uint8_t kStemMarkedForLayout = 0x10;
constexpr uint8_t kDoNotBreak = 0x80;
constexpr int kBeamValueBase = 3;  // a beam's level code is the value code minus 3
constexpr int kBeamKindByte = 19;
constexpr int kBeamGroupId = 16;
constexpr int kBeamMembers = 18;
constexpr int kBeamContGroupId = 8;
constexpr int kBeamContMembers = 10;
constexpr int kBeamContIndex = 11;
constexpr uint8_t kCrossIntoNext = 0x0F;
constexpr uint8_t kCrossFromPrevious = 0xF0;
constexpr int kMaxSplitPasses = 1000;  // passes of a split or join: more than a staff's barlines

uint8_t Byte(StaffBlock* sb, int offset, int at) {
  const SymbolRecord* r = RecordAt(sb, offset);
  return r && at < r->m_nLength ? r->Bytes()[at] : 0;
}

bool BeamedOnward(StaffBlock* sb, int stem) {
  return (Byte(sb, stem, kStemFlagsOffset) & kStemBeamed) && (Byte(sb, stem, kStemBeamCounts) & 0x0F);
}
bool BeamedFromLeft(StaffBlock* sb, int stem) { return (Byte(sb, stem, kStemBeamCounts) & 0xF0) != 0; }

}  // namespace

bool IsDoNotBreakOn(const ScoreHeader* h) { return (ScoreViewSettings(h)[0] & kDoNotBreak) != 0; }

void RebuildBeamGroups(MeasureTable& t, ScoreHeader* h, StaffBlock* sb) {
  for (int c = 0; c < kMaxCells; ++c) {
    for (int pass = 0; pass < 2; ++pass) {
      const bool graces = pass == 1;
      int openRow = -1;  // the group's first member
      int lastRow = -1;  // its latest member
      for (int r = t.leadingGraces; r < t.rowCount; ++r) {
        EventRow& row = t.rows[r];
        if (bool(row.grace) != graces) continue;
        VoiceCell& cell = row.cells[c];
        if (!cell.stem) continue;
        const bool heads = !(cell.flags & kCellRest);
        const bool onward = BeamedOnward(sb, cell.stem);
        const bool fromLeft = BeamedFromLeft(sb, cell.stem);
        cell.flags &= ~(kCellBeamedOnward | kCellBeamedFromLeft);
        if (onward) cell.flags |= kCellBeamedOnward;
        if (fromLeft) cell.flags |= kCellBeamedFromLeft;
        if (heads && !fromLeft) openRow = lastRow = -1;
        if (onward || fromLeft) {
          if (openRow < 0) {
            // A group keeps the id its head's record had; a new group takes a new one.
            if (!cell.beamGroup) cell.beamGroup = NewSymbolId(h);
            cell.groupFirstRow = uint8_t(r);
            cell.memberIndex = 1;  // the count, on the first member
            openRow = lastRow = r;
          } else {
            VoiceCell& head = t.rows[openRow].cells[c];
            VoiceCell& prev = t.rows[lastRow].cells[c];
            cell.beamGroup = head.beamGroup;
            cell.groupFirstRow = uint8_t(openRow);
            cell.memberIndex = head.memberIndex;
            ++head.memberIndex;
            head.valueCode = std::max(head.valueCode, cell.valueCode);
            cell.prevFlagCount = prev.flagCount;
            prev.nextFlagCount = cell.flagCount;
            lastRow = r;
          }
        } else {
          cell.beamGroup = 0;
          cell.groupFirstRow = 255;
        }
        if (heads && !onward) openRow = lastRow = -1;
      }
    }
  }
}

void SetStemVoiceAndBeams(CConversion& cv, MeasureTable& t, StaffBlock* sb, const VoiceCell& cell, int voice) {
  (void)t;
  SymbolRecord* stem = RecordAt(sb, cell.stem);
  if (!stem || stem->m_nLength <= kStemCrossMeasure) return;
  uint8_t* b = stem->Bytes();
  const uint8_t before = b[kStemBeamCounts];
  uint8_t counts = 0;
  const bool beamed = cell.beamGroup != 0 && (cell.flags & (kCellBeamedOnward | kCellBeamedFromLeft));
  if (beamed) {
    const int a = cell.flagCount, n = cell.nextFlagCount, p = cell.prevFlagCount;
    const int leftBefore = before >> 4, rightBefore = before & 0x0F;
    int left, right;
    if (n < p || (n == p && leftBefore > rightBefore)) {
      left = a;
      right = std::min(a, n);
    } else {
      left = std::min(a, p);
      right = a;
    }
    if (b[kStemCrossMeasure] & kCrossIntoNext) right += left;
    counts = uint8_t((right & 0x0F) | (left & 0x0F) << 4);
  } else if (cell.valueCode > 4 && (b[kStemFlagsOffset] & 0x0F)) {
    b[kStemFlagsOffset] = uint8_t((b[kStemFlagsOffset] & ~kStemBeamed) | kStemFlagged);
  }
  b[kStemBeamCounts] = counts;
  if (cv.m_bBeamMarkMode && counts != before && !(stem->m_bFlags & kStemMarkedForLayout)) {
    stem->m_bFlags |= kStemMarkedForLayout;
    ++cv.m_nMarkedStems;
  }
  const uint8_t user = b[kStemVoiceByte] & kUserVoice;
  ChangeNoteVoice(sb, stem, (voice & kVoiceBits) | user);
}

bool RewriteBeamRecords(CConversion& cv, MeasureTable& t, ScoreHeader* h, int row) {
  StaffBlock* sb = RowStaff(h, row);
  if (!sb) return false;
  for (int r = t.rowCount - 1; r >= 0; --r) {
    EventRow& er = t.rows[r];
    if (er.appended) continue;
    for (int c = kMaxCells - 1; c >= 0; --c) {
      VoiceCell& cell = er.cells[c];
      if (!cell.stem) continue;
      sb = RowStaff(h, row);
      const int current = (cell.flags & kCellBeamRecord)         ? SK_BEAM
                          : (cell.flags & kCellBeamContinuation) ? SK_BEAM_CONT
                                                                 : -1;
      const bool grouped = cell.beamGroup != 0 && cell.groupFirstRow != 255;
      int wanted = -1;
      if (grouped)
        wanted = (cell.flags & kCellBeamedFromLeft) && cell.groupFirstRow != r ? SK_BEAM_CONT : SK_BEAM;
      else if (current >= 0)
        wanted = SK_BEAM;
      const bool crossing = (Byte(sb, cell.stem, kStemCrossMeasure) & 0xFF) != 0;
      const VoiceCell& head = grouped ? t.rows[cell.groupFirstRow].cells[c] : cell;
      const int count = grouped ? std::max<int>(1, head.memberIndex) : 1;
      const int index = grouped && cell.groupFirstRow != r ? cell.memberIndex : 0;
      const int value = grouped ? head.valueCode : cell.valueCode;
      if (!crossing && wanted != current && wanted >= 0) {
        // The record changes kind (or is made): the staff's offsets move, so the measure is read
        // again once this pass is done.
        if (current >= 0) DeleteStemGroupRecord(h, row, RowStaff(h, row), cell.stem, cell.stem + cell.beamRecordOffset);
        InsertStemGroupRecord(h, row, RowStaff(h, row), cell.stem, wanted,
                              cell.beamGroup ? cell.beamGroup : NewSymbolId(h), count, index, value);
        if (SymbolRecord* stem = RecordAt(RowStaff(h, row), cell.stem)) {
          if (cv.m_bBeamMarkMode && !(stem->m_bFlags & kStemMarkedForLayout)) {
            stem->m_bFlags |= kStemMarkedForLayout;
            ++cv.m_nMarkedStems;
          }
        }
        t.storeChanged = true;
        return true;
      }
      if (current >= 0) {
        const int recordOffset = cell.stem + cell.beamRecordOffset;
        if (!cell.beamGroup) cell.beamGroup = NewSymbolId(h);
        SetStemGroupValues(sb, recordOffset, current, cell.beamGroup, count,
                           index == 0 && current == SK_BEAM_CONT ? 1 : index, value);
      }
    }
  }
  return false;
}

int SplitBeamsAtBarlines(ScoreHeader* h, int row) {
  if (!RowStaff(h, row)) return 0;
  // Each pass cuts one group at the first barline it crosses and walks the block again: a cut
  // moves the records behind it (a "beam" is longer than a "bea~"), and a group over several
  // barlines leaves a tail that still crosses one.
  auto splitOnce = [&]() {
    StaffBlock* sb = RowStaff(h, row);
    // The members of every group, in record order, with the measure each stands in.
    struct Member {
      int stem, record, measure;
      bool head;
    };
    std::map<uint16_t, std::vector<Member>> groups;
    int measure = 0;
    int lastStem = -1;
    WalkRecords(sb, 0, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag == kTagBarline) ++measure;
      if (r->m_dwTag == kTagStem) lastStem = at;
      if (r->m_dwTag == kTagBeam && lastStem >= 0)
        groups[RecU16(r, kBeamGroupId)].push_back({lastStem, at, measure, true});
      if (r->m_dwTag == kTagBeamCont && lastStem >= 0)
        groups[RecU16(r, kBeamContGroupId)].push_back({lastStem, at, measure, false});
      return true;
    });
    int changed = 0;
    for (auto& [groupId, members] : groups) {
      // A copy the walks below can capture: clang before version 16 refuses to capture a
      // structured binding (the fuzz builds use clang).
      const auto id = groupId;
      if (members.size() < 2 || members.front().measure == members.back().measure) continue;
      // The members after the barline form a new group headed by a "beam" with a fresh id.
      size_t split = 1;
      while (split < members.size() && members[split].measure == members.front().measure) ++split;
      const uint16_t fresh = NewSymbolId(h);
      const int tailCount = int(members.size() - split);
      const Member head = members[split];
      DeleteStemGroupRecord(h, row, RowStaff(h, row), head.stem, head.record);
      InsertStemGroupRecord(h, row, RowStaff(h, row), head.stem, SK_BEAM, fresh, tailCount, 0, kBeamValueBase + 2);
      ++changed;
      // Offsets behind the replaced record did not move: a "beam" and a "bea~" differ in length,
      // so the rest of the walk is done again from the records themselves.
      sb = RowStaff(h, row);
      int index = 0;
      bool inTail = false;
      WalkRecords(sb, head.stem, [&](int at, SymbolRecord* r) {
        if (r->m_dwTag == kTagBeam && RecU16(r, kBeamGroupId) == fresh) inTail = true;
        if (inTail && r->m_dwTag == kTagBeamCont && RecU16(r, kBeamContGroupId) == id) {
          SetStemGroupValues(sb, at, SK_BEAM_CONT, fresh, tailCount, ++index, 0);
        }
        return true;
      });
      WalkRecords(sb, 0, [&](int at, SymbolRecord* r) {
        if (r->m_dwTag == kTagBeam && RecU16(r, kBeamGroupId) == id) SetRecU8(r, kBeamMembers, uint8_t(split));
        if (r->m_dwTag == kTagBeamCont && RecU16(r, kBeamContGroupId) == id)
          SetRecU8(r, kBeamContMembers, uint8_t(split));
        (void)at;
        return true;
      });
      break;
    }
    return changed;
  };
  int changed = 0;
  for (int pass = 0; pass < kMaxSplitPasses; ++pass) {
    const int split = splitOnce();
    if (!split) break;
    changed += split;
  }
  // A stem whose group continues past the barline keeps its left beams; one continuing a group
  // from the previous measure keeps its right beams.
  WalkRecords(RowStaff(h, row), 0, [&](int, SymbolRecord* r) {
    if (r->m_dwTag != kTagStem || r->m_nLength <= kStemCrossMeasure) return true;
    uint8_t* b = r->Bytes();
    if (b[kStemCrossMeasure] & kCrossIntoNext) b[kStemBeamCounts] &= 0xF0;
    if (b[kStemCrossMeasure] & kCrossFromPrevious) b[kStemBeamCounts] &= 0x0F;
    return true;
  });
  return changed;
}

namespace {

// Joins the first group whose last stem continues past its barline to the next group, when
// that one's first stem continues from the measure before; whether it joined two.
bool JoinFirstCrossingPair(ScoreHeader* h, int row) {
  StaffBlock* sb = RowStaff(h, row);
  if (!sb) return false;
  struct Group {
    uint16_t id;
    int headStem, headRecord;
    int lastStem;
    int count;
  };
  std::vector<Group> order;
  std::map<uint16_t, size_t> byId;
  int lastStem = -1;
  WalkRecords(sb, 0, [&](int at, SymbolRecord* r) {
    if (r->m_dwTag == kTagStem) lastStem = at;
    if (r->m_dwTag == kTagBeam && lastStem >= 0) {
      byId[RecU16(r, kBeamGroupId)] = order.size();
      order.push_back({RecU16(r, kBeamGroupId), lastStem, at, lastStem, 1});
    }
    if (r->m_dwTag == kTagBeamCont && lastStem >= 0) {
      auto it = byId.find(RecU16(r, kBeamContGroupId));
      if (it != byId.end()) {
        order[it->second].lastStem = lastStem;
        ++order[it->second].count;
      }
    }
    return true;
  });
  for (size_t i = 0; i + 1 < order.size(); ++i) {
    const Group& a = order[i];
    const Group& b = order[i + 1];
    if (!(Byte(sb, a.lastStem, kStemCrossMeasure) & kCrossIntoNext)) continue;
    if (!(Byte(sb, b.headStem, kStemCrossMeasure) & kCrossFromPrevious)) continue;
    const int total = a.count + b.count;
    DeleteStemGroupRecord(h, row, RowStaff(h, row), b.headStem, b.headRecord);
    InsertStemGroupRecord(h, row, RowStaff(h, row), b.headStem, SK_BEAM_CONT, a.id, total, a.count, 0);
    sb = RowStaff(h, row);
    int index = 0;
    WalkRecords(sb, 0, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag == kTagBeam && RecU16(r, kBeamGroupId) == a.id) SetRecU8(r, kBeamMembers, uint8_t(total));
      if (r->m_dwTag == kTagBeamCont && (RecU16(r, kBeamContGroupId) == a.id || RecU16(r, kBeamContGroupId) == b.id))
        SetStemGroupValues(sb, at, SK_BEAM_CONT, a.id, total, ++index, 0);
      return true;
    });
    return true;
  }
  return false;
}

}  // namespace

bool RenumberBeamGroups(ScoreHeader* h, int row) {
  if (!IsDoNotBreakOn(h)) return false;
  // One join a walk: a join moves the records behind it, and a beam over several barlines
  // joins its parts one after another.
  bool changed = false;
  for (int pass = 0; pass < kMaxSplitPasses && JoinFirstCrossingPair(h, row); ++pass) changed = true;
  return changed;
}

namespace {

// Lays out the chord columns at `columns` of the row's staff through the conversion's editor
// services, on a context of the score converted (chord layout needs nothing of the score's own
// context but its store and header).
void LayOutColumns(CConversion& cv, ScoreHeader* h, int row, const std::vector<int>& columns) {
  if (!cv.m_pEditor || columns.empty()) return;
  CStoreContext context(StoreOf(h), h, cv.m_pEditor);
  for (int c : columns) context.Editor().LayoutChord(context, c, kLayoutModeAuto, row, 0);
}

}  // namespace

void RecomputeBeamedStems(CStoreContext& context, ScoreHeader* h, int row) {
  StaffBlock* sb = RowStaff(h, row);
  if (!sb) return;
  int column = -1;
  std::vector<int> columns;
  WalkRecords(sb, 0, [&](int at, SymbolRecord* r) {
    if (IsColumnTag(r->m_dwTag)) column = at;
    if (r->m_dwTag == kTagStem && column >= 0 && r->m_nLength > kStemCrossMeasure &&
        (r->Bytes()[kStemCrossMeasure] & kCrossFromPrevious))
      columns.push_back(column);
    return true;
  });
  for (int c : columns) context.Editor().LayoutChord(context, c, kLayoutModeAuto, row, 0);
}

void RecomputeBeamedStems(CConversion& cv, ScoreHeader* h, int row) {
  if (!cv.m_pEditor) return;
  CStoreContext context(StoreOf(h), h, cv.m_pEditor);
  RecomputeBeamedStems(context, h, row);
}

void RelayoutMarkedBeams(CConversion& cv, ScoreHeader* h, int row) {
  StaffBlock* sb = RowStaff(h, row);
  if (!sb || cv.m_nMarkedStems <= 0) return;
  int column = -1;
  std::vector<int> columns;
  WalkRecords(sb, 0, [&](int at, SymbolRecord* r) {
    if (IsColumnTag(r->m_dwTag)) column = at;
    if (r->m_dwTag == kTagStem && (r->m_bFlags & kStemMarkedForLayout)) {
      r->m_bFlags &= uint8_t(~kStemMarkedForLayout);
      if (cv.m_nMarkedStems > 0) --cv.m_nMarkedStems;
      if (column >= 0 && (columns.empty() || columns.back() != column)) columns.push_back(column);
    }
    return true;
  });
  LayOutColumns(cv, h, row, columns);
}

}  // namespace vuvoze
