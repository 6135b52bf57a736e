#pragma once
// Re-link Parts: which staves of its part the current system shows. The system's staff-list
// entries name in their second byte the part staff each system staff shows; this model holds
// copies of the list in force for row 0, the part's staves and the instrument table, the
// user's choice of part staves, and writes the choice back as one structure edit (the
// dialog, dialogs/relink_parts_dlg.h, drives it).

#include <memory>
#include <string>
#include <vector>

#include "store/score_blocks.h"

namespace vuvoze {

class CEMFDoc;

// Apply-To codes of the dialog's combo: the current system, or it and every later system of
// the part that shows the same staves.
constexpr int kRelinkSystem = 128;
constexpr int kRelinkSystemPlus = 4;
// Refusals of Apply: fewer (78) or more (79) part staves checked than the system shows.
constexpr int kRelinkCheckMore = 78;
constexpr int kRelinkCheckFewer = 79;

class CRelinkParts {
 public:
  explicit CRelinkParts(CEMFDoc& doc);

  // Copies the list in force for row 0, its part's staves and the instrument table; the
  // checks become the part staves the system shows. False when row 0 has no list in force.
  bool Load();
  // "%s\t%s": part staff i's name and short name.
  std::string GetItemText(int i) const;
  // Checks or unchecks part staff i; the change is pending until Apply.
  void SetLinked(int i, bool linked);

  // Writes the checked part staves, in part order, into the list in force for row 0 (each
  // entry with its part staff's voice templates), with kRelinkSystemPlus also into every later
  // system of the part that showed the same staves, and completes the bracket groups: one
  // structure edit. 0 when applied (or the edit could not begin); kRelinkCheckMore or
  // kRelinkCheckFewer, nothing changed, with *difference the count to change.
  int Apply(int applyTo, unsigned* difference);

  int m_nSystemStaves = 0;
  int m_nPartStaves = 0;
  int m_nChecked = 0;
  bool m_aLinked[kMaxStaffListEntries] = {};
  bool m_bChangesPending = false;
  std::vector<int> m_aNewLinks;
  StaffList m_SystemStaffList{};
  PartStaves m_PartStaves{};
  std::unique_ptr<InstrumentTable> m_pTable;

 private:
  // Entry i of the list shows part staff m_aNewLinks[i] with that staff's voice templates.
  void Relink(StaffList& list) const;
  bool SameStaves(const StaffList& list) const;
  CEMFDoc& m_Doc;
};

}  // namespace vuvoze
