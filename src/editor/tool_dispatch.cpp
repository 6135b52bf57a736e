// The tool dispatcher: every palette action reaches the routine of its tool's family here,
// in the edit mode of the palettes, and afterwards the beams and the staff's sequence are
// brought up to date and the routine's result becomes the area the views redraw.
//
// A family whose tools are not built yet has no routine in the table: its tools answer
// "nothing changed" until the routine is entered there.

#include <algorithm>
#include <string_view>

#include "editor/beam_cleanup.h"
#include "editor/layout_dispatch.h"
#include "editor/palette_symbols.h"
#include "editor/score_editor.h"
#include "scoremidi/score_midi_api.h"
#include "store/program_options.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/store.h"
#include "store/symbol_cursor.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {

namespace {

constexpr int kToolCluster = 16409;

// Families by their ids, in dispatch order: the first whose test holds takes the id.
// besideStaff: the family's symbols are drawn beside the staff they belong to, where the user
// puts them (marks, lines, texts) or on the note clicked; the others stand on the staff's
// lines (notes with their ledger lines, clefs, signatures, barlines) or under it (lyrics, in
// the verse lines of the staff above them), where the active staff decides.
struct FamilyIds {
  const char* name;
  bool (*holds)(int id);
  bool besideStaff;
};

bool InRange(int id, int first, int last) { return id >= first && id <= last; }
template <size_t N>
bool InList(int id, const int (&list)[N]) {
  return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

constexpr int kArticulationIds[] = {16434, 16435, 16437, 16438, 16441, 16442, 16443, 16444,
                                    16445, 16446, 16432, 16433, 16439, 16548, 16549, 16550};
constexpr int kTupletIds[] = {16498, 16499, 16500, 16501, 16502, 16561, 16503};

const FamilyIds kFamilyIds[] = {
    {"clefs", [](int id) { return InRange(id, 16447, 16455) || id == 16553; }, false},
    {"barlines", [](int id) { return InRange(id, 16456, 16461); }, false},
    {"endings", [](int id) { return id == 16468 || id == 16469; }, true},
    {"repeat marks", [](int id) { return g_RepeatTable.FindCommand(id) >= 0; }, true},
    {"notes and rests", [](int id) { return InRange(id, 16400, 16408) || InRange(id, 16422, 16431); }, false},
    {"time signatures", [](int id) { return InRange(id, 16474, 16481) || id == 16497; }, false},
    {"key signatures", [](int id) { return InRange(id, 16482, 16496); }, false},
    {"articulations", [](int id) { return InList(id, kArticulationIds); }, true},
    {"accidentals", [](int id) { return InRange(id, 16416, 16420); }, true},
    {"ties", [](int id) { return id == 16414 || id == 16415; }, true},
    {"tempo words", [](int id) { return InRange(id, 16518, 16525); }, true},
    {"tuplets", [](int id) { return InList(id, kTupletIds); }, true},
    {"hairpins", [](int id) { return id == 16504 || id == 16505; }, true},
    {"slurs", [](int id) { return id == 16436; }, true},
    {"arpeggios", [](int id) { return id == 16556; }, true},
    {"glissandi", [](int id) { return id == 16557; }, true},
    {"trills", [](int id) { return id == 16440; }, true},
    {"texts", [](int id) { return id == 16529; }, true},
    {"lyrics", [](int id) { return id == 16530; }, false},
    {"guitar chords", [](int id) { return id == 16531; }, true},
    {"pedal lines", [](int id) { return id == 16534 || id == 16535; }, true},
    {"marks", [](int id) { return g_MarkTable.FindCommand(id) >= 0; }, true},
    {"line marks", [](int id) { return g_LineTable.FindCommand(id) >= 0; }, true},
    {"dynamics", [](int id) { return g_DynamicTable.FindCommand(id) >= 0; }, true},
    {"metronome marks", [](int id) { return id == 16528; }, true},
};

// Why a tool changed nothing, by mode and family, when its routine gave no reason of its own
// (string ids; %1 the tool's name).
constexpr uint32_t kIdsRefusedNoNote = 65370;       // a mark that goes on a note, none there
constexpr uint32_t kIdsRefusedFewChords = 65371;    // a band that misses the chords it spans
constexpr uint32_t kIdsRefusedPlace = 65373;        // Insert: no place for it at the click
constexpr uint32_t kIdsRefusedNoneToChange = 65374;
constexpr uint32_t kIdsRefusedNoneToDelete = 65375;

uint32_t FamilyRefusal(std::string_view family, uint32_t editMode) {
  if (editMode == kModeChange) return kIdsRefusedNoneToChange;
  if (editMode == kModeDeleteGroup) return kIdsRefusedNoneToDelete;
  if (editMode != kModeInsert) return 0;
  for (std::string_view onNote : {"articulations", "accidentals", "ties", "trills", "arpeggios", "glissandi"})
    if (family == onNote) return kIdsRefusedNoNote;
  for (std::string_view band : {"slurs", "hairpins", "tuplets", "line marks"})
    if (family == band) return kIdsRefusedFewChords;
  return kIdsRefusedPlace;
}

// The graph of the controller panes that a mark tool's success leaves stale: the staff's
// velocity graph (dynamics, hairpins, crescendo lines and articulations change how its notes
// play) or
// the score's tempo graph (tempo words, ritenutos and accelerandos change its tempo; a
// metronome mark warns by itself, since the Properties mode edits it too).
enum StaleGraph { kNoGraph, kVelocityGraph, kTempoGraph };

StaleGraph GraphStaleAfter(std::string_view family, int toolId) {
  if (family == "dynamics" || family == "hairpins" || family == "articulations") return kVelocityGraph;
  if (family == "tempo words") return kTempoGraph;
  if (family != "line marks") return kNoGraph;
  const uint32_t tag = g_LineTable.GetEntry(g_LineTable.FindCommand(toolId)).tag;
  if (tag == kTagCrescendo) return kVelocityGraph;
  return tag == kTagRitardando || tag == kTagAccelerando ? kTempoGraph : kNoGraph;
}

}  // namespace

void CScoreEditor::RedrawStaffPanes() {
  InvalidateControllerPanes(kEditRow, true, ControllerViewSettings::FromBlock(ScoreViewSettings(GetScore())));
}

void CScoreEditor::WarnTempoGraph() {
  WarnTempoGraphOutdated(ControllerViewSettings::FromBlock(ScoreViewSettings(GetScore())), ProgramOptions());
}

const std::vector<CScoreEditor::ToolFamily>& CScoreEditor::ToolFamilies() {
  // The routines of the families; null while a family's tools are not built.
  static const std::vector<ToolFamily> families = [] {
    std::vector<ToolFamily> f;
    for (const FamilyIds& ids : kFamilyIds) f.push_back({ids.name, nullptr});
    auto enter = [&f](const char* name, FamilyRoutine routine) {
      for (ToolFamily& family : f)
        if (std::string_view(family.name) == name) family.routine = routine;
    };
    enter("notes and rests", &CScoreEditor::ApplyNoteTool);
    enter("accidentals", &CScoreEditor::ApplyAccidentalTool);
    enter("clefs", &CScoreEditor::ApplyClefTool);
    enter("key signatures", &CScoreEditor::ApplyKeySignatureTool);
    enter("time signatures", &CScoreEditor::ApplyTimeSignatureTool);
    enter("ties", &CScoreEditor::ApplyTieTool);
    enter("slurs", &CScoreEditor::ApplySlurTool);
    enter("tuplets", &CScoreEditor::ApplyTupletTool);
    enter("barlines", &CScoreEditor::ApplyBarlineTool);
    enter("repeat marks", &CScoreEditor::ApplyRepeatMarkTool);
    enter("endings", &CScoreEditor::ApplyEndingTool);
    enter("dynamics", &CScoreEditor::ApplyDynamicTool);
    enter("tempo words", &CScoreEditor::ApplyTempoWordTool);
    enter("hairpins", &CScoreEditor::ApplyHairpinTool);
    enter("articulations", &CScoreEditor::ApplyArticulationTool);
    enter("marks", &CScoreEditor::ApplyMarkTool);
    enter("line marks", &CScoreEditor::ApplyTextMarkTool);
    enter("pedal lines", &CScoreEditor::ApplyPedalTool);
    enter("trills", &CScoreEditor::ApplyTrillTool);
    enter("arpeggios", &CScoreEditor::ApplyArpeggioTool);
    enter("glissandi", &CScoreEditor::ApplyGlissandoTool);
    enter("guitar chords", &CScoreEditor::ApplyGuitarChordTool);
    enter("metronome marks", &CScoreEditor::ApplyMetronomeTool);
    enter("texts", &CScoreEditor::ApplyTextTool);
    enter("lyrics", &CScoreEditor::ApplyLyricTool);
    return f;
  }();
  return families;
}

const CScoreEditor::ToolFamily* CScoreEditor::FindToolFamily(int toolId) {
  const std::vector<ToolFamily>& families = ToolFamilies();
  for (size_t i = 0; i < std::size(kFamilyIds); ++i)
    if (kFamilyIds[i].holds(toolId)) return &families[i];
  return nullptr;
}

bool CScoreEditor::ToolPlacesBesideStaff(int toolId) {
  for (const FamilyIds& ids : kFamilyIds)
    if (ids.holds(toolId)) return ids.besideStaff;
  return false;
}

int CScoreEditor::ApplyTool(int toolId, Rect* rect, const CZoomRatio* zoom) {
  m_nRefusal = 0;
  ScoreHeader* h = GetScore();
  ScoreMidi().BuildScoreMidiIfNeeded(m_pStore, h);
  const uint32_t mode = GetPaletteMode();
  const uint32_t editMode = mode & kEditModeMask;
  if (editMode == kModeDeleteAny) return DeleteAnyAtPoint(rect->left, rect->top);
  if (editMode == kModeProperties) {
    const int result = ShowPropertiesAtPoint(rect->left, rect->top);
    if (result > 0) RedrawStaffPanes();
    return result;
  }
  if ((mode & kModeShiftChange) || toolId == kToolCluster) return ChangeNoteAtPoint(toolId, rect);
  if (toolId == 0) {
    const int done = RelayoutAtPoint(*this, {rect->left, rect->top}, m_nPressButtons);
    return done == kRelayoutDone ? kToolChangedAll : kToolNothing;
  }
  const ToolFamily* family = FindToolFamily(toolId);
  if (!family) return kToolNoFamily;
  // Edit Shape's write-back is shared by every family until its own routine takes it over.
  if (editMode == kModeEditShape && m_nShapeItem >= 0 && !family->routine) return PlaceShapeItem();
  if (!family->routine) return kToolNothing;
  const int result = (this->*family->routine)(toolId, rect, zoom);
  if (result <= 0 && !m_nRefusal) m_nRefusal = FamilyRefusal(family->name, editMode);
  if (result > 0) {
    const StaleGraph stale = GraphStaleAfter(family->name, toolId);
    if (stale == kVelocityGraph) RedrawStaffPanes();
    if (stale == kTempoGraph) WarnTempoGraph();
  }
  return result;
}

bool CScoreEditor::ApplyToolAndUpdate(int toolId, Rect* rect, const CZoomRatio* zoom) {
  // The second end of a spanner whose anchor was picked with M held: the spanner runs from the
  // anchor to the point (the chords between are selected already).
  if (m_bSpannerAnchor && IsSpannerTool(toolId))
    *rect = {m_ptSpannerAnchor.x, m_ptSpannerAnchor.y, rect->left, rect->top};
  m_bSpannerAnchor = false;
  IScoreMidi& midi = ScoreMidi();
  const bool sync = EnableMidiSync(StoreOf(GetScore()), false);
  const int result = ApplyTool(toolId, rect, zoom);
  EnableMidiSync(StoreOf(GetScore()), sync);
  ScoreHeader* h = GetScore();
  auto convertStaff = [&] {
    midi.UpdateMidiForStaff(h, kEditRow, vuvoze::GetStaffIndex(h, kEditRow), vuvoze::GetSystemIndex(h, kEditRow),
                            vuvoze::GetPageIndex(h, kEditRow), vuvoze::GetPartIndex(h, kEditRow), 0);
  };
  if (vuvoze::GetStaffIndex(h, kEditRow) >= 0) {
    midi.SplitBeamsAtBarlines(h, kEditRow);
    convertStaff();
    if (midi.RenumberBeamGroups(h, kEditRow)) {
      midi.RecomputeBeamedStems(h, kEditRow);
      convertStaff();
    }
    CleanUpBeams(*this, kEditRow);
  }
  if (result != kToolNothing && result != kToolNoFamily) m_nEditPosition = GetRowPosition(kEditRow);
  // (The undo bracket switches the store's recording on only around its own snapshots.)
  const int current = GetRecordOffset(h, kEditRow);
  CStaffGeometry g;
  GetStaffGeometry(kEditRow, &g, nullptr);
  const int space = g.m_nLogSpacing, twice = 2 * g.m_nLogHeight;
  auto grow = [](Rect r, int dx, int dy) { return Rect{r.left - dx, r.top - dy, r.right + dx, r.bottom + dy}; };
  switch (result) {
    case kToolChangedRecord:
      if (current > 0) {
        Rect r;
        CSymbolCursor(this, kEditRow, current).GetRecordPageRect(&r);
        *rect = grow(r, space, space);
        return true;
      }
      [[fallthrough]];
    case kToolChangedStaff: {
      Rect r;
      GetStaffRect(kEditRow, &r);
      *rect = grow(r, twice, twice);
      return true;
    }
    case kToolChangedSystem: {
      Rect r;
      GetSystemRect(kEditRow, &r);
      *rect = grow(r, twice, twice);
      return true;
    }
    case kToolChangedAll:
      *rect = Rect{};
      return true;
    default:
      return false;
  }
}

}  // namespace vuvoze
