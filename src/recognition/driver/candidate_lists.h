#pragma once
// The lists in which recognition collects the symbols of a page until the page is done: each
// list orders its items, marks them in the recognition mask so that later passes do not see
// them again, and writes each of them into the score.
//
// Every item starts with its page staff (-1 for text areas) and its rectangle in page pixels.
// Lists are ordered for emission by staff ascending and, within a staff, by left edge
// descending: right to left, the order in which a stave record keeps its stems.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/geometry.h"

namespace vuvoze {

class CStoreContext;

class CPageRecognizer;
class CRecogMask;
struct ScoreHeader;

// An item of a candidate list: the page-wide staff index (-1 for text areas) and a rectangle.
struct CandidateItem {
  int32_t staff = 0;
  Rect rect{};
};

// A clef (store clef type; bit 7 set for a clef found inside a staff, a clef change) or a rest
// (its rest class in the low four bits).
struct CodedCandidate {
  CandidateItem item;
  int32_t code = 0;
};

// The most accidentals a key-signature item keeps.
constexpr int kKeyCandidateAccidentals = 8;
struct KeySignatureCandidate {
  CandidateItem item;  // the union of the accidentals
  bool flats = false;
  int32_t count = 0;  // 0 .. kKeyCandidateAccidentals
  Rect accidentals[kKeyCandidateAccidentals]{};
};

// The most staves one time-signature group holds.
constexpr int kTimeCandidateMembers = 36;
// One time signature read alike on the staves of a system: its first staff, the union of its
// members, the two values (store numerator and denominator; 0/4 common, 0/2 cut time).
struct TimeSignatureCandidate {
  CandidateItem item;
  int32_t first = 0;
  int32_t second = 0;
  int32_t count = 0;  // 0 .. kTimeCandidateMembers
  Rect members[kTimeCandidateMembers]{};
};

// A guitar-chord diagram read above a staff (recognition/classifiers/chord_diagrams.h): its
// string and fret-line counts and a word per string, as the "guch" record keeps them.
constexpr int kChordDiagramWords = 16;
struct ChordDiagramCandidate {
  CandidateItem item;
  int32_t strings = 0;
  int32_t lines = 0;
  uint16_t words[kChordDiagramWords]{};
};

// The common behaviour of the lists.
class CCandidateList {
 public:
  virtual ~CCandidateList() = default;

  // -1 when item i comes before item j: a smaller staff, or the same staff and a larger left
  // edge; 0 on the same staff or at the same left edge; 1 otherwise.
  virtual int Compare(int i, int j) const;
  virtual void Swap(int i, int j) = 0;
  virtual int GetCount() const = 0;
  // Writes item i on row's current staff through the score's context (whose editor lays out
  // what is written); negative when the store refused it. The base writes nothing.
  virtual int EmitItem(int i, CStoreContext& context, int row);
  virtual void RemoveAll() = 0;
  // Selection sort through Compare and Swap.
  virtual void Sort();
  // Sorts (always with the common sort), then moves row to each item's staff when the staff
  // changes and writes the item; the item count.
  virtual int EmitAll(CStoreContext& context, int row);
  // Marks every item's rectangle in the mask.
  virtual void VisitRects(CRecogMask& mask) const;

  // The staff and rectangle of item i.
  virtual const CandidateItem& ItemAt(int i) const = 0;

 protected:
  void SelectionSort();
};

template <typename T>
class CCandidateArray : public CCandidateList {
 public:
  void Swap(int i, int j) override { std::swap(m_items.at(size_t(i)), m_items.at(size_t(j))); }
  int GetCount() const override { return int(m_items.size()); }
  void RemoveAll() override { m_items.clear(); }
  const CandidateItem& ItemAt(int i) const override { return HeadOf(m_items.at(size_t(i))); }

  const std::vector<T>& Items() const { return m_items; }
  const T& operator[](size_t i) const { return m_items.at(i); }
  size_t size() const { return m_items.size(); }
  bool empty() const { return m_items.empty(); }
  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }
  void Append(const T& item) { m_items.push_back(item); }
  void EraseAt(int i) { m_items.erase(m_items.begin() + i); }

