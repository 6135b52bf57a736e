#pragma once
// The graphical controllers of a score's views: one pane per staff of a view, showing the
// staff's note velocities or the score's tempo curve as an editable graph, laid behind the
// staves (background view) or over them as child windows (filled or line view). The score
// context owns the manager beside its tempo buffer (tempo_buffer.h).
//
// The manager keeps the panes by key (the staff's ScorePos with the row that drew it in bits
// 30-31), the view they are attached to during one paint, the colours and the highlight flag,
// and writes edited values back into the score. What a pane shows and how it draws is the
// pane's own (CGrCtPane); the score drawing makes the panes it needs (UpdatePane).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/geometry.h"

namespace vuvoze {

class CScoreContext;

// The controller view of the score-view settings: byte 104 of the block.
constexpr int kPanesInvisible = 0, kPanesBackground = 1, kPanesFilled = 2, kPanesLine = 3;
constexpr int kPanesVelocity = 0x10, kPanesTempo = 0x20;
// The bit of the application's show bits that lets the tempo-graph warning show.
constexpr uint32_t kAppShowTempoGraphWarning = 0x4000;
// Show bit of the notice that a tempo point went onto the barline or stem of the same time.
constexpr uint32_t kAppShowTempoPointMoved = 0x8000;

// What the controllers read of the score-view settings (the VEZView block).
struct ControllerViewSettings {
  int mode = kPanesInvisible;                     // low nibble of byte 104
  int kind = kPanesVelocity;                      // its high nibble
  bool highlight = false;                         // Show Active Staff: the active pane's state 1
  uint32_t windowPlot[2] = {0xF0F0F0, 0xF0F0F0};  // plot area of window panes, states 0 and 1
  uint32_t backgroundPlot = 0xFFFFFF;
  uint32_t backgroundGraph = 0xE6E6E6;
  uint32_t velocityGraph = 0x00A600;  // graph of window panes
  uint32_t tempoGraph = 0x0080FF;

  // From a score-view settings block (176 bytes, little-endian); the defaults for null.
  static ControllerViewSettings FromBlock(const uint8_t* vezView);
  bool IsWindowView() const { return mode == kPanesFilled || mode == kPanesLine; }
};

// One pane. The manager owns it; a window pane lives in a view as a child window.
class CGrCtPane {
 public:
  CGrCtPane(uint32_t key, int kind) : m_dwKey(key), m_nKind(kind) {}
  virtual ~CGrCtPane() = default;
  CGrCtPane(const CGrCtPane&) = delete;
  CGrCtPane& operator=(const CGrCtPane&) = delete;

  // Writes the values into the score (row 3 stands on the pane's staff): a velocity pane into
  // the notes of the staff, a tempo pane into the tempo buffer and the score. False when
  // there was nothing to write to.
  virtual bool StoreValues(CScoreContext& context) = 0;
  // Reads the values again from the score (velocity) or the tempo buffer (tempo).
  virtual void Reload() = 0;
  // Draws again: a window pane at once, a background pane at the next paint.
  virtual void Redraw() = 0;
  // The window shows or hides; moves to a rectangle of its view.
  virtual void ShowWindow(bool show) { m_bVisible = show; }
  virtual void MoveWindow(const Rect& r) { m_rect = r; }
  // The x of the point the latest stroke put down; false when it put none (or the pane is
  // not drawn by the mouse).
  virtual bool StrokePointX(double* /*x*/) const { return false; }
  // Whether the pane shows no point within a marker's radius of x.
  virtual bool NoPointShownNear(double /*x*/) const { return false; }
  // Links the pane with another one showing the same curve (both ways, once): what a stroke
  // draws in one goes to the other. Panes that are not drawn by the mouse do not link.
  virtual void LinkWith(CGrCtPane& /*other*/) {}
  // Takes the points of the first pane linked with this one, if any.
  virtual void TakeLinkedPoints() {}
  // The manager gave the pane its state (m_bHighlight: the active pane while highlighting is
  // on) and the colours of that state.
  virtual void ApplyState() {}

  const uint32_t m_dwKey;
  const int m_nKind;
  bool m_bChanged = false;  // edited and not yet written into the score or the MIDI
  bool m_bPlaced = false;   // the last paint placed it
  bool m_bVisible = false;
  bool m_bHighlight = false;
  const void* m_pParentView = nullptr;
  Rect m_rect;
  uint32_t m_dwPlot = 0;  // the colours it was made with
  uint32_t m_dwGraph = 0;
};

// A staff's curve drawn behind the staves, cached at a quarter of the staff's size: 32-bit
// pixels (0xAARRGGBB), row by row.
struct CPanePicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

class CGrCtPaneManager {
 public:
  explicit CGrCtPaneManager(CScoreContext* context) : m_pContext(context) {}
  virtual ~CGrCtPaneManager();
  CGrCtPaneManager(const CGrCtPaneManager&) = delete;
  CGrCtPaneManager& operator=(const CGrCtPaneManager&) = delete;

  // The view and kind shown. A change first destroys every pane (changed values are written
  // into the score) and forgets the tempo buffer's selected staff.
  void SetSelection(int mode, int kind);
  int Mode() const { return m_nMode; }
  int Kind() const { return m_nKind; }
  // The view (and its document) painted now, and its client rectangle; null after a paint.
  void Attach(const void* view, const void* doc, const Rect& client);
  const void* View() const { return m_pView; }
  // The highlight flag; a change reaches every pane, and the active one is drawn again.
  void SetDisplayMode(bool highlight);
  bool DisplayMode() const { return m_bHighlight; }
  // The offset added to every pane rectangle the drawing hands over.
  void SetOrigin(int x, int y) { m_ptOrigin = {x, y}; }

