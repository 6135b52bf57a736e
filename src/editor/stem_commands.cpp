// The Edit menu's commands on the selected stems: Flip Stem, Beam Notes, Default Voices and
// the voice buttons.

#include "editor/stem_commands.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "editor/beam_cleanup.h"
#include "editor/chord_layout.h"
#include "editor/curve_layout.h"
#include "editor/hit_test.h"
#include "editor/record_resort.h"
#include "editor/score_layout.h"
#include "editor/score_selection.h"
#include "editor/system_walk.h"
#include "scorecontext/score_context.h"
#include "scoremidi/score_midi_api.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/line_groups.h"
#include "store/markings.h"
#include "store/record_stream.h"
#include "store/record_walk.h"
#include "store/row_guards.h"
#include "store/stem_groups.h"
#include "store/store.h"
#include "store/symbol_cursor.h"
#include "store/symbol_kinds.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {

namespace {

constexpr uint8_t kBlockSelected = 0x80;   // a staff block holding selected records; a selected system
constexpr uint8_t kVoiceSetByUser = 0x40;  // stem +19
constexpr uint8_t kVoiceNumberBits = 0x3F;
constexpr uint8_t kOwnFlags = 0x01;        // stem +18: the stem shows its own flags
constexpr int kGroupSidesOffset = kStemBeamCodeOffset;
// Beam-side masks: a group's first stem, an inner stem, its last stem.
constexpr int kFirstSides = 0x0F, kInnerSides = 0xFF, kLastSides = 0xF0;

bool IsSelected(const SymbolRecord* r) { return r->m_bFlags & kRecordSelected; }

// Runs visit on every staff of row 0's score-part that takes part in a selection command,
// telling it whether its whole system is selected; row 0 is put back afterwards.
void ForEachSelectedStaff(CScoreContext& context, const std::function<void(bool wholeSystem)>& visit) {
  ScoreHeader* h = context.GetScore();
  // The walk below moves row 0 from staff to staff. The visitors get no staff argument and find
  // theirs through kEditRow, so they must run while the walk stands there.
  CRowPosition keep(&context, kEditRow, true);
  ForEachStaffOfPart(context, kEditRow, GetPartIndex(h, kEditRow), [&] {
    const ScoreSystem* system = context.GetSystemBlock(kEditRow);
    const StaffBlock* staff = context.GetStaffBlock(kEditRow);
    // A selected system brings in its staves even when their own blocks carry no selection mark;
    // the visitor then treats the stems as selected without looking at their flags.
    const bool wholeSystem = system && (system->m_bFlags & kBlockSelected);
    if (wholeSystem || (staff && (staff->m_bFlags & kBlockSelected))) visit(wholeSystem);
  });
}

// Hands the staff that row 0 stands on to the MIDI module by its staff, system, page and part
// indices, so row 0 must still be on the edited staff when this is called.
void ConvertStaff(CScoreContext& context) {
  ScoreHeader* h = context.GetScore();
  ScoreMidi().UpdateMidiForStaff(h, kEditRow, GetStaffIndex(h, kEditRow), GetSystemIndex(h, kEditRow),
                                 GetPageIndex(h, kEditRow), GetPartIndex(h, kEditRow), 0);
}

// The beam or beam continuation right after the stem (before its notes); -1.
int GroupRecordOf(StaffBlock* block, int stem) {
  int found = -1;
  const SymbolRecord* s = RecordAt(block, stem);
  if (!s) return -1;
  WalkRecords(block, stem + s->m_nLength, [&](int at, SymbolRecord* r) {
    if (r->m_dwTag == kTagBeam || r->m_dwTag == kTagBeamCont) found = at;
    // The search goes on over tuplet records alone. A note, or another kind of record, ends it
    // with -1, so the beam of a later stem is not taken for this one's.
    return found < 0 && (r->m_dwTag == kTagTuplet || r->m_dwTag == kTagTupletCont);
  });
  return found;
}

int GroupIdOf(StaffBlock* block, int record) {
  const SymbolRecord* r = RecordAt(block, record);
  if (!r) return -1;
  // A beam and its continuations carry the same group id but at different offsets, so the tag
  // decides where to read it.
  return r->m_dwTag == kTagBeam ? RecU16(r, kGroupRecordIdOffset) : RecU16(r, kContinuationIdOffset);
}

// The beam counts of the stem on the sides the mask names.
uint8_t SidesFor(const SymbolRecord* stem, int mask) {
  // The mask chooses the halves of the byte and its own digits are not stored. A stem of value 6
  // has 2 beams: as an inner stem (0xFF) it gets 0x22, as the first (0x0F) 0x02, as the last
  // (0xF0) 0x20.
  const int n = GetBeamCount(stem);
  return uint8_t(((mask & 0xF0) ? n << 4 : 0) | ((mask & 0x0F) ? n : 0));
}

// Changes the stem record alone: it shows its own flags again and loses its beam sides and break.
// The group record behind it stays until the caller deletes it.
void Unbeam(SymbolRecord* stem) {
  SetRecU8(stem, kStemFlagsOffset, uint8_t((RecU8(stem, kStemFlagsOffset) & ~kStemBeamed) | kOwnFlags));
  SetRecU8(stem, kGroupSidesOffset, 0);
  SetRecU8(stem, kStemBreakOffset, 0);
}

// Dissolves every beam group of the staff that holds a selected stem (any stem with all).
void UnbeamSelectedGroups(CScoreContext& context, bool all) {
  ScoreHeader* h = context.GetScore();
  StaffBlock* block = RowStaffBlock(h, kEditRow);
  std::vector<int> ids;
  WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
    // Also a stem that lost its beamed mark but kept its group record (a group of one left by
    // an entry whose partner never came).
    if (r->m_dwTag == kTagStem && (all || IsSelected(r))) {
      const int group = GroupRecordOf(block, at);
      if (group >= 0) ids.push_back(GroupIdOf(block, group));
    }
    return true;
  });
  if (ids.empty()) return;
  // An id may be listed more than once when several stems of a group are selected; that does no
  // harm, as the list is just searched.
  auto listed = [&](int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  // From the end, so that the offsets before a removed record stay good.
  std::vector<std::pair<int, int>> doomed;  // stem, group record
  // The second walk looks for the listed ids on selected and unselected stems alike, so a group
  // goes as a whole. With one stem of a beamed four selected, the beam record and its three
  // continuations are all found.
  int stem = -1;
  WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
    if (r->m_dwTag == kTagStem) stem = at;
    if ((r->m_dwTag == kTagBeam || r->m_dwTag == kTagBeamCont) && listed(GroupIdOf(block, at))) doomed.emplace_back(stem, at);
    return true;
  });
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
    // Fetched again on each turn, because the deletion below edits the staff block. The stem is
    // changed before its group record goes; it lies in front of that record, so its offset is not
    // shifted.
    block = RowStaffBlock(h, kEditRow);
    if (SymbolRecord* s = RecordAt(block, it->first); s && s->m_dwTag == kTagStem) Unbeam(s);
    DeleteStemGroupRecord(h, kEditRow, block, it->first, it->second);
  }
}

