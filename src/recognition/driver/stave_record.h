#pragma once
// The stems of one staff while a page is recognised: each stem (or stemless head group) with
// what the stem stages learn about it (its beam lines at both ends, its note heads, their
// accidentals and dots, its marks and flags), in a table of fixed capacity, followed by the
// staff's stave parameters.
//
// Index
//   Rect arithmetic                    recog_rect.h
//   CNoteRecord, NoteTry               one note head, one head search box
//   StemBeamEnd                        the beam lines at one end of a stem (its segment:
//                                      beam_segment.h)
//   CStemRecord                        one stem and its head table (16 heads)
//   CStaveRecord                       one staff's stem table (256 stems) and parameters
//
// Coordinates are page pixels, x to the right and y downwards; divisions truncate toward zero.
// Capacities: 256 stems a staff, of which adding and sorted insertion fill 255 (an insertion at
// a given place may take the 256th); 16 heads a stem; 56 head tries; 12 mark boxes. Every table
// refuses what does not fit (an exception of loc_exc.h) instead of writing past its end.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/geometry.h"
#include "recognition/driver/beam_segment.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze {

class CStemFinder;
class INoteStages;

constexpr int kMaxStems = 256;
constexpr int kMaxFilledStems = 255;  // adding and sorted insertion stop here
constexpr int kMaxHeads = 16;
constexpr int kMaxNoteTries = 56;
constexpr int kMarkBoxes = 12;

// Head positions: half line spacings upwards, 128 on the bottom line, 136 on the top one.
constexpr int kBottomLinePosition = 128;
constexpr int kTopLinePosition = 136;
// The nearest positions that stand on a ledger line: a head there or further out has at least
// one ledger line between it and the staff.
constexpr int kFirstLedgerAbovePosition = kTopLinePosition + 2;
constexpr int kFirstLedgerBelowPosition = kBottomLinePosition - 2;
// The position of a ledger line not found (or not looked for).
constexpr int kNoLedgerPosition = -1;

// Bits of CStemRecord::marks; where a row has two, the first is the mark above the chord.
constexpr int32_t kMarkUpBow = 0x001;
constexpr int32_t kMarkDownBow = 0x002;
constexpr int32_t kMarkFermataAbove = 0x004, kMarkFermataBelow = 0x008;
constexpr int32_t kMarkAccentAbove = 0x010, kMarkAccentBelow = 0x020;
constexpr int32_t kMarkSoftAccentAbove = 0x040, kMarkSoftAccentBelow = 0x080;
constexpr int32_t kMarkTenutoAbove = 0x100, kMarkTenutoBelow = 0x200;
constexpr int32_t kMarkStaccatoAbove = 0x400, kMarkStaccatoBelow = 0x800;

struct CNoteRecord {
  int32_t kept = 0;  // 1 while the head counts as found
  Rect box{};
  int32_t left = 0;    // 1 left of the stem
  int32_t filled = 0;  // 1 filled (black), 0 open
  double score = 0.0;  // of the shape test that accepted the head
  int32_t position = 0;
  Rect accidentalBox{};
  int32_t accidental = -1;  // classifier code, -1 none
  int32_t accidentalPass = 0;
  int32_t dots = 0;  // 0 .. 3
  Rect dotsBox{};
  int32_t shift = 0;  // +1 / -1: the head belongs to the staff below / above

  void Reset() { *this = CNoteRecord{}; }
};

struct NoteTry {
  Rect box{};
  int32_t side = 0;  // 0 the window left of the stem, 1 right of it
  int32_t position = 0;
};

struct StemBeamEnd {
  int32_t leftLines = 0;
  int32_t rightLines = 0;
  int32_t y = 0;
  int32_t yLeft = 0;
  int32_t yRight = 0;
  int32_t thickness = 0;  // positive at the upper end, negative at the lower end
  double slope = 0.0;
};

class CStemRecord {
 public:
  CStemRecord() { Init(); }

  // Every field 0 (rectangles empty, no head order) but hasFilledHeads and flagStyle 1, every
  // head reset, every try and both segments cleared.
  void Init();

  // Head k (0 .. 15, whether in use or not); CLocExc_BadNumNote(k) outside.
  CNoteRecord& GetNote(int k);
  // Removes head k (0 .. headCount - 1, else CLocExc_BadNumNote(k)); the later heads move
  // down, the freed last slot is reset. `order` is stale afterwards.
  void RemoveNote(int k);
  // Removes every filled head (open = 0) or every open head (open = 1); bounds again when any
  // went.
  void RemoveHeadsOfKind(int open);
  // Removes the heads of one side (0 left, 1 right); `order` lists the rest in table order.
  void DropSideHeads(int side);
  // A head without a stem at the next slot: kept, right of the stem, open, no accidental or
  // dots. CLocExc_NoEmptyNote (nothing changed) when the 16 slots are in use.
  void AddStemlessHead(int position, const Rect& box);
  // `order`: the heads from the highest position down, the right head first on a tie.
  void BuildHeadOrder();
  // The k-th head of `order`; null where the order holds none.
  CNoteRecord* OrderedHead(int k);
  // headBox and headExtrasBox from the heads, and bounds widened to them.
  void UpdateHeadBoxes();
  // bounds from the stem, the heads (their boxes again when withHeads), dots, up-bow and flags.
  void UpdateBounds(int withHeads);
  // direction from the beam lines, else from the sides and places of the heads.
  void DecideDirection();

