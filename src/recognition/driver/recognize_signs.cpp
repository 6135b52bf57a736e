/*
 * Finds the printed symbols of a page (clefs, keys, time signatures, chord diagrams, stems) in a
 * series of page steps that share one CSignsWork, kept by the page. StepSignsMemory has to come
 * first: it needs the staves and barline tables and installs the work object only when all its
 * memory was allocated. The start symbols fill slot 0, the walk over the measures carries them
 * from slot to slot, and time signatures found after bars widen the barline records. Results go to
 * the recognizer's candidate lists and stave records, while the slots, segment lists and barline
 * records pass positions from one step to the next. The classifiers do the actual searching; the
 * code here decides where they look and what they start from.
 */
#include "recognition/driver/recognize_signs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/memory.h"
#include "platform/core/progress.h"
#include "platform/core/ui.h"
#include "recognition/classifiers/column_candidates.h"
#include "recognition/classifiers/search_regions.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/recog_messages.h"
#include "recognition/geometry/run_store.h"

namespace vuvoze {

namespace {

constexpr uint32_t kStrChordsNoMemory = 24656;  // "RecognizeChords: Not enough memory."
constexpr uint32_t kStrSignsNoMemory = 24657;   // "RecognizeSigns: Not enough memory."

// Slots beyond the largest bar count of a system's first staff.
constexpr int kExtraSlots = 3;
// Buffers 8 and 9: a block of this many bytes per staff (buffer 9 one more), each starting
// with the value kBlockStartValue.
constexpr int kStaffBlockBytes = 2048;
constexpr int kBlockStartValue = 4;
// The buffers sized in AllocateBuffers; the clef change rectangles are allocated separately, under
// a handle of their own.
constexpr int kAllocatedBuffers = 10;
// Progress of the page's range of 1000 before the segmentation, which honours a cancel.
constexpr int kProgressBeforeSegmentation = 10;

// The working memory of one page, released however the page ends.
class SignsMemory {
 public:
  // Entries start null so that one whose allocation was never reached reads as absent instead of
  // holding an indeterminate pointer.
  SignsMemory() { std::fill(std::begin(m_table), std::end(m_table), nullptr); }
  SignsMemory(const SignsMemory&) = delete;
  SignsMemory& operator=(const SignsMemory&) = delete;
  // Also runs after a partial allocation: Release skips handles that are still 0.
  ~SignsMemory() {
    for (MemHandle& h : m_buffers) Release(h);
    Release(m_clefRectsHandle);
    Release(m_slotsHandle);
  }

  // Slots are raw zeroed memory and no constructor runs, so MeasureSlot must be valid with all its
  // bytes zero.
  bool AllocateSlots(int count) {
    m_slotCount = count;
    m_slotsHandle = MemAlloc(kMemMovableZero, sizeof(MeasureSlot) * size_t(count));
    m_slots = m_slotsHandle ? static_cast<MeasureSlot*>(MemLock(m_slotsHandle)) : nullptr;
    return m_slots != nullptr;
  }
  // Stops at the first buffer that cannot be had and leaves the earlier ones to the destructor. A
  // profile gets 8 bytes, four 16-bit words, per pixel of the longer side: 26400 bytes for a page
  // of 2550 by 3300.
  bool AllocateBuffers(int pageWidth, int pageHeight) {
    const size_t profile = size_t(8) * size_t(std::max(pageWidth, pageHeight));
    // The position in this list is the buffer's index in the table, so the order must follow the
    // buffer numbering.
    const size_t sizes[kAllocatedBuffers] = {kSegmentListBytes,
                                             kSegmentListBytes,
                                             kSegmentListBytes,
                                             kSegmentListBytes,
                                             profile,
                                             profile,
                                             kSegmentListBytes,
                                             kSegmentListBytes,
                                             size_t(kStaffBlockBytes) * kMaxPageStaves,
                                             size_t(kStaffBlockBytes) * (kMaxPageStaves + 1)};
    for (int i = 0; i < kAllocatedBuffers; ++i) {
      m_buffers[i] = MemAlloc(kMemMovableZero, sizes[i]);
      m_table[i] = m_buffers[i] ? static_cast<int16_t*>(MemLock(m_buffers[i])) : nullptr;
      if (!m_table[i]) return false;
    }
    m_clefRectsHandle = MemAlloc(kMemMovableZero, sizeof(int16_t) * kRectTableWords);
    m_table[kClefChangeRects] = m_clefRectsHandle ? static_cast<int16_t*>(MemLock(m_clefRectsHandle)) : nullptr;
    return m_table[kClefChangeRects] != nullptr;
  }