// A run of stems to be beamed together, and how it was closed.
struct BeamRun {
  // Record offsets in staff order; they hold until something is inserted or removed in front of
  // them.
  std::vector<int> stems;
  bool closedAtSelectedBarline = false;
};

}  // namespace

// Values 5 to 10 carry 1 to 6 beams: 5 gives 1, 6 gives 2, 10 gives 6. Values outside that range
// give 0, which also ends a run in BeamSelectedStems.
int GetBeamCount(const SymbolRecord* stem) {
  const int value = RecU8(stem, kStemValueOffset);
  return value >= 5 && value <= 10 ? value - 4 : 0;
}

// Works on the staff of row 0 in three steps: the old groups that hold a selected stem are
// dissolved, one walk gathers the runs, and the group records are then written. The result is the
// number of runs closed, 0 when no stem is selected, and -1 without a staff block or when the walk
// meets no staff end. A lone stem counts as a run even when it gets no beam.
int BeamSelectedStems(CScoreContext& context, bool all) {
  ScoreHeader* h = context.GetScore();
  StaffBlock* block = RowStaffBlock(h, kEditRow);
  if (!block) return -1;
  bool anySelected = all;
  WalkRecords(block, 0, [&](int, SymbolRecord* r) {
    anySelected = anySelected || (r->m_dwTag == kTagStem && IsSelected(r));
    return !anySelected;
  });
  if (!anySelected) return 0;
  // Must come before the runs are gathered: deleting group records shifts the offsets of the stems
  // behind them.
  UnbeamSelectedGroups(context, all);
  block = RowStaffBlock(h, kEditRow);

  // The runs, in record order: index 0 normal notes, 1 grace notes.
  std::vector<BeamRun> runs;
  // Two runs can be open at once, since grace notes may stand between the notes of a normal group.
  BeamRun open[2];
  int groups = 0;
  bool started = false, sawEnd = false, barlinePassed = false;
  std::vector<int> afterBarline;  // stems that follow a selected barline
  auto close = [&](int g, bool atBarline) {
    // An empty run is dropped, so closing a run twice does nothing and the runs stored have at
    // least one stem.
    if (open[g].stems.empty()) return;
    open[g].closedAtSelectedBarline = atBarline;
    runs.push_back(open[g]);
    open[g] = BeamRun{};
    ++groups;
  };
  int kind = 0;
  WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
    const uint32_t tag = r->m_dwTag;
    if (tag == kTagStaffEnd) {
      sawEnd = true;
      close(0, false);
      close(1, false);
      return false;
    }
    // The last column record met tells which of the two runs the following stems belong to.
    if (tag == kTagChordColumn) kind = 0;
    if (tag == kTagGraceColumn) kind = 1;
    // A barline counts here once a stem has been taken. One that is not selected does not break a
    // run, so selected notes on both sides of it share a beam.
    if (tag == kTagBarline && started && (all || IsSelected(r))) {
      close(0, true);
      close(1, true);
      barlinePassed = true;
    }
    if (tag != kTagStem) return true;
    // Passed over without closing anything: the selected stems on both sides of an unselected or
    // noteless stem stay in one run.
    if (!(all || IsSelected(r)) || StemNoteCount(r) == 0) return true;
    started = true;
    // Just the first stem taken after a selected barline is noted; the flag is cleared right
    // after.
    if (barlinePassed) afterBarline.push_back(at);
    barlinePassed = false;
    // A normal stem ends a grace run, but a grace stem leaves the normal run open, so a normal
    // beam can reach over grace notes.
    if (kind == 0) close(1, false);
    // A stem without beams ends the run of its own kind and joins none.
    if (GetBeamCount(r) == 0) {
      close(kind, false);
      return true;
    }
    open[kind].stems.push_back(at);
    return true;
  });
  if (!sawEnd) return -1;

  // Written from the last stem of the staff back, so that the offsets still to be used stay
  // good while group records are inserted.
  for (int s : afterBarline)
    if (SymbolRecord* r = RecordAt(block, s)) SetRecU8(r, kStemBreakOffset, kBreakBefore);
  // stems[0] exists in each run, as close drops the empty ones.
  std::sort(runs.begin(), runs.end(), [](const BeamRun& a, const BeamRun& b) { return a.stems[0] > b.stems[0]; });
  for (const BeamRun& run : runs) {
    const int count = int(run.stems.size());
    block = RowStaffBlock(h, kEditRow);
    SymbolRecord* first = RecordAt(block, run.stems[0]);
    // The first stem decides for the group: up when its up flag is set, otherwise down. Stems that
    // differ are flipped below.
    const uint8_t direction = (RecU8(first, kStemFlagsOffset) & kStemUp) ? kStemUp : kStemDown;
    if (count == 1) {
      // A note alone is beamed only when its run ends at a selected barline: its beam waits
      // for the continuation on the other side.
      if (!run.closedAtSelectedBarline) continue;
      SetRecU8(first, kStemBreakOffset, kBreakAfter);
      SetRecU8(first, kStemFlagsOffset, uint8_t(RecU8(first, kStemFlagsOffset) & ~kOwnFlags));
      SetRecU8(first, kGroupSidesOffset, kFirstSides);
      InsertStemGroupRecord(h, kEditRow, block, run.stems[0], SK_BEAM, NextGroupId(h), 1, 0, kEighthBeamLevel);
      continue;
    }
    // Taken once for the run, so that its beam and continuations share the id that GroupIdOf later
    // compares.
    const uint16_t id = NextGroupId(h);
    // From the last stem to the first: a record inserted behind stem i moves what follows it and
    // leaves the earlier stems of the run in place.
    for (int i = count - 1; i >= 0; --i) {
      block = RowStaffBlock(h, kEditRow);
      const int at = run.stems[size_t(i)];
      SymbolRecord* s = RecordAt(block, at);
      // In a run of three, i = 2 gets the last-stem mask, i = 1 the inner one and i = 0 the
      // first-stem one.
      const int mask = i == 0 ? kFirstSides : i == count - 1 ? kLastSides : kInnerSides;
      if ((RecU8(s, kStemFlagsOffset) & kStemDirections) != direction) CStemCursor(&context, kEditRow, at).Flip(false);
      // Looked up again after Flip, which works through a cursor of its own, before more bytes are
      // written.
      s = RecordAt(RowStaffBlock(h, kEditRow), at);
      SetRecU8(s, kStemFlagsOffset, uint8_t(RecU8(s, kStemFlagsOffset) & ~kOwnFlags));
      SetRecU8(s, kGroupSidesOffset, SidesFor(s, mask));
      if (i == count - 1 && run.closedAtSelectedBarline) SetRecU8(s, kStemBreakOffset, kBreakAfter);
      // The first stem gets the beam record with the number of stems in the run. The others get
      // continuations with the same id and their index i, counted from 0 at the beam.
      if (i == 0)
        InsertStemGroupRecord(h, kEditRow, RowStaffBlock(h, kEditRow), at, SK_BEAM, id, count, 0,
                              std::max(0, RecU8(s, kStemValueOffset) - 3));
      else
        InsertStemGroupRecord(h, kEditRow, RowStaffBlock(h, kEditRow), at, SK_BEAM_CONT, id, count, i, 0);
    }
  }
  return groups;
}

