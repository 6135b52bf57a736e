#pragma once
// The System Manager's model: for the part and system at row 0 of a score, which part staves
// the system shows, the staves' names and short names, the programs of their voices and the
// staves' spacing, held as working copies and applied to a chosen scope of the score (the
// dialog, dialogs/system_manager_dlg.h, drives it).
//
// Every Apply is one structure edit (a second one when the visibility changed), so that Undo
// takes it back whole. A staff hidden in a system loses what that system held on it; shown
// again it begins empty, with the clef and key in force.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/score_blocks.h"

namespace vuvoze {

class CEMFDoc;
struct NewScoreSelection;

// Controlling system: the staves as the current system shows them, or as the part has them.
constexpr int kControlActive = 0;
constexpr int kControlSuper = 1;
// Apply-To scopes (the designed codes).
constexpr int kApplyToSystem = 128;
constexpr int kApplyToSystemPlus = 4;
constexpr int kApplyToPart = 32;
constexpr int kApplyToSuperSystem = 8;
constexpr int kApplyToAll = 16;
// Apply options.
constexpr unsigned kApplyVisibility = 0x1;
constexpr unsigned kApplyNames = 0x2;
constexpr unsigned kApplyVoices = 0x4;
constexpr unsigned kApplySpacing = 0x8;
// Apply refused: no staff of the part would be shown.
constexpr int kStrNoStaffChecked = 167;
// Bit of the program's show bits: ask before a change of the shown staves that may lose notes
// (shared with the close-documents question).
constexpr uint32_t kLossOfDataQuestionBit = 0x1000;
// Answers of Apply's question.
enum ApplyAnswer { kApplyRefused, kApplyDone, kApplyToNewScore };
// The edit limits of the spacing fields.
constexpr int kMinSpacing = 1, kMaxSpacing = 5000;

class CSystemManager {
 public:
  explicit CSystemManager(CEMFDoc& doc);

  // Copies of row 0's part and system; false when row 0 stands on no system of a part.
  bool Load();

  // Shows or hides part staff s in the system (working copy; Apply writes it).
  void SetStaffVisible(int s, bool visible);
  // Part staff s's names (blanks trimmed; the short name from the name when none is given:
  // longer than 15 characters, its first 14 and ".").
  void SetStaffName(int s, const std::string& name);
  void SetStaffShortName(int s, const std::string& shortName);
  // What the name cell offers below "Add New Part...": the names of the part's staves (a name
  // again only where its staff plays other voice templates) and then those of the instrument
  // templates; each with the staff (or template) it stands for, the other -1.
  struct NameChoice {
    std::string name;
    int staff = -1, instrument = -1;
  };
  std::vector<NameChoice> NameChoices() const;
  // Part staff s takes the name typed (blanks trimmed). A name of NameChoices (in any case)
  // gives it what the first choice of that name has: another staff's names, voice templates
  // and voices' MIDI settings, or a template's names and instrument on every voice, whose
  // programs then follow the instrument. Any other name is the staff's own (SetStaffName).
  void AssignPartName(int s, const std::string& name);
  // The program of voice v of part staff s.
  void SetVoiceProgram(int s, int v, int program);
  // The staff's line spacing (its stave template's height: a template of that height found
  // or added) and its staff spacing; values outside 1-5000 are refused (false).
  bool SetLineSpacing(int s, int height);
  bool SetStaffSpacing(int s, int spacing);

  // The staff's row values as the controlling system has them.
  std::string GetStaffName(int s) const;
  std::string GetStaffShortName(int s) const;
  int GetVoiceProgram(int s, int v) const;
  int GetLineSpacing(int s) const;
  int GetStaffSpacing(int s) const;
  // Voice v of part staff s holds notes: in the system under Active control, in the part
  // under Super.
  bool VoiceUsed(int s, int v) const;

  // Shows or hides voice v of part staff s (a hidden voice is left out of the staves Apply to
  // New copies while "Visibility" is on).
  void SetVoiceVisible(int s, int v, bool visible);

