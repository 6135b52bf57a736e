#pragma once
// Dynamics and pedal marks among the blobs between the staves.
//
// The sign pass takes each blob the segmentation offers, tightens it to the mark it touches,
// measures its six moment features and asks one classifier per mark. A classifier first
// checks the mark's size against the line spacing, then the distance of the features from
// its reference values, then shape tests of its own (the strokes of an m, the bowl of a p,
// the hook of an f); the nearest mark that passes wins, and the box goes to that mark's list.
// Pedal marks are asked only when the user asked for them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "recognition/classifiers/blob_features.h"
#include "recognition/geometry/staff_tables.h"

namespace vuvoze {

class CRecogPage;

// The marks, in the order the pass asks them (pedal marks last).
enum SignMark : int {
  kMarkPP,
  kMarkP,
  kMarkMP,
  kMarkFP,
  kMarkMF,
  kMarkF,
  kMarkFF,
  kMarkSFZ,
  kMarkSF,
  kMarkPedalDown,
  kMarkPedalUp,
  kSignMarkCount
};

struct SignMarkInfo {
  const char* name;  // as the test pages name the class
  int paletteId;     // the palette symbol of the mark
  int code;          // dynamics code, or the pedal record's value
  int refCount;      // reference vectors (ff has two)
  int ref[2][6];
  int maxDistance;  // the largest feature distance accepted
};
const SignMarkInfo& MarkInfo(SignMark mark);
bool IsPedalMark(SignMark mark);

// True when a box w by h pixels, on a staff of line spacing sp, has a size the mark can have
// (f: the box's features, which the p's gate asks for).
bool SignSizeGate(SignMark mark, int w, int h, double sp, const SignFeatures& f);

// A distance must be below this to win a box.
constexpr int kSignAcceptLimit = 80;

struct SignItem {
  int staff;
  int box[4];
};

// The marks found on a page, one list per mark.
class CSignLists {
 public:
  void Add(SignMark mark, int staff, const int box[4]);
  const std::vector<SignItem>& Items(SignMark mark) const { return m_Lists[size_t(mark)]; }
  // True when an item of any list meets the box (borders included).
  bool Intersects(const int box[4]) const;
  // Drops the items of staff `staff` that lie inside box.
  void RemoveInside(int staff, const int box[4]);
  size_t Count() const;
  void Clear();

 private:
  std::array<std::vector<SignItem>, kSignMarkCount> m_Lists;
};

class CSignPass {
 public:
  CSignPass(const CRecogPage& page, const StavesTable& staves, CSignLists& lists, bool pedals)
      : m_Page(page), m_Staves(staves), m_Lists(lists), m_bPedals(pedals) {}

  // True when box (in/out) on page staff `staff` is a mark; the box is then the mark's tight
  // box and the mark's list holds it.
  bool Classify(int box[4], int staff);
  // The distance of a tightened box with features f from mark's classifier, -1 when the
  // classifier refuses it.
  int Distance(SignMark mark, const int box[4], int staff, const SignFeatures& f) const;

  int m_nExamined = 0;  // boxes asked about
  int m_nRepeats = 0;   // refused as inside a box already examined on the same staff

 private:
  int Spacing(int staff) const;
  // The mark whose distance is least and below the limit, or -1; its distance into *best.
  int Nearest(const int box[4], int staff, const SignFeatures& f, const SignMark* marks, int count, int* best) const;
  // The box widened by its own width to the left or to the right, tightened and offered to
  // marks; true when one took it (the box is then its box).
  bool Widen(int box[4], int staff, bool left, const SignMark* marks, int count);
  // The staff a pedal mark in the box belongs to: the staff above the given one when the box
  // lies between the two (pedal marks stand under their staff), else the given one.
  int StaffAbove(const int box[4], int staff) const;

  const CRecogPage& m_Page;
  const StavesTable& m_Staves;
  CSignLists& m_Lists;
  bool m_bPedals;
  std::vector<SignItem> m_Examined;
};

// The shape tests, on box (left, top, right, bottom) with line spacing sp.
bool ThreeStrokeTest(const CRecogPage& page, const int box[4], int sp);
bool PShapeTest(const CRecogPage& page, const int box[4], int sp);
bool FStrokeTest(const CRecogPage& page, const int box[4], int sp);

}  // namespace vuvoze
