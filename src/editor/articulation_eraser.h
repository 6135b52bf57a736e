#pragma once
// Articulations over a selection: the current articulation tool applied to every selected
// note at once, removed from every selected note, or every articulation, trill and slur (and,
// unless kept, tie and dynamic) stripped from the selection. One object lives for one press
// or one command; its work is one whole-score undo step, committed when something changed.
//
// A record counts as selected when its own mark (bit 0) is set, when its system is selected
// or when its page is.

#include <cstdint>

#include "notation/staff_geometry.h"
#include "platform/core/geometry.h"

namespace vuvoze {

class CScoreEditor;
struct SymbolRecord;

class CArticulationEraser {
 public:
  // flags
  static constexpr uint8_t kKeepTies = 0x01;
  static constexpr uint8_t kKeepDynamics = 0x02;

  CArticulationEraser(CScoreEditor& editor, int row);

  // The current articulation tool of the palettes in their present mode; 0 when none (or no
  // mode). "Legato" counts in Delete by Group mode only.
  int SelectTool();
  // Without a point: RemoveFromSelection. With one, in Delete by Group mode:
  // RemoveToolFromSelection; in any other mode: ApplyToolToSelection. True when something
  // changed.
  bool Run(const Point* point);
  bool RemoveFromSelection();
  bool RemoveToolFromSelection();
  bool ApplyToolToSelection(int x, int y);

  uint8_t m_bFlags = 0;

 private:
  enum Operation { kRemoveAll, kRemoveTool, kApplyTool };
  // The common walk over row's page: one undo step; the per-staff results OR-ed.
  bool Walk(Operation op);
  bool RemoveAllFromStaff(int mark);
  bool RemoveToolFromStaff(int mark);
  bool ApplyToolToStaff(int mark);
  // One stem: 1 for a handled tool (whether or not a bit changed), 0 otherwise.
  int RemoveFromStem(int stem);
  int ApplyToStem(int stem);
  // Lays the chord of the stem out again after a change of its marks.
  void RelayoutStem(int stem);

  CScoreEditor& m_editor;
  int m_nRow;
  CStaffGeometry m_geometry;
  int m_nPlacement = 0;  // 0 none, 1 the upper (normal) form, 2 the lower
  uint32_t m_nMode = 0;
  int m_nTool = 0;
};

}  // namespace vuvoze