  // The drawing's side: the pane of a key, made by `make` when there is none, placed at r
  // (moved by the origin) in the attached view. The pane made takes the colours of its state.
  template <class Make>
  CGrCtPane* UpdatePane(uint32_t key, const Rect& r, Make make) {
    auto it = m_Panes.find(key);
    if (it == m_Panes.end()) {
      std::unique_ptr<CGrCtPane> pane = make(key, m_nKind);
      if (!pane) return nullptr;
      it = m_Panes.emplace(key, std::move(pane)).first;
      Colour(*it->second);
      // The same staff drawn by another row (another window of the score) shows the same
      // velocities: the two panes are linked, and the new one takes what the other shows.
      if (it->second->m_nKind == kPanesVelocity) LinkSameStaff(*it->second, key);
    }
    Place(*it->second, r);
    return it->second.get();
  }
  // The panes the attached view makes (window panes are its children); set for one paint,
  // dropped when the manager is detached.
  using PaneFactory = std::function<std::unique_ptr<CGrCtPane>(uint32_t key, int kind, const Rect& r)>;
  void SetFactory(PaneFactory factory) { m_makePane = std::move(factory); }
  // The drawing's side with the attached view's factory: the pane of a staff placed at r. A
  // pane whose staff changed size is replaced (its values are written into the score first).
  // Null while no view with a factory is attached.
  CGrCtPane* PlacePane(uint32_t key, const Rect& r);
  CGrCtPane* Find(uint32_t key) const;
  int Count() const { return int(m_Panes.size()); }
  // The pane last worked on (its state is 1 while the highlight flag is set).
  void SetActive(uint32_t key);

  // Hides the window panes of the view and marks them unplaced (the paint places again the
  // ones it needs).
  void DestroyPanes(const void* view);
  // A view is going with its child windows: its panes are destroyed first (changed values
  // written into the score), so that the manager keeps no pane of a window that is gone.
  void ReleaseViewPanes(const void* view);
  // After a paint: every placed pane that the view's client area shows after a shift by
  // (-dx, -dy) is moved by it and, when hidden, shown and drawn.
  void LayoutPanes(int dx, int dy);
  // Writes the values of every changed pane into the score, row 3 standing on its staff (row
  // 0 of the context guarded). updateMidi: the staff is converted again too; clearMarks: the
  // marks go. True when any pane was stored. Panes whose key reaches no staff are skipped.
  bool StoreAll(bool updateMidi, CScoreContext* context, bool clearMarks);
  // The MIDI of every changed pane's staff (velocity) or system (tempo) is made again, and
  // its mark cleared.
  void ReloadAll();
  // Every pane reloads its values and draws again.
  void RedrawAll();
  // Destroys every pane (made again by the next paint), writing changed values into the
  // score first. True when some pane had changed values.
  virtual bool RebuildPanes();
  // Colours of window panes in state 0 or 1, and of background panes; they reach a pane when
  // it is made (window panes) or drawn (background panes).
  void SetRange(int state, uint32_t plot, uint32_t graph);
  void SetTempoRange(uint32_t plot, uint32_t graph);
  uint32_t WindowPlot(int state) const { return m_aPlot[state & 1]; }
  uint32_t WindowGraph(int state) const { return m_aGraph[state & 1]; }
  uint32_t BackgroundPlot() const { return m_dwBackPlot; }
  uint32_t BackgroundGraph() const { return m_dwBackGraph; }
  // Reloads and draws the panes of a staff drawn by any row, and drops their cached pictures.
  void InvalidateStaff(uint32_t key);
  // Links a new pane with every pane of the same staff drawn through another row (the key's
  // bits 0-28 alike), and lets it take the first one's points.
  void LinkSameStaff(CGrCtPane& pane, uint32_t key);
  // The background display's picture of a staff's curve, kept until the staff changes
  // (InvalidateStaff), the panes are rebuilt or the display changes. Null when none is kept.
  const CPanePicture* FindPicture(uint32_t key) const;
  const CPanePicture& StorePicture(uint32_t key, CPanePicture picture);
  void FreePictures() { m_Pictures.clear(); }
  int PictureCount() const { return int(m_Pictures.size()); }

  CScoreContext* m_pContext;  // the context the panes belong to
  Point m_ptOrigin;
  int m_nRebuilds = 0;       // how often the panes were rebuilt
  int m_nPicturesMade = 0;  // how many background pictures were stored

 private:
  int StateOf(const CGrCtPane& pane) const;
  void Colour(CGrCtPane& pane) const;
  void Place(CGrCtPane& pane, const Rect& r);
  // Row 3 to the pane's staff and its values into the score; false when it cannot be reached.
  bool StorePane(CGrCtPane& pane, CScoreContext& context, bool updateMidi);

  std::map<uint32_t, std::unique_ptr<CGrCtPane>> m_Panes;
  std::map<uint32_t, CPanePicture> m_Pictures;
  int m_nMode = kPanesInvisible;
  int m_nKind = kPanesVelocity;
  bool m_bHighlight = false;
  uint32_t m_dwActive = 0;
  bool m_bHasActive = false;
  const void* m_pView = nullptr;
  const void* m_pDoc = nullptr;
  Rect m_rcView;
  uint32_t m_aPlot[2] = {0xF0F0F0, 0xF0F0F0};
  uint32_t m_aGraph[2] = {0x00A600, 0x00A600};
  uint32_t m_dwBackPlot = 0xFFFFFF;
  uint32_t m_dwBackGraph = 0xE6E6E6;
  bool m_bDestroying = false;
  PaneFactory m_makePane;
};

}  // namespace vuvoze