  // An index out of range yields the nearest slot, so a write past the end would land in the last
  // one; loops that fill slots therefore bound themselves by SlotCount().
  MeasureSlot& Slot(int i) { return m_slots[std::clamp(i, 0, m_slotCount - 1)]; }
  int SlotCount() const { return m_slotCount; }
  void ClearSlots() { std::memset(static_cast<void*>(m_slots), 0, sizeof(MeasureSlot) * size_t(m_slotCount)); }
  WorkBufferTable& Buffers() { return m_table; }
  // The block size is in bytes and the pointer steps in 16-bit words, hence the halving: staff 2
  // begins 2048 words, or 4096 bytes, into the buffer.
  int16_t* StaffBlock(int buffer, int s) { return m_table[buffer] + size_t(s) * kStaffBlockBytes / 2; }

 private:
  // Gives back every lock before freeing, and zeroes the handle so that a second call does
  // nothing.
  static void Release(MemHandle& h) {
    if (!h) return;
    while (MemLockCount(h) > 0) MemUnlock(h);
    MemFree(h);
    h = 0;
  }

  MemHandle m_slotsHandle = 0;
  MeasureSlot* m_slots = nullptr;
  int m_slotCount = 0;
  MemHandle m_buffers[kAllocatedBuffers] = {};
  MemHandle m_clefRectsHandle = 0;
  // Pointers into the locked blocks, owning nothing. The kCurrentStaffBlock entry points inside
  // the staff blocks buffer and must not be freed.
  WorkBufferTable m_table;
};

// Rectangles that do not meet give an inverted result, which IsEmpty recognises.
Rect16 Intersection(const Rect16& a, const Rect16& b) {
  return Rect16(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom));
}

bool IsEmpty(const Rect16& r) { return r.right <= r.left || r.bottom <= r.top; }

// Top line to bottom line at the staff's first sample; the pixel thresholds below are fractions of
// this height.
int StaffHeight(const StaveEntry& e) { return e.sample[0].y[4] - e.sample[0].y[0]; }

}  // namespace

// The state the symbol steps share for one page. It keeps references to the recognizer and its
// tables, so it must not outlive them or be used after they are rebuilt.
class CSignsWork {
 public:
  // Dereferences both table pointers; StepSignsMemory checks them before constructing.
  explicit CSignsWork(CPageRecognizer& recognizer)
      : m_rec(recognizer),
        m_page(recognizer.m_Page),
        m_table(*recognizer.m_Page.m_pStavesTable),
        m_bars(*recognizer.m_Page.m_pBarlineTable),
        m_classify(recognizer.Classifiers()) {}

  // The systems as the score is to hold them; the slots and buffers. False after the message
  // of the allocation that failed.
  bool SetUp() {
    // Only the staff counts are kept; a system's first staff is the sum of the counts before it.
    for (const auto& [first, count] : m_rec.Systems()) m_systems.push_back(count);
    m_largest = 0;
    // The first staff of each system speaks for the whole system. With bar counts of 4, 6 and 5
    // the largest is 6, and 9 slots are allocated.
    for (int first = 0, k = 0; k < int(m_systems.size()); first += m_systems[size_t(k++)])
      if (m_systems[size_t(k)] > 0) m_largest = std::max(m_largest, Bars(first).count());
    if (!m_mem.AllocateSlots(m_largest + kExtraSlots)) {
      m_page.m_Messages.Add(kStrSignsNoMemory, kStrErrorCaption, kMbOk | kMbIconStop);
      return false;
    }
    if (!m_mem.AllocateBuffers(m_page.Width(), m_page.Height())) {
      m_page.m_Messages.Add(kStrChordsNoMemory, kStrErrorCaption, kMbOk | kMbIconStop);
      return false;
    }
    // With 0 in word 0, the end of the list, readers of these areas find no rectangle.
    std::memset(m_mem.Buffers()[kChordAreas], 0, kSegmentListBytes);
    std::memset(m_mem.Buffers()[kLowerBandAreas], 0, kSegmentListBytes);
    m_mem.ClearSlots();
    for (int s = 0; s < StaffCount(); ++s) *m_mem.StaffBlock(kStaffBlocks, s) = kBlockStartValue;
    // One block more than there are staves, which is why this buffer has room for kMaxPageStaves +
    // 1.
    for (int s = 0; s <= StaffCount(); ++s) *m_mem.StaffBlock(kPageBlocks, s) = kBlockStartValue;
    return true;
  }

