/*
 * Edits the staves of one score part on private copies and writes them back to the score as one
 * undoable change. Load takes the copies from the system at row 0; the edits keep the part's list,
 * the system's list and a list merged from both in step, along with arrays indexed by part staff.
 * m_nControlling decides whether spacings are read and set for the whole part or for the current
 * system. Apply shares values between the lists, writes part and systems inside a structure edit,
 * repairs heads and barlines, deletes hidden voices and ends with a new Load.
 */
#include "scorestructure/system_manager.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "convert/voice_settings.h"
#include "document/emf_doc.h"
#include "document/staff_heads.h"
#include "editor/barline_layout.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "scorecontext/score_context.h"
#include "scorecontext/staff_groups.h"
#include "scoremidi/score_midi_api.h"
#include "scorestructure/systems_builder.h"
#include "store/barlines.h"
#include "store/program_options.h"
#include "store/selection.h"
#include "store/selection_delete.h"
#include "store/signatures.h"
#include "store/store.h"
#include "store/voice_structure.h"

namespace vuvoze {
namespace {

constexpr int kShortNameChars = 15;

// A string of nothing but spaces and tabs comes back empty; the early return also keeps npos out
// of the substr arithmetic.
std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Compares byte by byte. The casts matter: std::tolower is undefined for negative values other
// than EOF, which a signed char can hold.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Calls visit(n) with the row on each system of its score-part, n counting them across pages.
template <typename F>
void ForEachPartSystem(ScoreHeader* h, int row, int part, F visit) {
  // The row stays wherever the last visit ended, so callers take it back to the header. A system
  // that cannot be entered still uses up a number, while the systems of a page that cannot be
  // entered are not counted.
  LeaveToHeader(h, row);
  if (!GoToPart(h, row, part)) return;
  int n = 0;
  const int pages = GetPageCount(h, row);
  for (int g = 0; g < pages; ++g) {
    LeavePage(h, row);
    if (!GoToPage(h, row, g)) continue;
    const int systems = GetSystemCount(h, row);
    for (int s = 0; s < systems; ++s, ++n) {
      LeaveSystem(h, row);
      if (GoToSystem(h, row, s)) visit(n);
    }
  }
}

// The own staff list of every system of row 0's part, changed by `change`.
template <typename F>
void ForEachOwnListOfPart(ScoreHeader* h, int part, F change) {
  ForEachPartSystem(h, kWalkRow, part, [&](int) {
    StaffList& own = GetStoreCursor(h, kWalkRow)->m_pSystem->m_OwnList;
    // A zero m_nSystemsPerPage is taken as a system without a list of its own, which is passed
    // over; Apply tests the same field.
    if (own.m_nSystemsPerPage) change(own);
  });
  LeaveToHeader(h, kWalkRow);
}

// Every system's entries renamed by map (old part-staff number to new; -1 leaves it).
void RenumberSystems(ScoreHeader* h, int part, const int* map) {
  ForEachOwnListOfPart(h, part, [&](StaffList& list) {
    for (int i = 0; i < list.Count(); ++i) {
      StaffListEntry& e = list.m_aEntry[i];
      // Each entry is looked up once, by its old number, so shifts cannot run into each other:
      // with map {0, 2, 3}, old staff 1 becomes 2 and old staff 2 becomes 3. The range test guards
      // the array index.
      if (e.m_nPartStaff < kMaxStaffListEntries && map[e.m_nPartStaff] >= 0)
        e.m_nPartStaff = uint8_t(map[e.m_nPartStaff]);
    }
  });
}

// Per-staff values moved to make room at pos (the new one cleared), or to close the gap at it.
template <typename T>
void OpenSlot(T (&a)[kMaxStaffListEntries], int pos, int count) {
  // count is the number of staves after the insertion. Values move from the end down so that none
  // is overwritten before it is copied: with pos 1 and count 4, a[3] takes a[2], a[2] takes a[1],
  // then a[1] is cleared. The limit keeps the index inside a full array.
  for (int i = std::min(count, kMaxStaffListEntries - 1); i > pos; --i) std::memcpy(&a[i], &a[i - 1], sizeof a[i]);
  std::memset(&a[pos], 0, sizeof a[pos]);
}
template <typename T>
void CloseSlot(T (&a)[kMaxStaffListEntries], int pos, int count) {
  // count is the number of staves before the removal: with pos 1 and count 4, a[1] takes a[2],
  // a[2] takes a[3], and a[3] is cleared. Callers for whom zero has a meaning must set the last
  // element themselves.
  for (int i = pos; i + 1 < count; ++i) std::memcpy(&a[i], &a[i + 1], sizeof a[i]);
  std::memset(&a[count - 1], 0, sizeof a[count - 1]);
}

// The part's list names each staff by its place again.
void NumberPartStaves(PartStaves& staves) {
  // RebuildActiveList and ControllingEntry index the lists by part staff number, which works as
  // long as entry i names staff i.
  for (int i = 0; i < staves.m_List.Count(); ++i) staves.m_List.m_aEntry[i].m_nPartStaff = uint8_t(i);
}

// Part staff i removed with its voices' MIDI settings (the list's own removal leaves them).
void RemovePartStaff(PartStaves& staves, int i) {
  // The count is read before the removal because CloseSlot wants the old one. When the list
  // refuses the removal, the MIDI settings stay where they are.
  const int n = staves.m_List.Count();
  if (staves.RemoveStaff(i) < 0) return;
  CloseSlot(staves.m_aVoice, i, n);
  NumberPartStaves(staves);
}

// The level of the barline passes: row 0's system.
constexpr int kSystemLevel = 128;
// The loss-of-data question: its text, check box and three buttons.
constexpr uint32_t kStrLossOfData = 47, kStrLossCheck = 30;
constexpr uint32_t kStrLossOkNew = 24608, kStrLossOk = 24604, kStrLossCancel = 24603;

// The two lists show the same part staves in the same order.
bool ShowsSameStaves(const StaffList& a, const StaffList& b) {
  // Compares the part staff numbers alone; lists that differ in spacing or instruments still count
  // as the same.
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i)
    if (a.m_aEntry[i].m_nPartStaff != b.m_aEntry[i].m_nPartStaff) return false;
  return true;
}

// Row 0's system counted across the pages of its part.
int SystemOfPart(ScoreHeader* h) {
  // With three systems on page 0, system 1 of page 1 gives 3 + 1 = 4; -1 when the walk does not
  // meet it. The walk uses its own row, so row 0 stays in place.
  const int page = GetPageIndex(h, kEditRow), system = GetSystemIndex(h, kEditRow);
  int n = 0, found = -1;
  ForEachPartSystem(h, kWalkRow, GetPartIndex(h, kEditRow), [&](int k) {
    if (GetPageIndex(h, kWalkRow) == page && GetSystemIndex(h, kWalkRow) == system) found = k;
    n = k;
  });
  LeaveToHeader(h, kWalkRow);
  return found;
}

}  // namespace