int BeamNotes(CScoreContext& context) {
  ScoreHeader* h = context.GetScore();
  IScoreMidi& midi = ScoreMidi();
  int sum = 0, last = 0;
  ForEachSelectedStaff(context, [&](bool wholeSystem) {
    // MIDI sync is off while records are rewritten one by one, and its earlier state is put back
    // rather than simply switched on. The explicit conversions below then bring the staff's MIDI
    // data up to date.
    const bool sync = EnableMidiSync(StoreOf(h), false);
    int made = BeamSelectedStems(context, wholeSystem);
    EnableMidiSync(StoreOf(h), sync);
    if (made > 0) {
      // Converted once before the group numbering and the beamed stems are worked on, and once
      // more when the layout is done.
      ConvertStaff(context);
      if (midi.RenumberBeamGroups(h, kEditRow)) midi.RecomputeBeamedStems(h, kEditRow);
      CleanUpBeams(context, kEditRow);
      // Every chord of the staff: a band may select stems without their columns, and a new
      // group's layout reaches chords that were not selected.
      if (LayoutStaffChords(context, kEditRow, true, kChordModeAuto, 0) < 0) made = -1;
      ConvertStaff(context);
    }
    last = made;
    if (made > 0) sum += made;
  });
  return last < 0 ? -1 : sum;
}

// Turns a selected stem that carries two notes into two stems of one note. The chords of a staff
// are gathered first and edited afterwards, since an insertion during the walk would shift what it
// still has to read. The result is the number of chords split, or -1 when an insertion or a layout
// failed on some staff.
int SplitVoices(CScoreContext& context) {
  ScoreHeader* h = context.GetScore();
  int total = 0;
  bool failed = false;
  ForEachSelectedStaff(context, [&](bool wholeSystem) {
    StaffBlock* block = RowStaffBlock(h, kEditRow);
    std::vector<std::pair<int, int>> chords;  // column, stem
    int column = -1;
    WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
      if (IsColumnTag(r->m_dwTag)) column = at;
      if (r->m_dwTag == kTagStem && (wholeSystem || IsSelected(r)) && StemNoteCount(r) == 2) chords.emplace_back(column, at);
      return true;
    });
    // From the last, so that the offsets before each insertion stay good.
    for (auto it = chords.rbegin(); it != chords.rend(); ++it) {
      const auto [col, stem] = *it;
      block = RowStaffBlock(h, kEditRow);
      std::vector<int> notes, group;
      const SymbolRecord* s = RecordAt(block, stem);
      // Reads the records of this stem alone: the walk ends at the next stem, the next column or
      // the staff end.
      WalkRecords(block, stem + s->m_nLength, [&](int at, SymbolRecord* r) {
        if (r->m_dwTag == kTagNote) notes.push_back(at);
        if (r->m_dwTag == kTagBeam || r->m_dwTag == kTagBeamCont) group.push_back(at);
        return r->m_dwTag != kTagStem && !IsColumnTag(r->m_dwTag) && r->m_dwTag != kTagStaffEnd;
      });
      // The count in the stem's flags chose the chord; the notes really found must agree before
      // anything is changed.
      if (notes.size() != 2) continue;
      SetRecU8(RecordAt(block, notes[0]), kNoteSideOffset,
               uint8_t((RecU8(RecordAt(block, notes[0]), kNoteSideOffset) & ~kNoteSideBits) | kNoteLeftSide));
      SetRecU8(RecordAt(block, notes[1]), kNoteSideOffset,
               uint8_t((RecU8(RecordAt(block, notes[1]), kNoteSideOffset) & ~kNoteSideBits) | kNoteRightSide));
      // The old stem keeps the upper note and points up; the new one, in front of the lower
      // note, points down.
      uint8_t copy[kStemRecordBytes];
      SymbolRecord* old = RecordAt(block, stem);
      // The flags byte is rebuilt from its two lowest bits, a count of one note and a direction,
      // for the old stem here and for the new one below.
      const uint8_t low = RecU8(old, kStemFlagsOffset) & 0x03;
      SetRecU8(old, kStemFlagsOffset, uint8_t(low | kStemNoteCountUnit | kStemUp));
      SetRecU8(old, kStemVoiceOffset, uint8_t(RecU8(old, kStemVoiceOffset) & ~kVoiceSetByUser));
      // Copied to the stack after the flags and voice were edited and before the insertion, which
      // changes the staff block. The new stem so starts from the edited record, and the old
      // pointer is not used after the insertion.
      std::memcpy(copy, old, sizeof copy);
      uint8_t groupCopy[24] = {};
      int groupLength = 0;
      if (!group.empty()) {
        const SymbolRecord* g = RecordAt(block, group[0]);
        // Cut at the size of the buffer; the same shortened length is used for the record inserted
        // later.
        groupLength = std::min<int>(g->m_nLength, int(sizeof groupCopy));
        std::memcpy(groupCopy, g, size_t(groupLength));
      }
      // In front of the second note, so that the first note stays behind the old stem and the
      // second falls to the new one.
      CSymbolCursor at(&context, kEditRow, notes[1]);
      Rect r;
      old->m_rcBounds.ToRect(&r);
      const int made = at.InsertBefore(r, kTagStem, kStemRecordBytes, SK_STEM);
      if (made < 0) {
        failed = true;
        continue;
      }
      block = RowStaffBlock(h, kEditRow);
      SymbolRecord* fresh = RecordAt(block, made);
      std::memcpy(fresh, copy, sizeof copy);
      SetRecU8(fresh, kStemFlagsOffset, uint8_t(low | kStemNoteCountUnit | kStemDown));
      // The voice byte is emptied and then set through SetNoteVoice from the copy, whose user mark
      // was already cleared.
      SetRecU8(fresh, kStemVoiceOffset, 0);
      SetNoteVoice(block, fresh, RecU8(copy, kStemVoiceOffset));
      // The new stem gets a copy of the group record as well, right behind it and before its note,
      // where GroupRecordOf looks for one. The original lies in front of the insertion point, so
      // its offset still holds.
      if (groupLength > 0) {
        CSymbolCursor after(&context, kEditRow, made + kStemRecordBytes);
        const int g = after.InsertBefore(r, RecordAt(block, group[0])->m_dwTag, groupLength,
                                         KindOfTag(reinterpret_cast<SymbolRecord*>(groupCopy)->m_dwTag));
        if (g >= 0) std::memcpy(RecordAt(RowStaffBlock(h, kEditRow), g), groupCopy, size_t(groupLength));
      }
      block = RowStaffBlock(h, kEditRow);
      SymbolRecord* c = RecordAt(block, col);
      // The column record precedes the inserted records, so its offset is still good. Its count
      // must follow the new stem, as SwapStems and JoinColumns read it.
      SetRecU8(c, kColumnStemCountOffset, uint8_t(RecU8(c, kColumnStemCountOffset) + 1));
      // Marks the column for the layout below, which is asked for the whole staff just when the
      // whole system is selected.
      c->m_bFlags |= kRecordSelected;
      ++total;
    }
    if (chords.empty()) return;
    ConvertStaff(context);
    if (LayoutStaffChords(context, kEditRow, wholeSystem, kChordModeAuto, 0) < 0) failed = true;
  });
  return failed ? -1 : total;
}