  WorkBufferTable& Buffers() { return m_mem.Buffers(); }

  // Fills slot 0 in passes over the page: clefs, then keys, then time signatures. The order
  // matters because the key search is given the clef's code and box, and the last pass needs the
  // ends of all three.
  void StartSymbols() {
    MeasureSlot& start = m_mem.Slot(0);
    WorkBufferTable& buffers = m_mem.Buffers();
    // A code of 0 means that no clef was found; the staff then adds no candidate.
    ForEachStaff([&](int s) {
      const int code = m_classify.FindStaffStartClef(m_rec, start.rects[s], buffers, Entry(s), s);
      start.clef[s] = int16_t(code);
      if (code) m_rec.AddClefCandidate(s, start.rects[s].rect[kClefRect], code);
    });
    ForEachStaff([&](int s) {
      StaffSymbolRects& r = start.rects[s];
      // Without a clef, a box of no width at the staff's left end stands in, so the key search
      // still has a place to start from.
      if (start.clef[s] == 0) {
        const StaveSample& f = Entry(s).sample[0];
        r.rect[kClefRect] = Rect16(f.x, f.y[0], f.x, f.y[4]);
      }
      r.rect[kFirstKeyRect] = r.rect[kClefRect];
      const int code = m_classify.FindKeySignature(m_rec, 1, start.clef[s], r, m_context, buffers);
      start.key[s] = int16_t(code);
      // The low byte of the code counts the accidentals and kKeyFlats marks flats. The count is
      // capped so that the rectangles from kFirstKeyRect on run no further than kTimeRect.
      if (code)
        m_rec.AddKeySignatureCandidate(s, (code & kKeyFlats) != 0, std::min(code & 0xFF, kTimeRect - kFirstKeyRect + 1),
                                       &r.rect[kFirstKeyRect]);
    });
    // The loop above left the last staff current, while the time signature search covers the page
    // without being given a staff.
    Enter(0);
    m_classify.FindTimeSignatures(m_rec, m_context, buffers, start);
    // A start without a key shows that it prints none by its time signature, standing right
    // after the clef.
    m_noKeyAtStart.assign(size_t(StaffCount()), false);
    ForEachStaff([&](int s) {
      if (start.clef[s] != 0 && (start.key[s] & 0xFF) == 0 && start.time[s] != 0)
        m_noKeyAtStart[size_t(s)] = m_classify.StaffStartShowsNoKey(m_rec, start.rects[s], s);
    });
    // Every staff of a system has its first measure start after the widest start symbols.
    ForEachSystem([&](int first, int count) {
      int end = 0;
      for (int s = first; s < first + count; ++s) {
        // The end of a staff's start is its time signature, else its last accidental, else its
        // clef: with three sharps and no time signature it is rect[3].right.
        const StaffSymbolRects& r = start.rects[s];
        const int keys = std::min(start.key[s] & 0xFF, kTimeRect);
        end = std::max<int>(end, r.rect[kTimeRect].right > 0 ? r.rect[kTimeRect].right
                                 : keys != 0                 ? r.rect[keys].right
                                                             : r.rect[kClefRect].right);
      }
      // The widest end goes to all staves of the system: ends of 118 and 140 both become 140.
      for (int s = first; s < first + count; ++s) Bar(s, 1).right = int16_t(end);
    });
    // Record 0 is a header, not a barline. Its bottom tells MeasureStarts which record to begin
    // at.
    for (int s = 0; s < StaffCount(); ++s) Bars(s).rec[0].bottom = int16_t(SlotBase(s) + 1);
  }

  // The cancelling keys come after the walk over all staves, because they depend on the last key
  // each staff has by then.
  void MeasureStarts() {
    ForEachStaff([&](int s) { MeasureStarts(s); });
    CancelKeysBeforeStartsWithoutKey();
  }