CSystemManager::CSystemManager(CEMFDoc& doc) : m_pTable(std::make_unique<InstrumentTable>()), m_Doc(doc) {}

// Needs row 0 at system depth or below; on failure the members keep their former values. Apply
// calls it again at its end, so it must reset whatever the edits have changed.
bool CSystemManager::Load() {
  ScoreHeader* h = m_Doc.GetEditorHeader();
  if (!h || GetCursorDepth(h, kEditRow) < kDepthSystem) return false;
  const StaffList* list = GetStaffList(h, kEditRow);
  const ScorePart* part = GetStoreCursor(h, kEditRow)->m_pPart;
  if (!list || !part) return false;
  m_nCurrentPart = GetPartIndex(h, kEditRow);
  m_nCurrentSystem = GetSystemNumber(h);
  m_PartStaves = part->m_Staves;
  m_nStaffCount = m_PartStaves.m_List.Count();
  m_SystemStaffList = *list;
  m_Templates = h->m_StaveTemplates;
  *m_pTable = h->m_Instruments;
  // Needs the part's staves, the staff count and the system's list, all set just above.
  RebuildActiveList();
  // Maps each staff's present number to its number at load, -1 for none. Insertions and removals
  // shift it, and WritePartData uses it to find the old values of a staff that has moved.
  for (int s = 0; s < kMaxStaffListEntries; ++s) m_aOldIndex[s] = s < m_nStaffCount ? s : -1;
  GetSystemVoiceUse(h, kEditRow, m_nCurrentPart, GetPageIndex(h, kEditRow), GetSystemIndex(h, kEditRow),
                    m_aSystemVoiceUse);
  GetPartVoiceUse(h, kEditRow, m_nCurrentPart, m_aPartVoiceUse);
  const int skip = SystemOfPart(h);
  // A staff counts as shown in the part when this system shows it or another one does; the current
  // system is skipped in that search because m_aActiveVisible already covers it.
  for (int s = 0; s < kMaxStaffListEntries; ++s)
    m_aSuperVisible[s] = s < m_nStaffCount && (m_aActiveVisible[s] || m_Doc.m_pEditor->IsPartStaffShownElsewhere(s, skip));
  // Stays in the numbering of the load: inserting and removing staves does not shift it, so it has
  // to be read through m_aOldIndex.
  std::copy(std::begin(m_aSuperVisible), std::end(m_aSuperVisible), std::begin(m_aWasShown));
  // The switches do not tell which voices hold notes. They all start on, and one that is turned
  // off asks Apply to delete that voice.
  for (auto& voices : m_aVoiceVisible) std::fill(std::begin(voices), std::end(voices), true);
  m_bChangesPending = m_bStaffSetChanged = false;
  return true;
}

// Starts from the part's list, so that a staff this system does not show still has an entry, then
// lays the system's entries over it. If the part has staves 0 to 3 and the system shows 0 and 2,
// entries 0 and 2 come from the system, 1 and 3 from the part.
void CSystemManager::RebuildActiveList() {
  m_ActiveStaffList = m_PartStaves.m_List;
  std::fill(std::begin(m_aActiveVisible), std::end(m_aActiveVisible), false);
  for (int i = 0; i < m_SystemStaffList.Count(); ++i) {
    const int s = m_SystemStaffList.m_aEntry[i].m_nPartStaff;
    if (s >= m_nStaffCount) continue;
    m_ActiveStaffList.m_aEntry[s] = m_SystemStaffList.m_aEntry[i];
    // In the system's list m_nIndex is the place within the system; here the place is the part
    // staff number.
    m_ActiveStaffList.m_aEntry[s].m_nIndex = uint8_t(s);
    m_aActiveVisible[s] = true;
  }
}

