#pragma once
// The accidentals of one chord column arranged in columns left of the note heads, so that no
// two accidental boxes overlap.
//
// Each accidental starts right against the heads (its box built by the chord layout); the
// arrangement pushes every box left of each earlier box it intersects, restarting its
// comparison after every move, so a box settles in the first free column from the heads
// outwards. With the zig-zag stacking rule the second and fourth, fifth and seventh, ...
// boxes are exchanged first, so that alternate accidentals take the outer columns. With
// Overlap Accidentals, an accidental of the same step and kind as an earlier one (two voices
// sharing a note) shares its column instead of being pushed.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/geometry.h"

namespace vuvoze {

struct SymbolRecord;

// The accidental stacking rules of the options.
constexpr uint8_t kAccidentalStackingZigZag = 3;
constexpr uint8_t kAccidentalStackingDiagonal = 4;

struct AccidentalBox {
  SymbolRecord* note = nullptr;  // receives the accidental offset (may be null in tests)
  int step = 0;                  // the note's staff step
  int code = 0;                  // the accidental code (128 sharp, 32 flat, 8 natural, ...)
  Rect box;                      // staff coordinates
  int stemX = 0;                 // the stem record's x (its heads' x): the offset's origin
};

// The box of an accidental glyph of height q and width v beside a note head: centred on the
// head (a flat glyph, its bowl at the note, a quarter of its height higher), its right edge
// one unit left of the heads' left edge, with a sixth of a line space of room on its left.
Rect AccidentalBoxBeside(const Rect& head, int glyph, int q, int v, int headsLeft, int unit, int spacing);

class AccidentalColumns {
 public:
  void Add(const AccidentalBox& box) { m_aBoxes.push_back(box); }
  bool Empty() const { return m_aBoxes.empty(); }
  int Count() const { return int(m_aBoxes.size()); }
  const AccidentalBox& Box(int i) const { return m_aBoxes.at(size_t(i)); }

  // Exchanges boxes k - 2 and k for k = 3, 6, 9, ... below the count, when there are more
  // than three.
  void ReorderThirds();
  // Moves boxes left until none intersects an earlier one (touching edges do not intersect);
  // with overlap, a box of the same step and kind (code >> 2) as an earlier box takes that
  // box's left edge instead.
  void Arrange(bool overlap);
  // ReorderThirds under the zig-zag rule, then Arrange; writes every note's accidental offset
  // (stem line x minus the box's left edge) and returns the union of the boxes.
  Rect Finish(uint8_t stackingRule, bool overlap);

 private:
  std::vector<AccidentalBox> m_aBoxes;
};

}  // namespace vuvoze