  // Works on slots that MeasureStarts has filled; slot 0 belongs to StartSymbols. A bar's right
  // edge only ever moves right here: a bar ending at 412 with a time signature ending at 431
  // becomes 431, so that the measure begins after the signature.
  void TimeSignaturesAfterBars() {
    for (int k = 1; k < m_largest && k < m_mem.SlotCount(); ++k) {
      MeasureSlot& slot = m_mem.Slot(k);
      Enter(0);
      m_classify.FindTimeSignatures(m_rec, m_context, m_mem.Buffers(), slot);
      for (int s = 0; s < StaffCount(); ++s) {
        const int right = slot.rects[s].rect[kTimeRect].right;
        if (right <= 0) continue;
        BarlineRecord& bar = Bar(s, SlotBase(s) + k);
        bar.right = int16_t(std::max<int>(bar.right, right));
      }
    }
  }

  // Word 0 of the areas is the end of the list, with rectangles from kChordAreaHeader on. Word 4 +
  // s records where the list ended after the system of staff s: if two rectangles are found for a
  // first system of two staves, words 4 and 5 both hold kChordAreaHeader + 8. The bound on s keeps
  // these entries out of the rectangles.
  void ChordDiagrams() {
    int16_t* areas = m_mem.Buffers()[kChordAreas];
    areas[0] = kChordAreaHeader;
    ClearSegmentList(m_mem.Buffers(), kLowerBandAreas);
    ForEachSystem([&](int first, int count) {
      ClearSegmentLists(0, 3);
      Enter(first);
      m_probes[0].x = m_probes[1].x = Entry(first).left + m_page.m_nRecogUnit;
      MeasureBox box{};
      m_classify.FindChordDiagramBand(m_rec, m_context, m_probes, box);
      m_classify.FindChordDiagrams(m_rec, m_context, m_mem.Buffers(), box);
      for (int s = first; s < first + count && 4 + s < kChordAreaHeader; ++s) areas[4 + s] = areas[0];
    });
    ClearSegmentLists(0, 3);
  }

  void StaffStems() {
    ForEachStaff([&](int s) { StaffStems(s); });
  }

 private:
  // Staves are numbered through the page, system after system, and counted from the systems, not
  // from the staves table.
  int StaffCount() const {
    int n = 0;
    for (int k : m_systems) n += k;
    return n;
  }
  BarlineBlock& Bars(int s) { return m_bars.staff[s]; }
  // Record 0's right holds a record index rather than a position; TimeSignaturesAfterBars finds
  // the bar of slot k at SlotBase(s) + k.
  int SlotBase(int s) { return Bars(s).rec[0].right; }
  // Clamped to the block, so an index outside it reads or writes the nearest record; index 0 is
  // the header.
  BarlineRecord& Bar(int s, int i) { return Bars(s).rec[std::clamp(i, 0, kBarlinesPerStaff - 1)]; }
  StaveEntry& Entry(int s) { return m_table.entries[s]; }

  // Makes staff s current: the table's current staff and the context around it.
  void Enter(int s) {
    // The table's current staff and m_context must change together, since the classifiers are
    // handed the recognizer as well as the context.
    m_table.current = s;
    m_table.pCurrent = &m_table.entries[s];
    // Neighbours are taken by page order, so the previous or next staff may belong to another
    // system; at the page's ends they are null.
    m_context.previous = s > 0 ? &m_table.entries[s - 1] : nullptr;
    m_context.current = &m_table.entries[s];
    m_context.next = s + 1 < StaffCount() ? &m_table.entries[s + 1] : nullptr;
  }

  template <typename F>
  void ForEachStaff(F&& f) {
    // The staff is entered before the callback runs, and the last one stays current afterwards.
    for (int s = 0; s < StaffCount(); ++s) {
      Enter(s);
      f(s);
    }
  }

  // The first staff of each system and its staff count.
  template <typename F>
  void ForEachSystem(F&& f) {
    // Counts of 2, 2 and 4 give first staves 0, 2 and 4. A system without staves is skipped, so
    // callbacks may rely on a positive count.
    for (int first = 0, k = 0; k < int(m_systems.size()); first += m_systems[size_t(k++)])
      if (m_systems[size_t(k)] > 0) f(first, m_systems[size_t(k)]);
  }

  // Both ends are included: 0 to 3 empties four lists.
  void ClearSegmentLists(int from, int to) {
    for (int i = from; i <= to; ++i) ClearSegmentList(m_mem.Buffers(), i);
  }