bool CSystemManager::CanInsertStaff() const {
  return m_nControlling == kControlSuper && m_nStaffCount > 0 && m_nStaffCount < kMaxStaffListEntries;
}

// Returns the number of the new staff, -1 when refused. The current system's list gets no entry
// for it, so the staff stays hidden there until SetStaffVisible shows it.
int CSystemManager::InsertStaff(int s, bool above) {
  if (!CanInsertStaff()) return -1;
  const int n = m_nStaffCount;
  if (s < 0 || s >= n) s = n - 1, above = false;  // no staff chosen: a copy of the last, appended
  // For s = 2, above gives pos 2 and pushes the copied staff to 3; below gives pos 3 and leaves it
  // at 2. The copied staff thus ends at pos + 1 or pos - 1, matching the 1 or -1 passed to
  // InsertStaffCopy.
  const int pos = above ? s : s + 1;
  VoiceMidiSettings voices[4];
  // Saved before the insertion, after which index s may belong to the new staff.
  std::memcpy(voices, m_PartStaves.m_aVoice[s], sizeof voices);
  if (m_PartStaves.InsertStaffCopy(m_pTable.get(), pos, n, above ? 1 : -1, 0) < 0) return -1;
  // It plays as the staff it copies (the list's insertion leaves the neighbour's settings).
  std::memcpy(m_PartStaves.m_aVoice[pos], voices, sizeof voices);
  NumberPartStaves(m_PartStaves);
  m_SystemStaffList.ShiftPartNumbers(pos, true);
  // The new count must be in place before the slots are opened and the active list is rebuilt,
  // since both depend on it.
  m_nStaffCount = n + 1;
  OpenSlot(m_aSuperVisible, pos, m_nStaffCount);
  OpenSlot(m_aVoiceVisible, pos, m_nStaffCount);
  // OpenSlot cleared the new row, which would mean four hidden voices.
  for (bool& v : m_aVoiceVisible[pos]) v = true;
  OpenSlot(m_aSystemVoiceUse, pos, m_nStaffCount);
  OpenSlot(m_aPartVoiceUse, pos, m_nStaffCount);
  OpenSlot(m_aOldIndex, pos, m_nStaffCount);
  // The cleared value 0 would claim that this is staff 0 of the load; -1 marks it as new.
  m_aOldIndex[pos] = -1;
  RebuildActiveList();
  // m_bStaffSetChanged is left alone, so an insertion does not by itself lead to the loss-of-data
  // question.
  m_bChangesPending = true;
  return pos;
}

// At least one other staff must be shown in some system, so that the removal cannot leave a part
// with hidden staves only.
bool CSystemManager::CanRemoveStaff(int s) const {
  if (m_nControlling != kControlSuper || s < 0 || s >= m_nStaffCount || m_nStaffCount < 2) return false;
  for (int t = 0; t < m_nStaffCount; ++t)
    if (t != s && m_aSuperVisible[t]) return true;
  return false;
}

bool CSystemManager::RemoveStaff(int s) {
  // Beyond CanRemoveStaff, a staff that is still shown is refused: it has to be hidden first.
  if (!CanRemoveStaff(s) || ShownSomewhere(s)) return false;
  const int n = m_nStaffCount;
  RemovePartStaff(m_PartStaves, s);
  // The entry goes before the numbers shift. In the other order staff s + 1 would already be
  // called s, and the search could find the wrong one.
  m_SystemStaffList.Remove(m_SystemStaffList.FindPartStaff(s));
  m_SystemStaffList.ShiftPartNumbers(s, false);
  CloseSlot(m_aSuperVisible, s, n);
  CloseSlot(m_aVoiceVisible, s, n);
  CloseSlot(m_aSystemVoiceUse, s, n);
  CloseSlot(m_aPartVoiceUse, s, n);
  CloseSlot(m_aOldIndex, s, n);
  // CloseSlot left 0 in the freed element, which would stand for staff 0 of the load.
  m_aOldIndex[n - 1] = -1;
  m_nStaffCount = n - 1;
  RebuildActiveList();
  m_bStaffSetChanged = m_bChangesPending = true;
  return true;
}

// Both lists have one entry per part staff, so the same index works whichever of them controls.
const StaffList& CSystemManager::Controlling() const {
  return m_nControlling == kControlSuper ? m_PartStaves.m_List : m_ActiveStaffList;
}

StaffListEntry* CSystemManager::ControllingEntry(int s) {
  if (s < 0 || s >= m_nStaffCount) return nullptr;
  return m_nControlling == kControlSuper ? &m_PartStaves.m_List.m_aEntry[s] : &m_ActiveStaffList.m_aEntry[s];
}