// Exchanges the horizontal places of the two stems in the chords of the first unbroken run of
// selected columns on a staff. Only the bounds change; the records keep their order. The result is
// the number of chords changed.
int SwapStems(CScoreContext& context) {
  ScoreHeader* h = context.GetScore();
  int total = 0;
  ForEachSelectedStaff(context, [&](bool wholeSystem) {
    StaffBlock* block = RowStaffBlock(h, kEditRow);
    bool started = false, ended = false;
    int changed = 0;
    WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
      if (!IsColumnTag(r->m_dwTag)) return r->m_dwTag != kTagStaffEnd;
      const bool selected = wholeSystem || IsSelected(r);
      if (!started && !selected) return true;
      started = true;
      // The first unselected column after a selected one ends the walk, so a second group of
      // selected columns further on is left as it is.
      if (!selected) {
        ended = true;
        return false;
      }
      // The low four bits hold the number of stems. Grace columns and chords with one stem or more
      // than two are passed over without ending the run.
      if (r->m_dwTag != kTagChordColumn || (RecU8(r, kColumnStemCountOffset) & 0x0F) != 2) return true;
      CVrteCursor chord(&context, kEditRow, at);
      const int a = chord.StepStem(0), b = chord.NextStem();
      SymbolRecord* sa = RecordAt(block, a);
      SymbolRecord* sb = RecordAt(block, b);
      if (!sa || !sb) return true;
      SymbolRecord* left = sa->m_rcBounds.left <= sb->m_rcBounds.left ? sa : sb;
      SymbolRecord* right = left == sa ? sb : sa;
      // Copies, because moveTo changes the records while the old edges are still needed.
      const Rect16 l = left->m_rcBounds, rr = right->m_rcBounds;
      auto moveTo = [](SymbolRecord* s, int x) {
        const int width = s->m_rcBounds.right - s->m_rcBounds.left;
        s->m_rcBounds.left = int16_t(x);
        s->m_rcBounds.right = int16_t(x + width);
      };
      moveTo(right, l.left);
      const int top = rr.top + 4, bottom = rr.bottom - 4;
      // With the left stem at x 10 to 14, y 40 to 90 and the right one at x 16 to 20, y 70 to 120,
      // the inner range is 74 to 116 and holds 90: they overlap. The right stem moves to 10 to 14
      // and the left one beside it to 14 to 18. Without the overlap the left stem would take the
      // right one's old edge, 16.
      const bool overlap = (l.top > top && l.top < bottom) || (l.bottom > top && l.bottom < bottom);
      moveTo(left, overlap ? right->m_rcBounds.right : rr.left);
      ++changed;
      return true;
    });
    (void)ended;
    if (changed > 0) ConvertStaff(context);
    total += changed;
  });
  return total;
}