  // A staff start that prints no key has the key of no sharps or flats, whatever key the same
  // staff of the system before ended in. The score keeps a key from system to system until a
  // key record changes it, and a key of none at a staff's start changes nothing within that
  // staff, so the change is written where the engraver's cancelling naturals stand when it
  // prints them: at the end of the same staff of the system before, when that staff ends in a
  // key of sharps or flats.
  void CancelKeysBeforeStartsWithoutKey() {
    // The flags are missing until StartSymbols has run; nothing can be concluded then.
    if (m_noKeyAtStart.size() != size_t(StaffCount())) return;
    int previousFirst = -1, previousCount = 0;
    // Staves are matched by position, which only makes sense between systems of equal staff count.
    // The first system never matches the initial count of 0, so previousFirst is not used while it
    // is still -1.
    ForEachSystem([&](int first, int count) {
      if (count == previousCount)
        for (int i = 0; i < count; ++i)
          if (m_noKeyAtStart[size_t(first + i)]) CancelKeyAtStaffEnd(previousFirst + i);
      previousFirst = first;
      previousCount = count;
    });
  }

  // Takes the rightmost key on the staff, the later entry winning a tie. If there is none, or it
  // already is a key of no accidentals, there is nothing to cancel.
  void CancelKeyAtStaffEnd(int s) {
    const KeySignatureCandidate* last = nullptr;
    for (const KeySignatureCandidate& k : m_rec.KeySignatures())
      if (k.item.staff == s && (!last || k.item.rect.left >= last->item.rect.left)) last = &k;
    if (!last || last->count == 0) return;
    const StaveEntry& e = Entry(s);
    const StaveSample& f = e.sample[0];
    // No box: nothing of the page is the key's, and no note is refused for standing in it.
    KeySignatureCandidate none;
    none.item = {s, Rect{e.right, f.y[0], e.right, f.y[4]}};
    m_rec.m_KeySignatures.Append(none);
  }

  // The first walk of a staff: the columns at each measure's start, then what is in force
  // after each of its bars.
  void MeasureStarts(int s) {
    // The lists are emptied once per staff, not per measure: the columns of all its measures
    // gather in them.
    ClearSegmentLists(0, 3);
    // Points the shared entry at this staff's own block, for the classifiers called below.
    m_mem.Buffers()[kCurrentStaffBlock] = m_mem.StaffBlock(kStaffBlocks, s);
    StaveEntry& e = Entry(s);
    const int H = StaffHeight(e), count = Bars(s).count();
    const StaffSymbolRects& start = m_mem.Slot(0).rects[s];
    const int startEnd =
        std::max({start.rect[kClefRect].right, start.rect[kTimeRect - 1].right, start.rect[kTimeRect].right});
    const int k0 = Bars(s).rec[0].bottom;
    // A first bar less than an eighth of the staff height from the staff's left end (8 pixels at a
    // height of 64) would have the measure begin among the start symbols, so its right edge moves
    // past them.
    if (Bar(s, k0).right - e.left < H / 8) Bar(s, k0).right = int16_t(startEnd);
    MeasureBox box{};
    Rect16 staffBand{};
    for (int m = k0; m <= count; ++m) {
      box.previous = start.rect[kTimeRect];
      if (!m_classify.BuildMeasureBox(m_rec, m, m_context, m_probes, box, Bars(s))) break;
      // Only the first two staff heights of a measure are profiled: at a height of 64, a measure
      // from 500 to 900 is cut at 628. The three bands share the limit.
      const int16_t limit = int16_t(std::min(box.upper.left + 2 * H, int(box.upper.right)));
      for (Rect16* band : {&box.upper, &box.staff, &box.lower}) band->right = std::min(band->right, limit);
      ProfileMeasureStart(m_page, m_context, m_mem.Buffers(), box);
      // Kept for the clef search below, which uses the rows of the last measure box built here.
      staffBand = box.staff;
    }
    // Replaces the starting index already read into k0. A bar within one staff space of the left
    // end opens the staff, so the first measure is then closed by record 2.
    Bars(s).rec[0].bottom = int16_t(std::abs(Bar(s, 1).left - e.left) <= e.spacing ? 2 : 1);
    // Slot i starts as a copy of the state before it and then takes what is found at bar i.
    for (int i = 1; i <= count && i < m_mem.SlotCount(); ++i) {
      MeasureSlot& before = m_mem.Slot(i - 1);
      MeasureSlot& slot = m_mem.Slot(i);
      slot.clef[s] = before.clef[s];
      slot.time[s] = before.time[s];
      slot.rects[s] = before.rects[s];
      int key = 0;
      // Slots without a new signature hold key 0, so the key in force is the nearest non-zero one
      // further back: with 3 in slot 0 and 0 in slots 1 and 2, slot 3 starts from 3.
      for (int k = i - 1; k >= 0 && key == 0; --k) key = m_mem.Slot(k).key[s];
      slot.key[s] = int16_t(std::max(key, 0));
      // Where the symbols before this measure end; a negative edge below -1 counts by its
      // magnitude, so -240 is read as 240.
      int p = slot.rects[s].rect[kTimeRect].right;
      if (p < -1) p = -p;
      int x;
      if (i < count) {
        x = Bar(s, i).right;
      } else {
        // The last measure may run to the staff's end without a bar. If less than a quarter of the
        // staff height remains after the last bar, there is no such measure and the walk ends.
        if (e.right - Bar(s, count - 1).right < H / 4) break;
        x = e.right;
      }
      const int d = x - p;
      // A clef change is sought only where there is room for one: at a staff height of 64, more
      // than 48 pixels.
      if (d > H / 2 + H / 4) {
        const Rect16 range(p, staffBand.top, x, staffBand.bottom);
        if (const int clef = m_classify.FindClefChange(m_rec, range, m_mem.Buffers(), s)) slot.clef[s] = int16_t(clef);
      }
      const StaveSample& f = e.sample[0];
      // A box one unit wide at the bar takes the clef's place, so that the signature search starts
      // from the bar.
      slot.rects[s].rect[kClefRect] = Rect16(x, f.y[0], x + m_page.m_nRecogUnit, f.y[4]);
      // Zero key and time mean that nothing new stands here. Slot 1 is not searched and keeps the
      // start's values unless d is negative; with a negative d no search runs at all.
      if (d < 0 || (i >= 2 && !m_classify.FindSignatureChange(m_rec, s, x, slot, m_context, m_mem.Buffers())))
        slot.key[s] = slot.time[s] = 0;
    }
  }