void CSystemManager::SetStaffVisible(int s, bool visible) {
  if (s < 0 || s >= m_nStaffCount || m_aActiveVisible[s] == visible) return;
  // The entry in m_ActiveStaffList stays, so showing the staff again brings back its spacing and
  // instruments. m_aSuperVisible stays set too, as other systems may show the staff.
  if (!visible) {
    m_SystemStaffList.Remove(m_SystemStaffList.FindPartStaff(s));
    m_aActiveVisible[s] = false;
  } else {
    // The system's list is kept in part staff order: with staves 0, 1 and 4 shown, staff 3 goes in
    // at place 2.
    int at = 0;
    while (at < m_SystemStaffList.Count() && m_SystemStaffList.m_aEntry[at].m_nPartStaff < s) ++at;
    // When the list refuses the entry, nothing is marked as shown or changed.
    if (m_SystemStaffList.Insert(at, &m_ActiveStaffList, s) < 0) return;
    m_SystemStaffList.m_aEntry[at].m_nPartStaff = uint8_t(s);
    // The entries behind the new one have moved down a place, so all places are numbered again.
    for (int i = 0; i < m_SystemStaffList.Count(); ++i) m_SystemStaffList.m_aEntry[i].m_nIndex = uint8_t(i);
    m_aActiveVisible[s] = m_aSuperVisible[s] = true;
  }
  m_bStaffSetChanged = m_bChangesPending = true;
}

void CSystemManager::SetStaffName(int s, const std::string& name) {
  if (s < 0 || s >= m_nStaffCount) return;
  const std::string n = Trimmed(name);
  // Names of up to 15 characters are their own short name; one of 16 becomes its first 14
  // characters and a full stop, 15 in all.
  const std::string shortName = n.size() > size_t(kShortNameChars) ? n.substr(0, kShortNameChars - 1) + "." : n;
  m_PartStaves.SetStaffNames(s, n.c_str(), shortName.c_str(), m_pTable.get());
  m_bChangesPending = true;
}

// The part's staves come first, then the instrument table. Two staves share one choice when both
// their names, ignoring case, and their four instruments agree. In each choice one of staff and
// instrument is -1, which tells AssignPartName where the values come from.
std::vector<CSystemManager::NameChoice> CSystemManager::NameChoices() const {
  std::vector<NameChoice> out;
  const StaffListEntry* entries = m_PartStaves.m_List.m_aEntry;
  for (int t = 0; t < m_nStaffCount; ++t) {
    const std::string name = m_PartStaves.GetStaffName(t, m_pTable.get());
    bool again = false;
    for (int u = 0; u < t && !again; ++u)
      again = SameNameIgnoringCase(m_PartStaves.GetStaffName(u, m_pTable.get()), name) &&
              std::memcmp(entries[u].m_aInstrument, entries[t].m_aInstrument, sizeof entries[t].m_aInstrument) == 0;
    if (!again) out.push_back({name, t, -1});
  }
  for (int i = 0; i < m_pTable->Count(); ++i) out.push_back({m_pTable->GetName(i), -1, i});
  return out;
}

void CSystemManager::AssignPartName(int s, const std::string& typed) {
  if (s < 0 || s >= m_nStaffCount) return;
  const std::string name = Trimmed(typed);
  const std::vector<NameChoice> choices = NameChoices();
  // The first match wins, so a staff of the part goes before an instrument of the same name.
  const auto choice = std::find_if(choices.begin(), choices.end(),
                                   [&](const NameChoice& c) { return SameNameIgnoringCase(c.name, name); });
  // A name that matches no choice only renames the staff; its instruments and voice settings stay.
  if (choice == choices.end()) return SetStaffName(s, name);
  StaffListEntry& entry = m_PartStaves.m_List.m_aEntry[s];
  if (choice->staff >= 0) {
    const int t = choice->staff;
    m_PartStaves.m_aStaff[s] = m_PartStaves.m_aStaff[t];
    std::memcpy(entry.m_aInstrument, m_PartStaves.m_List.m_aEntry[t].m_aInstrument, sizeof entry.m_aInstrument);
    std::memcpy(m_PartStaves.m_aVoice[s], m_PartStaves.m_aVoice[t], sizeof m_PartStaves.m_aVoice[s]);
  } else {
    m_PartStaves.SetStaffInstrument(s, choice->instrument, m_pTable.get());
    // All four voices take the chosen instrument, and the flag byte of each is set with it.
    for (int v = 0; v < 4; ++v) {
      entry.m_aInstrument[v] = uint8_t(choice->instrument);
      m_PartStaves.m_aVoice[s][v].m_aBytes[kVoiceProgramFromInstrument] = 1;
    }
  }
  // The lists Apply takes the voice templates from play the new ones too.
  std::memcpy(m_ActiveStaffList.m_aEntry[s].m_aInstrument, entry.m_aInstrument, sizeof entry.m_aInstrument);
  // FindPartStaff gives a negative result for a staff this system does not show; there is then no
  // system entry to update.
  if (const int i = m_SystemStaffList.FindPartStaff(s); i >= 0)
    std::memcpy(m_SystemStaffList.m_aEntry[i].m_aInstrument, entry.m_aInstrument, sizeof entry.m_aInstrument);
  m_bChangesPending = true;
}

void CSystemManager::SetStaffShortName(int s, const std::string& shortName) {
  if (s < 0 || s >= m_nStaffCount) return;
  m_PartStaves.SetStaffShortName(s, Trimmed(shortName).c_str(), m_pTable.get());
  m_bChangesPending = true;
}