namespace {

// A chord column as Join Voices sees it.
struct JoinColumn {
  int offset = -1;
  uint32_t tag = 0;
  bool selected = false;
  Rect stems;         // the union of its selected stems
  Rect all;           // the union of all its stems
  int thinnest = 0;   // its narrowest stem's width
  // Tells a column with a selected stem from one whose column record alone is marked;
  // JoinSingleColumn goes by it.
  bool stemSelected = false;
};

Rect Union(const Rect& a, const Rect& b) {
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

// Lists the columns in staff order, so that neighbours in the list are neighbours on the staff.
// The offsets are good until the next edit.
std::vector<JoinColumn> CollectJoinColumns(CScoreContext& context, StaffBlock* block, bool wholeSystem) {
  std::vector<JoinColumn> out;
  WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
    if (IsColumnTag(r->m_dwTag)) {
      JoinColumn c;
      c.offset = at;
      c.tag = r->m_dwTag;
      c.selected = wholeSystem || IsSelected(r);
      CVrteCursor chord(&context, kEditRow, at);
      bool first = true, firstOfAll = true;
      for (int s = chord.StepStem(0); s >= 0; s = chord.NextStem()) {
        const SymbolRecord* stem = RecordAt(block, s);
        if (!stem) continue;
        const int width = stem->m_rcBounds.right - stem->m_rcBounds.left;
        // A width of 0 stands for not measured yet.
        c.thinnest = c.thinnest == 0 ? width : std::min(c.thinnest, width);
        Rect rr;
        stem->m_rcBounds.ToRect(&rr);
        c.all = firstOfAll ? rr : Union(c.all, rr);
        firstOfAll = false;
        if (!(wholeSystem || IsSelected(stem))) continue;
        c.stems = first ? rr : Union(c.stems, rr);
        first = false;
      }
      c.stemSelected = !first;
      // The mark on a column record is not enough: without a selected stem its rectangle in stems
      // would be empty and the distance test meaningless.
      if (first) c.selected = false;  // no selected stem
      out.push_back(c);
    }
    return r->m_dwTag != kTagStaffEnd;
  });
  return out;
}

bool ColumnsJoin(const JoinColumn& a, const JoinColumn& b, int distance) {
  if (distance <= 0) {
    // Without a given distance the reach is two and a quarter stem widths. For v = 8 it is 16 + 2
    // = 18: stems at 100 to 108 join a column starting at 120, since 120 < 126, but not one
    // starting at 126. For v below 4 the quarter comes to 0.
    const int v = std::min(a.thinnest, b.thinnest), reach = 2 * v + v / 4;
    return a.stems.left - reach < b.stems.right && b.stems.left < a.stems.right + reach;
  }
  // Measures from the right edge of a to the left edge of b, so a must be the left column.
  // Overlapping columns give a negative gap and join.
  return b.stems.left - a.stems.right <= distance;
}

}  // namespace

// Merges neighbouring selected columns on the selected staves. After a join the index stays where
// it is, so the merged column is tested against the next one and three close columns become one in
// two joins. The result counts joins, not columns.
int JoinColumns(CScoreContext& context, int distance) {
  ScoreHeader* h = context.GetScore();
  const bool align = RecU16(ScoreDocSettings(h), int(kVezScoreOptions)) & kScoreOptionAlignJoinedVoices;
  int total = 0;
  ForEachSelectedStaff(context, [&](bool wholeSystem) {
    int joins = 0;
    for (size_t i = 0;;) {
      StaffBlock* block = RowStaffBlock(h, kEditRow);
      // Gathered again on each turn, as a join moves and removes records and makes the old offsets
      // stale.
      const std::vector<JoinColumn> columns = CollectJoinColumns(context, block, wholeSystem);
      // Written as i + 1, which also holds for an empty list, where size() - 1 would wrap round.
      if (i + 1 >= columns.size()) break;
      const JoinColumn& a = columns[i];
      const JoinColumn& b = columns[i + 1];
      // The tags must match, so a chord column does not join a grace column.
      if (!a.selected || !b.selected || a.tag != b.tag || !ColumnsJoin(a, b, distance)) {
        ++i;
        continue;
      }
      // The records between the first chord and the second column go in front of the first.
      const SymbolRecord* first = RecordAt(block, a.offset);
      int between = a.offset + ColumnSpanLength(first, block->RecordArea() + block->m_nUsed), moved = 0;
      const int firstEnd = between;
      for (int at = firstEnd; at >= 0 && at < b.offset; at = NextRecordOffset(block, at)) ++moved;
      int column = a.offset, second = b.offset;
      if (moved > 0 && MoveRecordBytes(context, kEditRow, firstEnd, a.offset, moved)) {
        // With the first chord at 100 to 160 and the second column at 200, the 40 bytes between
        // them go to 100. The first chord then starts at 140 and ends at 200, right before the
        // second column.
        const int shift = b.offset - firstEnd;
        column += shift;
        second = b.offset;  // the second column stays where it was
      }
      block = RowStaffBlock(h, kEditRow);
      SymbolRecord* c = RecordAt(block, column);
      SymbolRecord* d = RecordAt(block, second);
      if (!c || !d || !IsColumnTag(c->m_dwTag) || !IsColumnTag(d->m_dwTag)) break;
      const int count = (RecU8(c, kColumnStemCountOffset) & 0x0F) + (RecU8(d, kColumnStemCountOffset) & 0x0F);
      // The high four bits of the byte are kept; the stem counts are added in the low four.
      SetRecU8(c, kColumnStemCountOffset, uint8_t((RecU8(c, kColumnStemCountOffset) & 0xF0) | (count & 0x0F)));
      Rect16& rc = c->m_rcBounds;
      const Rect16 rd = d->m_rcBounds;
      rc = Rect16(std::min(rc.left, rd.left), std::min(rc.top, rd.top), std::max(rc.right, rd.right),
                  std::max(rc.bottom, rd.bottom));
      // With the second column record gone, its stems follow those of the first chord directly and
      // belong to that column.
      CSymbolCursor gone(&context, kEditRow, second);
      if (!gone.RemoveRecord(kColumnRecordBytes)) break;
      ++joins;
      if (align) {
        // The layout comes first because SortColumnStems orders by the stems' bounds. Its result
        // serves as the column's offset from here on, and a negative one skips the sorting.
        const int laid = LayoutChord(context, column, kChordModeAuto, kEditRow, 0);
        if (laid >= 0) SortColumnStems(context, laid);
      }
    }
    if (joins > 0) ConvertStaff(context);
    total += joins;
  });
  return total;
}