  // The stems of staff s: its measures analysed, then its stem record built.
  void StaffStems(int s) {
    StaveEntry& e = Entry(s);
    const int H = StaffHeight(e);
    // Rounded fractions of the staff height: a 32nd plus a quarter, and a 16th plus a quarter. A
    // height of 64 gives 2 + 16 = 18 and 4 + 16 = 20.
    m_rec.m_SizeBytes[0] = uint8_t(((H + 16) >> 5) + ((H + 2) >> 2));
    m_rec.m_SizeBytes[1] = uint8_t(((H + 8) >> 4) + ((H + 2) >> 2));
    ClearSegmentLists(0, 3);
    m_probes[0].x = m_probes[1].x = e.left + m_page.m_nRecogUnit;
    BarlineBlock& bars = Bars(s);
    const int count = bars.count();
    int bound = count;
    const int j0 = std::abs(Bar(s, 1).left - e.left) <= e.spacing ? 2 : 1;
    if (count <= 1) {
      // No bars: one two units wide at the staff's end closes its only measure.
      Bar(s, 2) = Bar(s, 1);
      Bar(s, 2).left = int16_t(e.right - 2 * m_page.m_nRecogUnit);
      Bar(s, 2).right = int16_t(e.right);
      bound = count + 1;
    }
    // The header keeps the index of the last measure, counting the closing bar added above.
    bars.rec[0].flags = int16_t(bound);
    const Rect16 startSymbols = m_mem.Slot(0).rects[s].rect[kTimeRect];
    MeasureBox box{};
    for (int m = j0; m <= bound; ++m) {
      // The box before the measure takes its rows from the start's time signature and its columns
      // from the record at SlotBase.
      box.previous = startSymbols;
      box.previous.left = Bar(s, SlotBase(s)).left;
      box.previous.right = Bar(s, SlotBase(s)).right;
      if (!m_classify.BuildMeasureBox(m_rec, m, m_context, m_probes, box, bars)) break;
      m_classify.AnalyseStaffMeasure(m_rec, m_context, m_mem.Buffers(), box, s);
    }
    // List 0 stays as the measures left it; the others are emptied before the stems are built.
    ClearSegmentLists(1, 3);
    // The additional band scan is made for the page's first staff alone, and over the printed bars
    // only, without the added closing one.
    if (s == 0) {
      for (int m = 1; m <= count; ++m) {
        if (!m_classify.BuildMeasureBox(m_rec, m, m_context, m_probes, box, bars)) break;
        m_classify.ScanMeasureBand(m_rec, 1, box, m_context, m_mem.Buffers());
      }
      ClearSegmentList(m_mem.Buffers(), kStaffSegments);
    }
    // A staff the stave parameters cannot describe contributes no stems.
    try {
      // Parameters and buffers must be in place before BuildStaveStems. SetTrBufs is given the
      // address of this object's table, which is valid only as long as the object lives.
      // Exceptions other than CLocExc still leave the step and fail the page.
      CStaveRecord& stave = m_rec.GetStave(s);
      stave.params.SetUp(&e, &m_page, m_rec.m_SizeBytes[0], m_rec.m_SizeBytes[1]);
      stave.params.SetTrBufs(&m_mem.Buffers());
      m_classify.BuildStaveStems(m_rec, s, m_mem.Buffers());
    } catch (const CLocExc&) {
    }
  }