  // Apply to New: what the new score takes, under Active control (null otherwise): the staves
  // this system shows, the voices hidden (with "Visibility"), the options (part names always)
  // and the working copies with the values shared between the lists as Apply shares them. The
  // score is not changed. (The dialog offers it for the scopes "Score \ Part" and "All", and
  // after the loss-of-data question for any.)
  std::unique_ptr<NewScoreSelection> MakeNewScoreSelection(int scope, unsigned options);

  // Part staves inserted and removed (working copies; Apply writes them). The new staff is a
  // copy of staff s (names, voices, their MIDI settings, template, spacing), never a drum
  // staff, hidden in every system; s < 0 appends a copy of the last. Returns its number, -1
  // when the part is full or the controlling system does not allow it.
  int InsertStaff(int s, bool above);
  bool CanInsertStaff() const;
  // Removes part staff s, which no system shows (see ShownSomewhere); false otherwise.
  bool RemoveStaff(int s);
  // Whether staff s may be removed: the Super control, another staff shown somewhere.
  bool CanRemoveStaff(int s) const;
  bool ShownSomewhere(int s) const { return s >= 0 && s < m_nStaffCount && m_aSuperVisible[s]; }

  // Writes what the options name over the scope; reloads from the score afterwards. False
  // (nothing changed) when Visibility would leave the system without staves (message 167
  // shown) or the structure edit was taken back.
  bool Apply(int scope, unsigned options);
  // Apply as the dialog runs it: while the loss-of-data question is on (show bit), a change
  // of the shown staves with "Visibility" first asks whether a new score should take the
  // changes instead (kApplyToNewScore: nothing applied) or whether to stop (kApplyRefused).
  ApplyAnswer ApplyWithQuestion(int scope, unsigned options);

  int m_nControlling = kControlActive;
  int m_nCurrentPart = -1;
  int m_nCurrentSystem = -1;  // counted across the part's pages
  int m_nStaffCount = 0;
  bool m_bChangesPending = false;
  bool m_bStaffSetChanged = false;
  bool m_aActiveVisible[kMaxStaffListEntries] = {};
  bool m_aSuperVisible[kMaxStaffListEntries] = {};
  bool m_aVoiceVisible[kMaxStaffListEntries][4] = {};
  // Each staff's part-staff number when the dialog loaded (-1: inserted since).
  int m_aOldIndex[kMaxStaffListEntries] = {};
  int m_aSystemVoiceUse[kMaxStaffListEntries][4] = {};
  int m_aPartVoiceUse[kMaxStaffListEntries][4] = {};
  StaffList m_SystemStaffList{};
  StaffList m_ActiveStaffList{};
  PartStaves m_PartStaves{};
  StaveTemplateTable m_Templates{};
  std::unique_ptr<InstrumentTable> m_pTable;

 private:
  // The list whose entries the controlling system gives: the active list or the part's.
  const StaffList& Controlling() const;
  StaffListEntry* ControllingEntry(int s);
  // The voice and spacing values that go between the working lists before they are written.
  void ShareListValues(int scope, unsigned options);
  // Entry values of one system's list from the working lists, as the options say.
  void WriteSystemStaves(StaffList& list, unsigned options) const;
  void WritePartData(ScoreHeader* h, unsigned options, bool spacingToPart);
  // The active list again from the part's list and the system's (after staves came or went).
  void RebuildActiveList();
  // The notes of the voices switched off, removed from the staves of the scope (row 0 on the
  // current system), in the score's newest version.
  void RemoveHiddenVoices(int scope);
  // "All" with "Visibility": the part staves the system's list does not show are taken out of
  // the part (work copy h, row 0 in the part); every system names the rest by new numbers.
  void DropUnshownStaves(ScoreHeader* h);
  CEMFDoc& m_Doc;
  // By part-staff number when loaded: some system showed the staff.
  bool m_aWasShown[kMaxStaffListEntries] = {};
  // By the numbers Apply writes: the staff has never been shown (it has no clef in force).
  bool m_aFresh[kMaxStaffListEntries] = {};
};

}  // namespace vuvoze