// Widens the selection around the first column with a selected stem on a staff to the neighbours
// within reach, then leaves the merging to JoinColumns. The selection stays widened afterwards.
// Gives 0 when no neighbour is near enough.
int JoinSingleColumn(CScoreContext& context, int distance) {
  ScoreHeader* h = context.GetScore();
  bool chosen = false;
  ForEachSelectedStaff(context, [&](bool wholeSystem) {
    if (wholeSystem) return;  // a whole system is many columns
    StaffBlock* block = RowStaffBlock(h, kEditRow);
    const std::vector<JoinColumn> columns = CollectJoinColumns(context, block, false);
    const auto selected =
        std::find_if(columns.begin(), columns.end(), [](const JoinColumn& c) { return c.stemSelected; });
    if (selected == columns.end()) return;
    const size_t i = size_t(selected - columns.begin());
    bool joined = false;
    // For i = 0 the first index wraps round to a huge value, which the size test below turns away.
    for (const size_t j : {i - 1, i + 1}) {
      if (j >= columns.size() || columns[j].stemSelected || columns[j].tag != selected->tag) continue;
      JoinColumn other = columns[j];
      // The neighbour has no selected stem, so its stems rectangle is empty; the distance is
      // measured to the union of its stems instead.
      other.stems = other.all;
      if (!(j < i ? ColumnsJoin(other, *selected, distance) : ColumnsJoin(*selected, other, distance))) continue;
      // The neighbour is selected as a whole, so that it joins with the selected column.
      RecordAt(block, other.offset)->m_bFlags |= kRecordSelected;
      CVrteCursor(&context, kEditRow, other.offset).SelectStems();
      joined = true;
    }
    if (!joined) return;
    RecordAt(block, selected->offset)->m_bFlags |= kRecordSelected;
    CVrteCursor(&context, kEditRow, selected->offset).SelectStems();
    chosen = true;
  });
  return chosen ? JoinColumns(context, distance) : 0;
}

// Two or more selected columns join among themselves; a single one looks for unselected
// neighbours.
int AlignSelectedColumns(CScoreContext& context, int distance) {
  const int columns = CountSelectedColumns(context);
  if (columns >= 2) return JoinColumns(context, distance);
  return columns == 1 ? JoinSingleColumn(context, distance) : 0;
}

// Orders the stems of a column from top to bottom by rearranging their bytes in place. Gives -1,
// with nothing changed, when the offset is no column or the stems do not lie end to end, and 1
// otherwise, also when there is nothing to sort.
int SortColumnStems(CScoreContext& context, int column) {
  StaffBlock* block = RowStaffBlock(context.GetScore(), kEditRow);
  const SymbolRecord* c = RecordAt(block, column);
  if (!block || !c || !IsColumnTag(c->m_dwTag)) return -1;
  const uint8_t* end = block->RecordArea() + block->m_nUsed;
  struct StemGroup {
    int centre, at, length;
  };
  std::vector<StemGroup> groups;
  CVrteCursor chord(&context, kEditRow, column);
  for (int s = chord.StepStem(0); s >= 0; s = chord.NextStem()) {
    const SymbolRecord* stem = RecordAt(block, s);
    // The span takes in the records that belong to the stem, so its notes travel with it.
    const int length = stem ? StemSpanLength(stem, end) : 0;
    if (length <= 0) return -1;
    // A stem's records must follow the one before, or there is no run to put in order.
    if (!groups.empty() && groups.back().at + groups.back().length != s) return -1;
    // The vertical middle, rounded up for positive sums: 40 and 71 give 112 / 2 = 56.
    groups.push_back({(stem->m_rcBounds.top + stem->m_rcBounds.bottom + 1) / 2, s, length});
  }
  if (groups.size() < 2) return 1;
  std::vector<StemGroup> sorted = groups;
  // Stable, so that stems with equal middles keep their order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const StemGroup& a, const StemGroup& b) { return a.centre < b.centre; });
  uint8_t* area = block->RecordArea();
  const int first = groups.front().at, span = groups.back().at + groups.back().length - first;
  std::vector<uint8_t> ordered;
  ordered.reserve(size_t(span));
  // Put together in a buffer of its own, since the sources lie in the range being overwritten. The
  // total length is unchanged, so records behind the column stay where they are.
  for (const StemGroup& g : sorted) ordered.insert(ordered.end(), area + g.at, area + g.at + g.length);
  std::memcpy(area + first, ordered.data(), ordered.size());
  return 1;
}

namespace {

// Every slur of row 0's staff that spans a selected stem (any stem in a selected system) is
// shaped again over the chords it spans, bending to the side it bends now. The number of
// slurs shaped; -1 when one could not be.
int ReshapeSlursOverSelectedStems(CScoreContext& context, bool wholeSystem) {
  ScoreHeader* h = context.GetScore();
  StaffBlock* block = RowStaffBlock(h, kEditRow);
  struct Slur {
    int begin, end;
  };
  // The slurs are listed before the first one is shaped, so that shaping does not happen under a
  // running walk.
  std::vector<Slur> slurs;
  WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
    if (r->m_dwTag != kTagSlur) return r->m_dwTag != kTagStaffEnd;
    const uint16_t id = RecU16(r, kGroupRecordIdOffset);
    WalkRecords(block, at, [&](int end, SymbolRecord* e) {
      // The end is the first one behind the slur with the same id. A slur with no such end before
      // the staff end is left out.
      if (e->m_dwTag == kTagSlurEnd && RecU16(e, kGroupRecordIdOffset) == id) slurs.push_back({at, end});
      return !(e->m_dwTag == kTagSlurEnd && RecU16(e, kGroupRecordIdOffset) == id) && e->m_dwTag != kTagStaffEnd;
    });
    return true;
  });
  int shaped = 0;
  for (const Slur& slur : slurs) {
    Rect chords;
    bool spans = false, any = false;
    WalkRecords(block, slur.begin, [&](int at, SymbolRecord* r) {
      if (at >= slur.end) return false;
      if (IsColumnTag(r->m_dwTag)) {
        Rect c;
        r->m_rcBounds.ToRect(&c);
        chords = any ? Rect{std::min(chords.left, c.left), std::min(chords.top, c.top), std::max(chords.right, c.right),
                            std::max(chords.bottom, c.bottom)}
                     : c;
        any = true;
      }
      // The rectangle takes in the columns between the slur's two records, selected or not; a
      // selected stem with notes just decides whether the slur is shaped at all.
      if (r->m_dwTag == kTagStem && StemNoteCount(r) > 0 && (wholeSystem || IsSelected(r))) spans = true;
      return true;
    });
    if (!spans || !any) continue;
    if (ShapeSlur(context, kEditRow, slur.begin, slur.end, chords, 0, nullptr, nullptr) < 0) return -1;
    ++shaped;
  }
  return shaped;
}

}  // namespace

