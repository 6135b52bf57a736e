/*
 * Keeps the controller panes between paints in a map by key, and brings their edited values into
 * the score. During a paint PlacePane finds or makes a pane through the attached view's factory,
 * and LayoutPanes afterwards shows those that reach into the client rectangle. Edits wait behind
 * m_bChanged until StorePane moves row 3 onto the staff and lets the pane write; its callers hold
 * a CRowPosition on row 0 meanwhile. Changes of selection, size or view drop panes, so they store
 * the changed ones first.
 */
#include "scorecontext/score_controllers.h"

#include <optional>
#include <vector>

#include "scorecontext/score_context.h"
#include "scorecontext/tempo_buffer.h"
#include "scoremidi/score_midi_api.h"
#include "store/row_guards.h"

namespace vuvoze {
namespace {

// Where the controllers' values lie in the score-view settings block.
constexpr int kControllerByte = 104;
constexpr int kOptionWord = 0;
constexpr uint32_t kShowActiveStaff = 0x40;
constexpr int kWindowPlot0 = 24, kWindowPlot1 = 32, kBackgroundPlot = 40, kBackgroundGraph = 44;
constexpr int kVelocityGraph = 48, kTempoGraph = 52;
// The row whose walk stores a pane.
constexpr int kStoreRow = 3;
// Also serves as a bit mask through kKeyRows - 1, so it has to stay a power of two.
constexpr int kKeyRows = 4;
// The bits of a pane key that name the staff (bits 30-31 are the row that drew it).
constexpr uint32_t kStaffKeyMask = 0x1FFFFFFF;

// Joins the bytes by hand, so neither alignment nor the byte order of the machine matters: 00 A6
// 00 00 gives 0x0000A600.
uint32_t Dword(const uint8_t* b, int at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

Rect Shifted(const Rect& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// A pane partly scrolled out of the view still shows the part that is in it.
bool Overlaps(const Rect& a, const Rect& b) {
  // Strict comparisons: rectangles that only share an edge, such as one ending at x 100 and one
  // starting there, do not overlap.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// The mode and kind share one byte: 0x21 splits into mode 1 (background) and kind 0x20 (tempo).
// Both are kept unshifted, matching the kPanes constants. The block is read up to byte 104 without
// a length check, so the caller must pass a full one.
ControllerViewSettings ControllerViewSettings::FromBlock(const uint8_t* b) {
  ControllerViewSettings s;
  if (!b) return s;
  s.mode = b[kControllerByte] & 0x0F;
  s.kind = b[kControllerByte] & 0xF0;
  s.highlight = (Dword(b, kOptionWord) & kShowActiveStaff) != 0;
  s.windowPlot[0] = Dword(b, kWindowPlot0);
  s.windowPlot[1] = Dword(b, kWindowPlot1);
  s.backgroundPlot = Dword(b, kBackgroundPlot);
  s.backgroundGraph = Dword(b, kBackgroundGraph);
  s.velocityGraph = Dword(b, kVelocityGraph);
  s.tempoGraph = Dword(b, kTempoGraph);
  return s;
}

CGrCtPaneManager::~CGrCtPaneManager() = default;

CGrCtPane* CGrCtPaneManager::PlacePane(uint32_t key, const Rect& r) {
  if (!m_pView || !m_makePane) return nullptr;
  // Pane rectangles are kept with the origin already added, so the size check and the factory use
  // the shifted one. UpdatePane below gets the plain r, because Place adds the origin itself.
  const Rect placed = Shifted(r, m_ptOrigin.x, m_ptOrigin.y);
  if (auto it = m_Panes.find(key); it != m_Panes.end() && (it->second->m_rect.Width() != placed.Width() ||
                                                           it->second->m_rect.Height() != placed.Height())) {
    // A pane only moves with its staff; a staff of another size gets a new one.
    if (it->second->m_bChanged && m_pContext) {
      CRowPosition keep(m_pContext, 0, false);
      StorePane(*it->second, *m_pContext, false);
    }
    m_Panes.erase(it);
  }
  return UpdatePane(key, r, [&](uint32_t k, int kind) { return m_makePane(k, kind, placed); });
}

CGrCtPane* CGrCtPaneManager::Find(uint32_t key) const {
  auto it = m_Panes.find(key);
  return it == m_Panes.end() ? nullptr : it->second.get();
}

// Compares the whole key with its row bits, so the same staff drawn by another row stays in state
// 0.
int CGrCtPaneManager::StateOf(const CGrCtPane& pane) const {
  return m_bHighlight && m_bHasActive && pane.m_dwKey == m_dwActive ? 1 : 0;
}

void CGrCtPaneManager::Colour(CGrCtPane& pane) const {
  const int state = StateOf(pane);
  pane.m_dwPlot = m_aPlot[state];
  pane.m_dwGraph = m_aGraph[state];
  pane.m_bHighlight = state == 1;
  pane.ApplyState();
}

void CGrCtPaneManager::Place(CGrCtPane& pane, const Rect& r) {
  pane.MoveWindow(Shifted(r, m_ptOrigin.x, m_ptOrigin.y));
  pane.m_pParentView = m_pView;
  pane.m_bPlaced = true;
}

void CGrCtPaneManager::SetSelection(int mode, int kind) {
  if (mode == m_nMode && kind == m_nKind) return;
  // UpdatePane reuses a pane by key without looking at its kind, so the old panes must be gone
  // before the next paint asks for the new kind.
  RebuildPanes();
  if (m_pContext && m_pContext->m_pTempoBuffer) m_pContext->m_pTempoBuffer->DeselectStaff();
  m_nMode = mode;
  m_nKind = kind;
}

void CGrCtPaneManager::Attach(const void* view, const void* doc, const Rect& client) {
  // Only detaching drops the factory; attaching a view leaves it alone, so SetFactory may come
  // before or after Attach.
  if (!view) m_makePane = nullptr;
  m_pView = view;
  m_pDoc = view ? doc : nullptr;
  m_rcView = view ? client : Rect{};
}

void CGrCtPaneManager::SetDisplayMode(bool highlight) {
  if (highlight == m_bHighlight) return;
  m_bHighlight = highlight;
  for (auto& [key, pane] : m_Panes) Colour(*pane);
  // No other pane can change state with the flag, so the rest need no redraw.
  if (CGrCtPane* active = m_bHasActive ? Find(m_dwActive) : nullptr) active->Redraw();
}

// The key is remembered even when no pane has it yet; a pane made later under it gets state 1 from
// Colour. Setting the same key again leaves before null, so the pane is not handled twice.
void CGrCtPaneManager::SetActive(uint32_t key) {
  CGrCtPane* before = m_bHasActive && m_dwActive != key ? Find(m_dwActive) : nullptr;
  m_dwActive = key;
  m_bHasActive = true;
  // The pane worked on last stands out (state 1) while highlighting is on; the one before
  // goes back to the plain colours.
  for (CGrCtPane* pane : {before, Find(key)}) {
    if (!pane) continue;
    const uint32_t plot = pane->m_dwPlot, graph = pane->m_dwGraph;
    Colour(*pane);
    if (pane->m_dwPlot != plot || pane->m_dwGraph != graph) pane->Redraw();
  }
}

// Despite the name nothing is deleted: the panes keep their values and change marks, and only
// those placed again can be shown by LayoutPanes.
void CGrCtPaneManager::DestroyPanes(const void* view) {
  for (auto& [key, pane] : m_Panes) {
    if (pane->m_pParentView != view) continue;
    pane->ShowWindow(false);
    pane->m_bPlaced = false;
  }
}

void CGrCtPaneManager::ReleaseViewPanes(const void* view) {
  if (!view) return;
  std::optional<CRowPosition> keep;
  for (auto it = m_Panes.begin(); it != m_Panes.end();) {
    if (it->second->m_pParentView != view) {
      ++it;
      continue;
    }
    if (it->second->m_bChanged && m_pContext) {
      // Made at the first changed pane and held until the function ends, so one guard covers all
      // the stores.
      if (!keep) keep.emplace(m_pContext, 0, false);
      StorePane(*it->second, *m_pContext, false);
    }
    it = m_Panes.erase(it);
  }
}

void CGrCtPaneManager::LayoutPanes(int dx, int dy) {
  for (auto& [key, pane] : m_Panes) {
    if (!pane->m_bPlaced || pane->m_pParentView != m_pView) continue;
    // The shift is subtracted: with dx 20, a pane at left 100 moves to 80. A pane that would miss
    // the client area is left as it is.
    const Rect moved = Shifted(pane->m_rect, -dx, -dy);
    if (!Overlaps(moved, m_rcView)) continue;
    if (dx || dy) pane->MoveWindow(moved);
    if (!pane->m_bVisible) {
      pane->ShowWindow(true);
      pane->Redraw();
    }
  }
}

bool CGrCtPaneManager::StorePane(CGrCtPane& pane, CScoreContext& context, bool updateMidi) {
  int part = 0, page = 0, system = 0, staff = 0;
  // Clears the two row bits, since the position to unpack must name the staff and not the row that
  // drew it.
  const ScorePos pos = pane.m_dwKey & ~(uint32_t(kKeyRows - 1) << kRowKeyShift);
  if (!context.UnpackPosition(&part, &page, &system, &staff, pos, kStoreRow)) return false;
  part &= int(kScorePosPartMask);
  if (!pane.StoreValues(context)) return false;
  // A velocity pane changed its staff's notes; a tempo pane the time of its whole system.
  if (updateMidi && pane.m_nKind == kPanesTempo)
    ScoreMidi().UpdateMidiForSystem(context.GetScore(), kStoreRow, system, page, part);
  else if (updateMidi)
    ScoreMidi().UpdateMidiForStaff(context.GetScore(), kStoreRow, staff, system, page, part, 0);
  // The change mark is left alone here; callers clear it or drop the pane.
  return true;
}

bool CGrCtPaneManager::StoreAll(bool updateMidi, CScoreContext* context, bool clearMarks) {
  CScoreContext* c = context ? context : m_pContext;
  if (!c) return false;
  CRowPosition keep(c, 0, false);
  bool stored = false;
  for (auto& [key, pane] : m_Panes) {
    if (!pane->m_bChanged || !StorePane(*pane, *c, updateMidi)) continue;
    stored = true;
    // With the marks kept, a later ReloadAll can still find these panes and convert their MIDI.
    if (clearMarks) pane->m_bChanged = false;
  }
  return stored;
}

// Only the MIDI is made again; StoreValues is not called, so edits must already be in the score,
// as after StoreAll with clearMarks false.
void CGrCtPaneManager::ReloadAll() {
  CScoreContext* c = m_pContext;
  if (!c) return;
  CRowPosition keep(c, 0, false);
  for (auto& [key, pane] : m_Panes) {
    if (!pane->m_bChanged) continue;
    int part = 0, page = 0, system = 0, staff = 0;
    const ScorePos pos = key & ~(uint32_t(kKeyRows - 1) << kRowKeyShift);
    if (c->UnpackPosition(&part, &page, &system, &staff, pos, -1)) {
      part &= int(kScorePosPartMask);
      // A velocity pane changes its staff's notes; a tempo pane the time of its whole system.
      if (pane->m_nKind == kPanesTempo)
        ScoreMidi().UpdateMidiForSystem(c->GetScore(), kStoreRow, system, page, part);
      else
        ScoreMidi().UpdateMidiForStaff(c->GetScore(), kStoreRow, staff, system, page, part, 0);
    }
    pane->m_bChanged = false;
  }
}

void CGrCtPaneManager::RedrawAll() {
  for (auto& [key, pane] : m_Panes) {
    pane->Reload();
    pane->Redraw();
  }
}

bool CGrCtPaneManager::RebuildPanes() {
  ++m_nRebuilds;
  // The score changed as a whole: every picture of a curve is made again when drawn.
  FreePictures();
  // Storing a pane can reach the score document, which may ask for a rebuild in turn.
  if (m_bDestroying) return false;
  // Keeps a nested call from clearing m_Panes while the loop below walks it. Such a call still
  // counts and frees the pictures, but returns false.
  m_bDestroying = true;
  bool stored = false;
  if (m_pContext && !m_Panes.empty()) {
    CRowPosition keep(m_pContext, 0, false);
    for (auto& [key, pane] : m_Panes)
      if (pane->m_bChanged && StorePane(*pane, *m_pContext, false)) stored = true;
  }
  // The active key outlives the panes, so the pane made again under it is highlighted as before.
  m_Panes.clear();
  m_bDestroying = false;
  return stored;
}

void CGrCtPaneManager::SetRange(int state, uint32_t plot, uint32_t graph) {
  m_aPlot[state & 1] = plot;
  m_aGraph[state & 1] = graph;
}

void CGrCtPaneManager::SetTempoRange(uint32_t plot, uint32_t graph) {
  m_dwBackPlot = plot;
  m_dwBackGraph = graph;
}

void CGrCtPaneManager::InvalidateStaff(uint32_t key) {
  // A staff may have a pane and a picture for each of the four rows. With the row in bits 30-31,
  // staff bits 5 give the keys 0x00000005, 0x40000005, 0x80000005 and 0xC0000005.
  const uint32_t base = key & ~(uint32_t(kKeyRows - 1) << kRowKeyShift);
  for (uint32_t row = 0; row < uint32_t(kKeyRows); ++row) {
    const uint32_t k = base | row << kRowKeyShift;
    m_Pictures.erase(k);
    if (CGrCtPane* pane = Find(k)) {
      pane->Reload();
      pane->Redraw();
    }
  }
}

void CGrCtPaneManager::LinkSameStaff(CGrCtPane& pane, uint32_t key) {
  const uint32_t staff = key & kStaffKeyMask;
  bool linked = false;
  for (auto& [k, other] : m_Panes) {
    // UpdatePane puts the new pane into the map before linking, so the walk meets the pane itself
    // and must skip it.
    if (other.get() == &pane || (k & kStaffKeyMask) != staff || other->m_nKind != pane.m_nKind) continue;
    pane.LinkWith(*other);
    linked = true;
  }
  // Points are taken once, after all links are made, because they come from the first linked pane.
  if (linked) pane.TakeLinkedPoints();
}

const CPanePicture* CGrCtPaneManager::FindPicture(uint32_t key) const {
  auto it = m_Pictures.find(key);
  return it == m_Pictures.end() ? nullptr : &it->second;
}

// Replaces a picture already kept under the key and counts that too. The reference stays good
// until the entry is erased or the pictures are freed; storing other keys does not move it.
const CPanePicture& CGrCtPaneManager::StorePicture(uint32_t key, CPanePicture picture) {
  ++m_nPicturesMade;
  return m_Pictures[key] = std::move(picture);
}

}  // namespace vuvoze