  int32_t accepted;
  int32_t moved;
  Rect stemRect;
  Rect bounds;
  int32_t direction;  // 0 heads at the lower end (stem up), 1 heads at the upper end
  StemBeamEnd ends[2];
  BeamSegment segments[2];
  NoteTry tries[kMaxNoteTries];
  int32_t tryCount;
  CNoteRecord heads[kMaxHeads];
  // The heads from the highest down, as head indices (copies of a stem stay whole); -1 past
  // headCount.
  int32_t order[kMaxHeads];
  int32_t headCount;
  Rect headBox;
  Rect headExtrasBox;
  int32_t hasFilledHeads;
  int32_t stemless;
  int32_t leftHeads;
  int32_t rightHeads;
  int32_t ledgerLines;
  Rect ledgerBox;
  // Positions of the ledger lines found farthest above and below the staff by the search
  // for the heads' rows; kNoLedgerPosition where none was found or the lines were counted
  // otherwise.
  int32_t outermostLedgerAbove;
  int32_t outermostLedgerBelow;
  int32_t dots;
  int32_t dotsRight;
  Rect markBoxes[kMarkBoxes];
  int32_t marks;
  int32_t flagStyle;
  int32_t flagCount;
  Rect flagBox;
  int32_t emitted;

 private:
  void RemoveAt(int k);
};

// Told of every change to a staff's stem table, so that what names stems by index (the
// page's beams) follows them.
class IStemTableWatcher {
 public:
  virtual void OnStemRemoved(int stave, int stem) = 0;
  // split 0: a stem was inserted at `stem`; else stem `stem` was split and its lower part
  // inserted after it.
  virtual void OnStemInserted(int stave, int stem, int split) = 0;

 protected:
  ~IStemTableWatcher() = default;
};

// A staff's stem table: kMaxStems entries, each initialised when first reached. A staff uses a
// few dozen; initialising all 256 (3.4 KB each) for every staff took a tenth of a page's
// recognition. The storage is reserved whole at once, so a reference to an entry stays valid
// while later entries are reached.
class CStemTable {
 public:
  CStemTable() { m_items.reserve(kMaxStems); }
  // Entry i (0 .. kMaxStems - 1; the caller checks the range), initialised on its first use.
  CStemRecord& operator[](size_t i) {
    Reach(i);
    return m_items[i];
  }
  const CStemRecord& operator[](size_t i) const {
    Reach(i);
    return m_items[i];
  }
  // Every entry back to its initial state.
  void Clear() { m_items.clear(); }

 private:
  void Reach(size_t i) const {
    while (m_items.size() <= i) m_items.emplace_back();
  }
  mutable std::vector<CStemRecord> m_items;
};

class CStaveRecord {
 public:
  CStaveRecord() { Clear(); }
  CStaveRecord(const CStaveRecord&) = delete;
  CStaveRecord& operator=(const CStaveRecord&) = delete;

  // No stem in use, every stem initialised, the parameters cleared.
  void Clear();
  // Stem i (0 .. 255, whether in use or not); CLocExc_BadNumStem(i) outside.
  CStemRecord& GetStem(int i);
  // The free entry at stemCount (not reset), now in use; CLocExc_NoEmptyStem when 255 are in use.
  CStemRecord& AddStem();
  // Removes stem i (0 .. stemCount - 1, else CLocExc_BadNumStem(i)); the freed last entry is
  // initialised.
  void RemoveStem(int i);
  // A copy of stem at place i (0 .. stemCount); CLocExc_BadNumStem(i) outside, and
  // CLocExc_NoEmptyStem when all 256 entries are in use (the table holds no 257th).
  void InsertStem(int i, const CStemRecord& stem);
  // The lower part of stem i, split off it, inserted right after it.
  void InsertStemAfter(int i, const CStemRecord& lower);
  // The watcher told of this table's changes, as staff `index` of the page (null: none).
  void Watch(IStemTableWatcher* watcher, int index) {
    m_pWatcher = watcher;
    m_nIndex = index;
  }
  // A copy ordered by decreasing stemRect.left, after the stems with an equal or larger left
  // edge; marks the copy and the given stem moved. CLocExc_NoEmptyStem when 255 are in use.
  void InsertStemSorted(CStemRecord& stem);
  // The stem finder's candidates as stems, each with its ends analysed. CLocExc_BadStaveParams
  // before the parameters are set up; a full table or a failed analysis ends the loading with
  // the stems added so far.
  void LoadStemCandidates(WorkBufferTable* buffers, const CStemFinder& finder, INoteStages& notes);
  // The stem stages over every stem in table order; a CLocExc abandons that stem only.
  void AnalyseAllEnds(INoteStages& notes);
  void LocalizeAllNotes(INoteStages& notes);

  CStemTable stems;
  int32_t stemCount = 0;
  CStaveParams params;

 private:
  void Insert(int i, const CStemRecord& stem);

  IStemTableWatcher* m_pWatcher = nullptr;
  int m_nIndex = 0;
};

}  // namespace vuvoze