// Turns the selected stems in one walk, then lays out their columns, then shapes the slurs and
// converts the staff. The order matters: slurs are shaped over the column bounds that the layout
// leaves. The result is the number of stems turned, or -1 when a layout or a slur failed.
int FlipStems(CScoreContext& context) {
  ScoreHeader* h = context.GetScore();
  int total = 0;
  bool failed = false;
  ForEachSelectedStaff(context, [&](bool wholeSystem) {
    StaffBlock* block = RowStaffBlock(h, kEditRow);
    std::vector<int> turned;
    std::vector<int> columns;  // the columns to lay out again, with the mode
    std::vector<int> modes;
    int column = -1;
    WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
      if (IsColumnTag(r->m_dwTag)) column = at;
      if (r->m_dwTag != kTagStem || !(wholeSystem || IsSelected(r)) || StemNoteCount(r) == 0) return true;
      // A stem with neither direction flag has nothing to turn.
      if (!(RecU8(r, kStemFlagsOffset) & kStemDirections)) return true;
      CStemCursor(&context, kEditRow, at).Flip(false);
      // Read after the flip, so the direction used for the mode below is the new one.
      const uint8_t flags = RecU8(r, kStemFlagsOffset);
      if (!(flags & kStemBeamed)) SetRecU8(r, kStemFlipOffset, uint8_t(RecU8(r, kStemFlipOffset) & ~kStemFlipMark));
      turned.push_back(at);
      // A beamed stem takes its group along: the group is laid out preferring the new direction.
      const int mode = !(flags & kStemBeamed) ? kChordModeKeepDirections
                       : (flags & kStemUp)    ? kChordModePreferUp
                                              : kChordModePreferDown;
      // A column is listed once however many of its stems turn. If an unbeamed stem set the mode
      // to keep directions and a beamed one of the same column now points up, the mode becomes
      // prefer up; an unbeamed stem does not undo that.
      if (columns.empty() || columns.back() != column) {
        columns.push_back(column);
        modes.push_back(mode);
      } else if (mode != kChordModeKeepDirections) {
        modes.back() = mode;
      }
      return true;
    });
    if (turned.empty()) return;
    // A single unbeamed stem turned by the user keeps its direction through later layouts.
    if (turned.size() == 1) {
      SymbolRecord* s = RecordAt(block, turned[0]);
      // The walk has just cleared the mark of this unbeamed stem, so the exclusive or sets it.
      if (!(RecU8(s, kStemFlagsOffset) & kStemBeamed))
        SetRecU8(s, kStemFlipOffset, uint8_t(RecU8(s, kStemFlipOffset) ^ kStemFlipMark));
    }
    // From the last column back, so that a layout that changes the length of its chord leaves the
    // offsets still to come intact.
    for (size_t i = columns.size(); i-- > 0;)
      if (columns[i] >= 0 && LayoutChord(context, columns[i], modes[i], kEditRow, 0) < 0) failed = true;
    if (ReshapeSlursOverSelectedStems(context, wholeSystem) < 0) failed = true;
    ConvertStaff(context);
    total += int(turned.size());
  });
  return failed ? -1 : total;
}

// Points one stem up or down on the given row, then lays out its chord. The result is 1 in each
// case, also when the offset is no stem or nothing had to change.
int SetStemDirection(CScoreContext& context, int row, int stem, bool up) {
  ScoreHeader* h = context.GetScore();
  SymbolRecord* s = RecordAt(RowStaffBlock(h, row), stem);
  if (!s || s->m_dwTag != kTagStem) return 1;
  const uint8_t flags = RecU8(s, kStemFlagsOffset);
  const uint8_t wanted = up ? kStemUp : kStemDown;
  // Masking out the wanted flag leaves the opposite one. A stem with no direction flag therefore
  // stays as it is.
  if (!(flags & (kStemDirections & ~wanted))) return 1;  // it does not point the other way
  SetRecU8(s, kStemFlagsOffset, uint8_t((flags & ~kStemDirections) | wanted));
  // The stem's column: the last column record before it.
  int column = -1;
  WalkRecords(RowStaffBlock(h, row), 0, [&](int at, SymbolRecord* r) {
    if (IsColumnTag(r->m_dwTag)) column = at;
    return at < stem;
  });
  // LayoutNoteHeads gets no offsets, so the row has to stand on this chord before the call.
  SetChordPosition(h, row, column, stem, 0);
  LayoutNoteHeads(h, row);
  LayoutChord(context, column, kChordModeAuto, row, 0);
  return 1;
}

// Takes the user's mark off the voices of the selected stems and keeps the voice numbers in the
// byte. The result is the number of measures with such stems, or -1 when a staff's records do not
// run to a staff end.
int ResetDefaultVoices(CScoreContext& context) {
  ScoreHeader* h = context.GetScore();
  int measures = 0;
  bool broken = false;
  ForEachSelectedStaff(context, [&](bool wholeSystem) {
    StaffBlock* block = RowStaffBlock(h, kEditRow);
    if (broken) return;
    int firstOfMeasure = -1;
    // One offset for each touched measure, its first selected stem. The MIDI updates wait until
    // the walk is over.
    std::vector<int> converts;
    bool ended = false;
    WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag == kTagStem && (wholeSystem || IsSelected(r))) {
        SetRecU8(r, kStemVoiceOffset, uint8_t(RecU8(r, kStemVoiceOffset) & ~kVoiceSetByUser));
        if (firstOfMeasure < 0) firstOfMeasure = at;
      }
      // The staff end closes the last measure, which may have no barline.
      if (r->m_dwTag == kTagBarline || r->m_dwTag == kTagStaffEnd) {
        if (firstOfMeasure >= 0) converts.push_back(firstOfMeasure);
        firstOfMeasure = -1;
      }
      ended = r->m_dwTag == kTagStaffEnd;
      return !ended && GetKindOfTag(r) >= 0;
    });
    // The walk stopped before a staff end, for instance at a record of no known kind. The measures
    // already closed are still updated, but the staves that follow are skipped.
    if (!ended) broken = true;
    for (int at : converts) ScoreMidi().UpdateMidiAtCursor(h, kEditRow, at);
    measures += int(converts.size());
  });
  return broken ? -1 : measures;
}