 protected:
  static const CandidateItem& HeadOf(const T& t) {
    if constexpr (std::is_same_v<T, CandidateItem>)
      return t;
    else
      return t.item;
  }
  std::vector<T> m_items;
};

// Areas (key changes, chord diagrams, recognised words): searched and marked, never sorted or
// written.
class CAreaList : public CCandidateArray<CandidateItem> {
 public:
  void Sort() override {}
  int EmitAll(CStoreContext&, int) override { return 0; }
  // A chord-diagram area: nothing when one already differs from rect by less than
  // kSameAreaPixels on every edge; otherwise rect with its right and bottom edges moved out by
  // kAreaMarginPixels.
  static constexpr int kSameAreaPixels = 5;
  static constexpr int kAreaMarginPixels = 3;
  void AddDistinct(int staff, const Rect& rect);
};

// The chord diagrams of the page, each written as a "guch" record where its left edge stands:
// the strings and fret lines (byte 38), the string words (from byte 40) and its rectangle.
class CChordDiagramList : public CCandidateArray<ChordDiagramCandidate> {
 public:
  int EmitItem(int i, CStoreContext& context, int row) override;
};

// Barlines and space-barlines: kept in order of staff, then left edge; never written (the
// barline stage writes the page's barlines).
class CBarlineList : public CCandidateArray<CandidateItem> {
 public:
  // In front of any item of its staff with an equal or larger left edge.
  void Insert(int staff, const Rect& rect);
};

class CClefList : public CCandidateArray<CodedCandidate> {
 public:
  // A start clef keeps the rectangle it was recognised with, its left edge brought within
  // 3/8 of the staff height of the staff's start; a clef change is laid out by the editor.
  int EmitItem(int i, CStoreContext& context, int row) override;
  // Treble clefs found at a staff's start reach above and below their box as the classifier
  // reports it: their rectangle grows by a sixth of its height at both ends first.
  void VisitRects(CRecogMask& mask) const override;
};

class CKeySignatureList : public CCandidateArray<KeySignatureCandidate> {
 public:
  // The first min(count, 8) rectangles become the accidentals; the item's rectangle is their
  // union.
  void Add(int staff, bool flats, int count, const Rect* rects);
  // Unlike the other lists, keys are written left to right on a staff: naturals standing alone
  // cancel the key before them, and the store refuses them while that key is not written yet.
  int Compare(int i, int j) const override;
  int EmitItem(int i, CStoreContext& context, int row) override;
  void VisitRects(CRecogMask& mask) const override;
};

class CTimeSignatureList : public CCandidateArray<TimeSignatureCandidate> {
 public:
  // A reading on the first staff of a system starts a group unless the group before it on the
  // page is of its system and has the same values; a reading of the same values as that group
  // joins it (up to 36 members); any other reading is dropped. Readings need not come in page
  // order (the driver reads every system's start first, then every system's second measure,
  // ...): the groups are settled in page order, so a signature restated at a later system's
  // start is written there, whatever the systems between changed to.
  void Add(bool firstOfSystem, int staff, const Rect& rect, int first, int second);
  void RemoveAll() override;
  // The time signature on every staff of the group's system, each staff at its member's x.
  int EmitItem(int i, CStoreContext& context, int row) override;
  void VisitRects(CRecogMask& mask) const override;

 private:
  struct Reading {
    bool firstOfSystem = false;
    int staff = 0;
    Rect rect{};
    int first = 0, second = 0;
  };
  // One system's readings at one place: its first-staff reading and the readings after it.
  using Vote = std::vector<Reading>;
  void Group(const Reading& r);
  // Every vote so far, in page order (staff of its first reading, then left edge).
  std::vector<Vote> m_votes;
  // The vote that readings of a system's further staves join.
  size_t m_open = 0;
};

// The rests found among the blobs, each written as a rest column of its rest class
// (rest_emission.cpp): its box as recognised, corrected for the staff's lines where they run
// off the staff block's straight lines, with the dots found right of it; whole and half
// rests set onto the staff line they hang from or sit on.
class CRestList : public CCandidateArray<CodedCandidate> {
 public:
  explicit CRestList(CPageRecognizer& page) : m_Page(page) {}
  int EmitItem(int i, CStoreContext& context, int row) override;

 private:
  CPageRecognizer& m_Page;
};

}  // namespace vuvoze