  CPageRecognizer& m_rec;
  CRecogPage& m_page;
  StavesTable& m_table;
  BarlineTable& m_bars;
  IStaffSymbolClassifiers& m_classify;
  SignsMemory m_mem;
  // Staff count of each system, in page order.
  std::vector<int> m_systems;
  // Per page staff: its start prints no key (StaffStartShowsNoKey).
  std::vector<bool> m_noKeyAtStart;
  int m_largest = 0;
  StaffContext m_context;
  StaffLineProbe m_probes[2] = {};
};

// Defined here because CSignsWork is a complete type only here, and delete needs the complete type
// to run its destructor.
void SignsWorkDeleter::operator()(CSignsWork* work) const { delete work; }

namespace {
// The page's symbol work, made by the first step; a later step on a page without it does
// nothing.
CSignsWork* Work(CPageRecognizer& page) { return page.Signs(); }
}  // namespace

bool StepSignsMemory(CPageRecognizer& page) {
  // Drops the work of an earlier run first, so that a failure below cannot leave later steps with
  // references to old tables.
  page.SetSigns(nullptr);
  if (!page.m_Page.m_pStavesTable || !page.m_Page.m_pBarlineTable) return false;
  SignsWorkPtr work(new CSignsWork(page));
  // On failure the pointer destroys the half-built object, which releases whatever was allocated.
  if (!work->SetUp()) return false;
  page.SetSigns(std::move(work));
  return true;
}

bool StepStartSymbols(CPageRecognizer& page) {
  if (CSignsWork* w = Work(page)) w->StartSymbols();
  return true;
}

bool StepMeasureStarts(CPageRecognizer& page) {
  if (CSignsWork* w = Work(page)) w->MeasureStarts();
  return true;
}

bool StepTimeChanges(CPageRecognizer& page) {
  if (CSignsWork* w = Work(page)) w->TimeSignaturesAfterBars();
  return true;
}

bool StepChordDiagrams(CPageRecognizer& page) {
  if (CSignsWork* w = Work(page)) w->ChordDiagrams();
  return true;
}

// Works through the classifiers on the page and its job, without the shared symbol work; a cancel
// ends the phase before the segmentation begins.
bool StepSegmentation(CPageRecognizer& page) {
  if (!page.m_Page.m_Progress.OffsetPos(kProgressBeforeSegmentation)) return false;
  page.Classifiers().SegmentPage(page, page.Job());
  return true;
}

bool StepStaffStems(CPageRecognizer& page) {
  if (CSignsWork* w = Work(page)) w->StaffStems();
  return true;
}

// Null while the page has no symbol work; otherwise valid until SetSigns replaces that work.
WorkBufferTable* SignsBuffers(CPageRecognizer& page) { return page.Signs() ? &page.Signs()->Buffers() : nullptr; }