void CSystemManager::SetVoiceProgram(int s, int v, int program) {
  if (s < 0 || s >= m_nStaffCount || v < 0 || v > 3 || GetVoiceProgram(s, v) == program) return;
  SetTemplateVoiceProgram(s, v, program, &m_PartStaves);
  m_bChangesPending = true;
}

bool CSystemManager::SetLineSpacing(int s, int height) {
  StaffListEntry* e = ControllingEntry(s);
  if (!e || height < kMinSpacing || height > kMaxSpacing) return false;
  // Staves refer to templates by number and may share one, so the template itself is not altered:
  // the staff is pointed at one with the same lines and third and the new height, which is added
  // if the table has none.
  const StaveTemplate& t = m_Templates.m_aTemplate[std::min<int>(e->m_nTemplate, kMaxStaveTemplates - 1)];
  int at = m_Templates.Find(t.m_nLines, height, t.m_nThird);
  if (at < 0) at = m_Templates.Add(t.m_nLines, height, t.m_nThird);
  if (at < 0) return false;  // a full table keeps the staff's template
  e->m_nTemplate = uint8_t(at);
  // Apply writes systems from m_SystemStaffList, so a change to the active list has to reach it
  // here. When the part's list controls, ShareListValues carries the value over at Apply.
  if (m_nControlling == kControlActive)
    if (const int i = m_SystemStaffList.FindPartStaff(s); i >= 0) m_SystemStaffList.m_aEntry[i].m_nTemplate = uint8_t(at);
  m_bChangesPending = true;
  return true;
}

// The value goes into the controlling entry and, when the active list controls, into the system's
// own entry as well, as in SetLineSpacing.
bool CSystemManager::SetStaffSpacing(int s, int spacing) {
  StaffListEntry* e = ControllingEntry(s);
  if (!e || spacing < kMinSpacing || spacing > kMaxSpacing) return false;
  e->m_nSpacing = int16_t(spacing);
  if (m_nControlling == kControlActive)
    if (const int i = m_SystemStaffList.FindPartStaff(s); i >= 0) m_SystemStaffList.m_aEntry[i].m_nSpacing = int16_t(spacing);
  m_bChangesPending = true;
  return true;
}

std::string CSystemManager::GetStaffName(int s) const { return m_PartStaves.GetStaffName(s, m_pTable.get()); }
std::string CSystemManager::GetStaffShortName(int s) const {
  return m_PartStaves.GetStaffShortName(s, m_pTable.get());
}
int CSystemManager::GetVoiceProgram(int s, int v) const {
  // The qualifier is needed: inside the class the member of the same name hides the free function.
  return vuvoze::GetVoiceProgram(s, v, m_pTable.get(), &m_PartStaves);
}
bool CSystemManager::VoiceUsed(int s, int v) const {
  if (s < 0 || s >= m_nStaffCount || v < 0 || v > 3) return false;
  // The part's list asks about use in the whole part, the active list about the current system
  // alone.
  return (m_nControlling == kControlSuper ? m_aPartVoiceUse : m_aSystemVoiceUse)[s][v] != 0;
}
int CSystemManager::GetLineSpacing(int s) const {
  if (s < 0 || s >= m_nStaffCount) return 0;
  return m_Templates.HeightOf(Controlling().m_aEntry[s].m_nTemplate);
}
int CSystemManager::GetStaffSpacing(int s) const {
  return s < 0 || s >= m_nStaffCount ? 0 : Controlling().m_aEntry[s].m_nSpacing;
}

// Each entry takes its values from the current system's entry for the same part staff, else from
// the controlling list; a number found in neither is left as it is. The list must already use the
// new staff numbers, so Apply calls this after WritePartData.
void CSystemManager::WriteSystemStaves(StaffList& list, unsigned options) const {
  for (int i = 0; i < list.Count(); ++i) {
    StaffListEntry& e = list.m_aEntry[i];
    const int own = m_SystemStaffList.FindPartStaff(e.m_nPartStaff);
    const StaffListEntry* from = own >= 0 ? &m_SystemStaffList.m_aEntry[own]
                                 : e.m_nPartStaff < m_nStaffCount ? &Controlling().m_aEntry[e.m_nPartStaff]
                                                                  : nullptr;
    if (!from) continue;
    if (options & kApplyVoices) std::memcpy(e.m_aInstrument, from->m_aInstrument, sizeof e.m_aInstrument);
    if (options & kApplySpacing) {
      e.m_nTemplate = from->m_nTemplate;
      e.m_nSpacing = from->m_nSpacing;
    }
  }
}