int SetVoiceOfSelection(CScoreContext& context, int voice) {
  ScoreHeader* h = context.GetScore();
  int changed = 0;
  bool broken = false;
  ForEachSelectedStaff(context, [&](bool wholeSystem) {
    if (broken) return;
    StaffBlock* block = RowStaffBlock(h, kEditRow);
    bool ended = false;
    WalkRecords(block, 0, [&](int, SymbolRecord* r) {
      if (r->m_dwTag == kTagStem && (wholeSystem || IsSelected(r))) {
        // The number is cut to six bits and marked as the user's: voice 2 becomes 0x42.
        ChangeNoteVoice(block, r, (voice & kVoiceNumberBits) | kVoiceSetByUser);
        ++changed;
      }
      ended = r->m_dwTag == kTagStaffEnd;
      return !ended && GetKindOfTag(r) >= 0;
    });
    if (!ended) broken = true;
    if (changed > 0) ConvertStaff(context);
  });
  return broken ? -1 : changed;
}

namespace {

constexpr int kMarkingIdOffset = 16;

// The column that holds the stem at `stem`: the last column record before it; -1.
int ColumnOfStem(StaffBlock* block, int stem) {
  int column = -1;
  WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
    if (IsColumnTag(r->m_dwTag)) column = at;
    // Goes on up to the stem and stops there, so a later column cannot replace the one found.
    return at < stem;
  });
  return column;
}

// The stem that a record inside a chord (a note's tie, say) belongs to: the last stem before
// it; -1.
int StemBefore(StaffBlock* block, int offset) {
  int stem = -1;
  WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
    // A stem at the offset itself does not count, just one in front of it.
    if (at >= offset) return false;
    if (r->m_dwTag == kTagStem) stem = at;
    return true;
  });
  return stem;
}

// The stem at `stem` takes voice | 0x40; another stem of its column that had that voice takes
// the stem's old voice. The column's sequence is converted again.
void GiveStemVoice(CScoreContext& context, int stem, int voice) {
  ScoreHeader* h = context.GetScore();
  StaffBlock* block = RowStaffBlock(h, kEditRow);
  SymbolRecord* s = RecordAt(block, stem);
  if (!s || s->m_dwTag != kTagStem) return;
  // Without the user's mark, so that the stem that takes this number in exchange is not marked as
  // set by the user.
  const int old = RecU8(s, kStemVoiceOffset) & kVoiceNumberBits;
  const int column = ColumnOfStem(block, stem);
  if (column >= 0) {
    CVrteCursor chord(&context, kEditRow, column);
    for (int other = chord.StepStem(0); other >= 0; other = chord.NextStem()) {
      SymbolRecord* o = RecordAt(block, other);
      // Keeps two stems of a chord from ending up in one voice. In a chord with voices 0 and 1,
      // giving the first stem voice 1 passes 0 to the second, and the first then gets 0x41.
      if (other != stem && o && (RecU8(o, kStemVoiceOffset) & kVoiceNumberBits) == voice) ChangeNoteVoice(block, o, old);
    }
  }
  ChangeNoteVoice(block, s, voice | kVoiceSetByUser);
  ScoreMidi().UpdateMidiAtCursor(h, kEditRow, column >= 0 ? column : stem);
}

}  // namespace

int SetVoiceAtPoint(CScoreContext& context, Point page, int voice) {
  // 4 becomes -1. A stem hit with it is left unchanged though the result is 1, while the paired
  // markings store it as 0xFFFF.
  if (voice == 4) voice = -1;
  ScoreHeader* h = context.GetScore();
  int found;
  {
    // The inner block ends before the staff block is read, so row 0 is back in its place by then.
    // The search gets a copy of the point.
    CRowPosition keep(&context, kEditRow, true);
    Point p = page;
    found = FindRecordAtPoint(context, kEditRow, &p);
  }
  StaffBlock* block = RowStaffBlock(h, kEditRow);
  SymbolRecord* r = RecordAt(block, found);
  if (!r) return 0;
  const uint32_t tag = r->m_dwTag;
  if (tag == kTagStem) {
    if (voice >= 0) GiveStemVoice(context, found, voice);
    return 1;
  }
  struct Pair {
    uint32_t begin, end;
  };
  // Markings made of two records, a beginning and an end that share an id; both have to carry the
  // same voice.
  const Pair pairs[] = {
      {kTagTie, kTagTieEnd}, {kTagTrill, kTagTrillEnd}, {kTagSlur, kTagSlurEnd}, {kTagDynamicLine, kTagDynamicLineEnd}};
  for (const Pair& pair : pairs) {
    if (tag != pair.begin) continue;
    const uint16_t id = RecU16(r, kMarkingIdOffset);
    int end = -1;
    // Stops at the first end record with the same id; without one, end stays -1 and just the
    // beginning is changed.
    WalkRecords(block, found, [&](int at, SymbolRecord* e) {
      if (e->m_dwTag == pair.end && RecU16(e, kMarkingIdOffset) == id) end = at;
      return end < 0;
    });
    SetRecU16(r, kMarkingVoiceOffset, uint16_t(int16_t(voice)));
    if (SymbolRecord* e = RecordAt(block, end)) SetRecU16(e, kMarkingVoiceOffset, uint16_t(int16_t(voice)));
    // The notes a tie joins take its voice too.
    if (tag == kTagTie && voice >= 0) {
      // The two chords a tie joins: the stem before its beginning and the stem before its end.
      // Without an end record the second is -1 and finds no stem.
      for (int at : {StemBefore(block, found), end >= 0 ? StemBefore(block, end) : -1}) {
        const SymbolRecord* s = RecordAt(RowStaffBlock(h, kEditRow), at);
        // Stems that already have the voice are passed over, so no exchange is made in their
        // chord.
        if (s && (RecU8(s, kStemVoiceOffset) & kVoiceNumberBits) != voice) GiveStemVoice(context, at, voice);
      }
    }
    ScoreMidi().UpdateMidiAtCursor(h, kEditRow, found);
    return 1;
  }
  // A crescendo line or an ottava line keeps its voice in its line group.
  if (tag == kTagCrescendo || tag == kTagOttava) {
    CLineGroup group(tag, &context, kEditRow, found);
    // A line whose group has no members changes nothing and gives 0.
    const int done = group.GetCount() > 0 ? group.SetVoice(voice) : 0;
    if (done) ScoreMidi().UpdateMidiAtCursor(h, kEditRow, found);
    return done;
  }
  return 0;
}

}  // namespace vuvoze