std::vector<Rect> CPageRecognizer::StaveParamsOfRecords::LowerBandAreas() const {
  std::vector<Rect> out;
  const WorkBufferTable* buffers = SignsBuffers(m_Page);
  const int16_t* areas = buffers ? (*buffers)[kLowerBandAreas] : nullptr;
  if (!areas) return out;
  // Word 0 is the end of the list, capped at kSegmentLimit, and only whole groups of four words
  // are taken: an end of kSegmentFirst + 8 gives two rectangles.
  for (int a = kSegmentFirst; a + 4 <= std::min<int>(areas[0], kSegmentLimit); a += 4)
    out.push_back({areas[a], areas[a + 1], areas[a + 2], areas[a + 3]});
  return out;
}

// Resets the end of the list to its first entry; old entries stay in memory but lie past the end.
void ClearSegmentList(WorkBufferTable& buffers, int i) {
  buffers[i][0] = kSegmentFirst;
  buffers[i][1] = kSegmentFirst;
}

// Finds the columns at a measure's start that carry enough ink to hold a symbol. Each band above,
// on and below the staff gets a column profile, freed of the ink of known areas; its runs over a
// threshold are appended to the band's list, and the three lists are then merged and refined. The
// band lists grow from call to call until the caller clears them. Returns 0 without touching them
// when the staff band is empty or no staff is current.
int ProfileMeasureStart(const CRecogPage& page, const StaffContext& context, WorkBufferTable& buffers,
                        const MeasureBox& box) {
  if (IsEmpty(box.staff) || !context.current) return 0;
  const int sp = context.current->spacing, level = context.current->level;
  int16_t* profile = buffers[kProfileBuffer];
  int16_t* areaProfile = buffers[kAreaProfileBuffer];
  // The upper and staff bands leave out the chord diagrams, the lower band its own areas; the two
  // lists begin at different words, hence firstArea.
  struct Band {
    const Rect16& rect;
    int list;
    const int16_t* areas;
    int firstArea;
    bool onStaff;
  } bands[] = {{box.upper, kUpperSegments, buffers[kChordAreas], kChordAreaHeader, false},
               {box.staff, kStaffSegments, buffers[kChordAreas], kChordAreaHeader, true},
               {box.lower, kLowerSegments, buffers[kLowerBandAreas], kSegmentFirst, false}};
  for (const Band& band : bands) {
    if (IsEmpty(band.rect)) continue;
    int16_t mn, mx, mean;
    GetColumnProfile(page, band.rect, &mn, &mx, &mean, profile);
    // Ink inside an area already accounted for is taken out of the profile, so that it cannot form
    // a column of its own.
    for (int a = band.firstArea; a + 4 <= band.areas[0]; a += 4) {
      const Rect16 area(band.areas[a], band.areas[a + 1], band.areas[a + 2], band.areas[a + 3]);
      const Rect16 cut = Intersection(area, band.rect);
      if (IsEmpty(cut)) continue;
      int16_t amn, amx, amean;
      GetColumnProfile(page, cut, &amn, &amx, &amean, areaProfile);
      SubtractProfileOverlap(band.rect, profile, cut, areaProfile);
    }
    // On the staff the bar is one and a half spaces above the staff's level, elsewhere above the
    // band's lowest column. With a spacing of 16, a level of 12 gives 36 and a minimum of 3 gives
    // 27. The minimum dates from before the areas were subtracted.
    const int threshold = band.onStaff ? sp / 2 + level + sp : mn + sp / 2 + sp;
    int16_t* list = buffers[band.list];
    const int from = list[0];
    CollectProfileRuns(threshold, band.rect, profile, list);
    // From the old end on, the fourth word of each new run becomes the band's middle row: 140 for
    // a band from 100 to 180. Earlier entries are left alone.
    for (int k = from + 3; k < list[0]; k += 4) list[k] = int16_t((band.rect.top + band.rect.bottom) / 2);
  }
  // Runs only after all three bands, since a candidate may draw on columns from each of them.
  MergeColumnCandidates(buffers[kMergedSegments], buffers[kUpperSegments], buffers[kStaffSegments],
                        buffers[kLowerSegments], page.m_nRecogUnit);
  ColumnRefineTables tables;
  tables.candidates = buffers[kMergedSegments];
  tables.diagrams = buffers[kChordAreas];
  tables.diagramsFirst = kChordAreaHeader;
  tables.lower = buffers[kLowerBandAreas];
  tables.profile = profile;
  tables.otherProfile = areaProfile;
  RefineMeasureColumns(page, context, tables, box);
  return 1;
}

}  // namespace vuvoze