void CSystemManager::WritePartData(ScoreHeader* h, unsigned options, bool spacingToPart) {
  PartStaves& staves = GetStoreCursor(h, kEditRow)->m_pPart->m_Staves;
  // A full copy, because the next assignment overwrites the staves that the loop below still has
  // to read.
  const PartStaves old = staves;
  const int oldCount = old.m_List.Count();
  staves = m_PartStaves;
  // A staff that was there when the dialog loaded keeps what the options do not name; its
  // number may have moved with staves inserted or removed since.
  int map[kMaxStaffListEntries];
  std::fill(std::begin(map), std::end(map), -1);
  bool moved = oldCount != m_nStaffCount;
  for (int i = 0; i < m_nStaffCount; ++i) {
    // After a staff was inserted at 1 among three, m_aOldIndex is {0, -1, 1, 2} and the map
    // becomes {0, 2, 3}. The new staff, at -1, is skipped and keeps all its values whatever the
    // options say.
    const int o = m_aOldIndex[i];
    if (o < 0 || o >= oldCount) continue;
    map[o] = i;
    moved |= o != i;
    StaffListEntry& e = staves.m_List.m_aEntry[i];
    const StaffListEntry& was = old.m_List.m_aEntry[o];
    if (!(options & kApplyNames)) staves.m_aStaff[i] = old.m_aStaff[o];
    if (!(options & kApplyVoices)) {
      std::memcpy(e.m_aInstrument, was.m_aInstrument, sizeof e.m_aInstrument);
      std::memcpy(staves.m_aVoice[i], old.m_aVoice[o], sizeof staves.m_aVoice[i]);
    }
    // Spacing reaches the part's list only for the two wide scopes; for a single system or the
    // systems after it, the part keeps its old values.
    if (!(options & kApplySpacing) || !spacingToPart) {
      e.m_nTemplate = was.m_nTemplate;
      e.m_nSpacing = was.m_nSpacing;
    }
  }
  // Done before Apply writes the systems, whose new lists already use the new numbers.
  if (moved) RenumberSystems(h, m_nCurrentPart, map);
  // New staves' voices get channels of their own.
  if (oldCount != m_nStaffCount) AssignVoiceChannels(h);
}

// When the active list controls, a wide scope copies it into the part's list, and a narrow scope
// copies nothing. When the part's list controls, its values go to the staves that the current
// system shows, whatever the scope.
void CSystemManager::ShareListValues(int scope, unsigned options) {
  // The values go between the lists as the controlling system says.
  const bool wide = scope == kApplyToAll || scope == kApplyToSuperSystem;
  if (m_nControlling == kControlActive && wide) {
    for (int s = 0; s < m_nStaffCount; ++s) {
      StaffListEntry& part = m_PartStaves.m_List.m_aEntry[s];
      const StaffListEntry& active = m_ActiveStaffList.m_aEntry[s];
      if (options & kApplyVoices) std::memcpy(part.m_aInstrument, active.m_aInstrument, sizeof part.m_aInstrument);
      if (options & kApplySpacing) part.m_nTemplate = active.m_nTemplate, part.m_nSpacing = active.m_nSpacing;
    }
  } else if (m_nControlling == kControlSuper) {
    for (int i = 0; i < m_SystemStaffList.Count(); ++i) {
      StaffListEntry& e = m_SystemStaffList.m_aEntry[i];
      if (e.m_nPartStaff >= m_nStaffCount) continue;
      const StaffListEntry& part = m_PartStaves.m_List.m_aEntry[e.m_nPartStaff];
      if (options & kApplyVoices) std::memcpy(e.m_aInstrument, part.m_aInstrument, sizeof e.m_aInstrument);
      if (options & kApplySpacing) e.m_nTemplate = part.m_nTemplate, e.m_nSpacing = part.m_nSpacing;
    }
  }
}

void CSystemManager::SetVoiceVisible(int s, int v, bool visible) {
  if (s < 0 || s >= m_nStaffCount || v < 0 || v > 3 || m_aVoiceVisible[s][v] == visible) return;
  m_aVoiceVisible[s][v] = visible;
  // Hiding a voice leads to the loss-of-data question, because Apply deletes its notes; showing it
  // again does not withdraw the question.
  if (!visible) m_bStaffSetChanged = true;
  m_bChangesPending = true;
}

// Available only while the active list controls, null otherwise. It changes the dialog's own
// copies as well: the lists share their values, and m_aSuperVisible is narrowed to the staves this
// system shows.
std::unique_ptr<NewScoreSelection> CSystemManager::MakeNewScoreSelection(int scope, unsigned options) {
  if (m_nControlling != kControlActive) return nullptr;
  ShareListValues(scope, options);
  auto out = std::make_unique<NewScoreSelection>();
  out->m_nStaves = m_nStaffCount;
  for (int s = 0; s < m_nStaffCount; ++s) {
    // The staves this system shows are the ones the new score takes.
    m_aSuperVisible[s] = m_aActiveVisible[s];
    out->m_aChosen[s] = m_aActiveVisible[s];
    // Without the visibility option the hidden voices are kept in the new score.
    for (int v = 0; v < 4; ++v) out->m_aRemoveVoices[s][v] = (options & kApplyVisibility) && !m_aVoiceVisible[s][v];
  }
  out->m_nOptions = options | kApplyNames;
  out->m_bApplyToAll = scope == kApplyToAll;
  out->m_StaffList = m_SystemStaffList;
  out->m_PartStaves = m_PartStaves;
  out->m_Templates = m_Templates;
  *out->m_pInstruments = *m_pTable;
  return out;
}

bool CSystemManager::Apply(int scope, unsigned options) {
  // Refused before anything is changed, so that no system can be written with an empty staff list.
  if (options & kApplyVisibility) {
    bool any = false;
    for (int s = 0; s < m_nStaffCount; ++s) any |= m_aActiveVisible[s];
    if (!any) {
      MessageBoxId(kStrNoStaffChecked, kMbOk | kMbIconStop);
      return false;
    }
  }
  // Has to come first: WritePartData and WriteSystemStaves below read the lists it brings into
  // step.
  ShareListValues(scope, options);
  const bool wide = scope == kApplyToAll || scope == kApplyToSuperSystem;
  for (int s = 0; s < kMaxStaffListEntries; ++s)
    m_aFresh[s] = s < m_nStaffCount && (m_aOldIndex[s] < 0 || !m_aWasShown[m_aOldIndex[s]]);

  Ui().WaitCursor(true);
  bool ok = false;
  std::vector<std::pair<int, int>> places;  // page and system of each system of the scope
  std::vector<int> numbers;                  // and its number in the part
  // Those of them that show other staves now, counted across the part's pages (the lay-out
  // may move them to other pages): the staves new to them take heads and barlines. (A staff
  // the current system shows already may still be new to the others of "All".)
  std::vector<int> reshaped;
  {
    CScoreContext work(m_Doc.m_pStore, nullptr);
    if (m_Doc.BeginStructureEdit(work)) {
      ScoreHeader* h = work.GetScore();
      h->m_StaveTemplates = m_Templates;
      h->m_Instruments = *m_pTable;
      // Renumbers the staves in the existing systems, which must happen before their lists are
      // compared with or replaced by lists in the new numbering.
      WritePartData(h, options, wide);
      if ((options & (kApplyVisibility | kApplyVoices | kApplySpacing)) && scope != kApplyToSuperSystem) {
        const int current = SystemOfPart(h);
        // With the current system at 4, the system scope covers 4 to 4, the scope that goes on
        // from it covers 4 to the end, and the others start at 0.
        const int first = scope == kApplyToSystem || scope == kApplyToSystemPlus ? current : 0;
        const int last = scope == kApplyToSystem ? current : 1 << 30;
        // The loop below moves row 0 through the systems; these two bring it back afterwards.
        const int page = GetPageIndex(h, kEditRow), system = GetSystemIndex(h, kEditRow);
        // The places are gathered before any system is changed, so the walk does not run over
        // lists that are being replaced.
        ForEachPartSystem(h, kWalkRow, m_nCurrentPart, [&](int n) {
          if (n >= first && n <= last) {
            places.emplace_back(GetPageIndex(h, kWalkRow), GetSystemIndex(h, kWalkRow));
            numbers.push_back(n);
          }
        });
        LeaveToHeader(h, kWalkRow);
        for (size_t k = 0; k < places.size(); ++k) {
          const auto [g, s] = places[k];
          if (!LeaveToHeader(h, kEditRow) || !GoToPart(h, kEditRow, m_nCurrentPart) || !GoToPage(h, kEditRow, g) ||
              !GoToSystem(h, kEditRow, s))
            continue;
          if (options & kApplyVisibility) {
            // With visibility chosen, each system of the scope takes the whole staff list of the
            // current one; otherwise a system keeps its staves, and its own list just takes voices
            // and spacing.
            StaffList list = m_SystemStaffList;
            WriteSystemStaves(list, options);
            const StaffList* was = GetStaffList(h, kEditRow);
            // Compared before SetSystemStaffList replaces the list, after which the difference
            // would be gone.
            if (!was || !ShowsSameStaves(*was, list)) reshaped.push_back(numbers[k]);
            work.SetSystemStaffList(&list, kDepthSystem);
          } else if (StaffList* own = GetOwnStaffList(h, kEditRow); own && own->m_nSystemsPerPage) {
            WriteSystemStaves(*own, options);
          }
        }
        LeaveToHeader(h, kEditRow);
        // Under this scope all systems have just been given the same staves, so a staff missing
        // from that list can leave the part altogether.
        if (scope == kApplyToAll && (options & kApplyVisibility)) {
          GoToPart(h, kEditRow, m_nCurrentPart);
          DropUnshownStaves(h);
          LeaveToHeader(h, kEditRow);
        }
        GoToPart(h, kEditRow, m_nCurrentPart) && GoToPage(h, kEditRow, page) && GoToSystem(h, kEditRow, system) &&
            GoToStaff(h, kEditRow, 0);
      }
      m_Doc.EndStructureEdit(work, true, nullptr);
      ok = !m_Doc.m_bStructureEditFailed;
    }
  }
  if (ok && !reshaped.empty()) {
    // The passes work on the version just made, so that one Undo takes the whole change back.
    ScoreHeader* h = m_Doc.GetEditorHeader();
    // A staff that no system showed before (a new one) has no clef in force: it takes the
    // head of its neighbour, which may give it when it had been shown, and the system's
    // barlines.
    bool headSource[kMaxStaffListEntries];
    for (const int n : reshaped) {
      // Filled anew for each system, so every system starts from the same choice of staves that
      // may give a head.
      for (int k = 0; k < kMaxStaffListEntries; ++k) headSource[k] = !m_aFresh[k];
      if (GoToPartSystem(h, kEditRow, m_nCurrentPart, n)) {
        FixStaffStartSymbols(*m_Doc.m_pEditor, m_aFresh, headSource);
        UpdateBarlines(h, kSystemLevel, false);
        if (GoToStaff(h, kEditRow, 0)) LayoutBarlines(*m_Doc.m_pEditor, kSystemLevel);
      }
    }
    // The staves that a system shows again begin with the clef, key and time in force.
    LeaveToHeader(h, kEditRow);
    if (GoToPart(h, kEditRow, m_nCurrentPart) && GoToPage(h, kEditRow, 0) && GoToSystem(h, kEditRow, 0) &&
        GoToStaff(h, kEditRow, 0)) {
      UnifyClefs(*m_Doc.m_pEditor, true);
      UnifyKeySignatures(*m_Doc.m_pEditor, true);
      UnifyTimeSignatures(*m_Doc.m_pEditor, true);
      UpdateStaffVoiceLinks(h, kEditRow);
    }
  }
  // Must run before Load, which turns all voice switches on again.
  if (ok && (options & kApplyVisibility) && scope != kApplyToSuperSystem) RemoveHiddenVoices(scope);
  ScoreHeader* h = m_Doc.GetEditorHeader();
  if (ok) {
    LeaveToHeader(h, kEditRow);
    if (GoToPart(h, kEditRow, m_nCurrentPart)) {
      if (PartStaves* staves = m_Doc.m_pEditor->GetPartStaves(kEditRow)) UpdateBracketMarks(staves->m_List);
      ApplyBracketsToSystems(*m_Doc.m_pEditor, kEditRow);
    }
    ScoreMidi().RebuildScoreMidi(h, kEditRow, kWholeScoreProgress);
  }
  // Load reads from row 0, so the system that was current has to be reached first. Both run after
  // a failure too, and the dialog then shows the score's values in place of the edits.
  GoToSystemNumber(h, m_nCurrentSystem);
  Load();
  Ui().WaitCursor(false);
  m_Doc.UpdateAllViews(nullptr, 0);
  return ok;
}

void CSystemManager::DropUnshownStaves(ScoreHeader* h) {
  ScorePart* part = GetStoreCursor(h, kEditRow)->m_pPart;
  if (!part) return;
  PartStaves* staves = &part->m_Staves;
  const int n = staves->m_List.Count();
  bool keep[kMaxStaffListEntries] = {};
  for (int i = 0; i < m_SystemStaffList.Count(); ++i)
    if (m_SystemStaffList.m_aEntry[i].m_nPartStaff < n) keep[m_SystemStaffList.m_aEntry[i].m_nPartStaff] = true;
  int map[kMaxStaffListEntries];
  int kept = 0;
  // With four staves of which 0 and 2 are kept, the map is {0, -1, 1, -1}.
  for (int i = 0; i < kMaxStaffListEntries; ++i) map[i] = i < n && keep[i] ? kept++ : -1;
  // Nothing to drop, or nothing that would remain: a part is not emptied here.
  if (kept == n || kept == 0) return;
  // From the last staff to the first, so that a removal does not shift the numbers still to be
  // visited.
  for (int i = n - 1; i >= 0; --i)
    if (!keep[i]) {
      RemovePartStaff(*staves, i);
      // The voice switches follow the staves to their new numbers.
      CloseSlot(m_aVoiceVisible, i, n);
      CloseSlot(m_aFresh, i, n);
    }
  RenumberSystems(h, m_nCurrentPart, map);
}

void CSystemManager::RemoveHiddenVoices(int scope) {
  int off[kMaxStaffListEntries][4] = {};
  bool any = false;
  for (int s = 0; s < kMaxStaffListEntries; ++s)
    for (int v = 0; v < 4; ++v) any |= (off[s][v] = !m_aVoiceVisible[s][v]) != 0;
  if (!any) return;
  // In the version the structure edit made, so that one Undo takes the notes back with it.
  ScoreHeader* h = m_Doc.GetEditorHeader();
  // The deletion takes its range from row 0, so row 0 must stand on the current system; if that
  // cannot be reached, nothing is deleted.
  if (!GoToSystemNumber(h, m_nCurrentSystem)) return;
  // The scope codes are the removal's levels (System 128, System + 4, the part 32), but for
  // "All", which is the whole part here.
  const int level = scope == kApplyToAll ? kApplyToPart : scope;
  DeleteVoicesAtLevel(*m_Doc.m_pEditor, level, off);
}

// The question comes up only when visibility is to be applied and a staff was shown, hidden or
// removed, or a voice hidden. The first button changes nothing here and tells the caller to make a
// new score. The second applies to this score, as does a question that is no longer shown. A
// cancelled question and a failed Apply give the same refusal.
ApplyAnswer CSystemManager::ApplyWithQuestion(int scope, unsigned options) {
  if ((options & kApplyVisibility) && m_bStaffSetChanged) {
    const int answer =
        ShowOnceMessageBox(ProgramOptions(), kLossOfDataQuestionBit,
                           {LoadString(kStrLossOfData),
                            LoadString(kStrLossCheck),
                            kMbYesNoCancel | kMbIconQuestion,
                            {LoadString(kStrLossOkNew), LoadString(kStrLossOk), LoadString(kStrLossCancel)}});
    if (answer == kIdCancel) return kApplyRefused;
    if (answer == kIdYes) return kApplyToNewScore;
  }
  return Apply(scope, options) ? kApplyDone : kApplyRefused;
}

}  // namespace vuvoze
