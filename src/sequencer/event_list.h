#pragma once
// The event list of one track of a sequence: a row per event in time order, drawn as a grid
// of up to ten cells (type, voice, time, duration, pitch, the other parameters), above it a
// row of buttons (previous and next track, New, Delete, Apply, Cancel, "Scroll when playing"),
// the filter boxes ("Notes On", "Notes Off", "Control", "Meta", "Sys.Ex.") and the column
// captions.
//
// The caret row is edited in place: each of its cells gets the event's own field editor (a
// note's row the Note Event dialog's five controls, laid over its voice, time, duration,
// pitch and velocity cells); the pending edits of a row are applied as one undo step when the
// caret leaves it (or on Apply; a note's as the dialog's OK applies them) and dropped on
// Cancel. A double click opens the Event dialog. The list follows the
// document's hints: moved events take their new places, deleted ones go, and a selection
// made in the list becomes the song's selection.

#include <QListWidget>
#include <QRect>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "midi/sequence_views.h"
#include "platform/gui/frame.h"

class QCheckBox;
class QLabel;
class QPainter;
class QPushButton;

namespace vuvoze {

class CMidDoc;
class CMidDocCommands;
class CMidiEvent;
class CElstView;
class CNoteEventDlg;
struct CMidUpdateHint;

// Command and control ids of the event list.
constexpr uint32_t ID_ELST_APPLY = 20900;
constexpr uint32_t ID_ELST_NEW = 20901;
constexpr uint32_t ID_ELST_CANCEL = 20904;
constexpr uint32_t ID_ELST_DELETE = 20905;
constexpr uint32_t ID_ELST_SCROLL = 1109;
constexpr uint32_t ID_EDIT_DELETE_TRACK = 22460;
// The filter boxes' bits: note-ons, note-offs, the controls (control and program change, the
// pressures and pitch bend), meta and system-exclusive events.
constexpr uint32_t kListFilterControl = 0x1E4;
// What a new list shows: everything but note-offs.
constexpr uint32_t kListDefaultFilter = 0x7FFD;

class CMidListBox : public QListWidget {
 public:
  explicit CMidListBox(CElstView& view);
  ~CMidListBox() override;

  void SetTrack(CMidDoc* doc, int track);
  int Track() const { return m_nTrack; }
  // Rebuilds the rows from the track (open editors dropped), keeping the top row.
  void Refill();
  // Selects the rows of the song's selected events.
  void ReselectSelected();
  // The row of event, searched from start both ways; -1 when it has none.
  int FindRow(const CMidiEvent* event, int start) const;
  CMidiEvent* EventAt(int row) const;
  // Opens the editors of the row's event; closes them (applying the changed ones as one undo
  // step when asked and the list's view is active).
  bool OpenEditors(int row);
  void CloseEditors(bool apply);
  // The editor of a field of the edited row (nullptr for none), and that row (-1: none).
  QWidget* Editor(int field) const { return field >= 0 && field < kCells ? m_pEditors[size_t(field)] : nullptr; }
  int EditRow() const { return m_nEditRow; }
  // A cell of a row in the list's coordinates (the last field reaches the row's end).
  QRect CellRect(int row, int field) const;
  void OnUpdateHint(long hint, CMidUpdateHint* record);
  // Lines the other views up on the top row's time (forced, or when the top row changed).
  void SyncOtherViews(bool force);

  // The buttons and the list's own notifications.
  void OnApply();
  void OnCancel();
  void OnDelete();
  // New: the New Event dialog, then InsertNewEvent with its choice.
  void OnNew();
  // Inserts a new event of a kind (a string id of the New Event dialog) with its subtype (a
  // controller's or a meta type's string id) as one undo step, placed at the edited row's
  // time (or where the meta type belongs); false when nothing was made.
  bool InsertNewEvent(uint32_t type, uint32_t subtype);
  void OnSelectionChanged();
  void OnDoubleClick();

  uint32_t m_nFilter = kListDefaultFilter;
  bool m_bScrollWhenPlaying = false;

  // Draws a row (the delegate's paint).
  void DrawRow(QPainter& painter, int row, const QRect& rect, bool selected) const;
  static constexpr int kCells = 10;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool Shows(const CMidiEvent& event) const;
  void OnCurrentRowChanged(int row);
  // Opens the caret row's editors later, once the current handlers have returned.
  void ScheduleEditors();
  void PlaceEditors();
  bool ViewIsActive() const;

  CElstView& m_view;
  CMidDoc* m_pDoc = nullptr;
  int m_nTrack = 127;
  std::array<QWidget*, kCells> m_pEditors{};
  // The Note Event controls of a note-on's row (its editors of fields 1 to 5), or none.
  std::unique_ptr<CNoteEventDlg> m_pNoteEditor;
  int m_nEditRow = -1;
  CMidiEvent* m_pEditEvent = nullptr;
  int m_nTopRow = -1;
  bool m_bBusy = false;
  bool m_bEditorsScheduled = false;
  int m_nFocusField = kCells;
  int m_nItemHeight = 16;
  int m_nMargin = 4;
};

class CElstView : public CView, public ISequenceView {
 public:
  CElstView(CDocTemplate& tmpl, CDocumentBase& doc);
  ~CElstView() override;

  CMidDoc* GetMidDoc() const;
  IDocumentObserver* AsObserver() { return static_cast<CView*>(this); }
  CMidListBox& List() { return *m_pList; }
  // The list's filter as the boxes show it.
  void SetFilter(uint32_t mask);
  // Whether the view's frame is the active one (a view without a frame counts as active).
  bool IsActiveView() const;

  // ---- ISequenceView ----
  int GetViewKind() const override { return kViewEventList; }
  int GetViewTrack() const override { return m_nTrack; }
  void SetViewTrack(int track, int channelSlot) override;
  int GetChannelSlot() const override { return m_nChanSlot < 0 ? 1 : m_nChanSlot + 1; }
  CCmdTarget* GetDocumentTarget() const override;
  void SetHorzExtent(int32_t) override {}
  std::string GetFrameText() const override;
  void SetFrameText(const std::string& text) override;
  void MinimizeFrame() override;
  void ShowFrame() override;
  void MoveFrameToTopLeft() override;
  void ActivateFrame() override;
  bool IsFrameActive() const override;
  void DestroyFrame() override;
  void OnUpdate(IDocumentObserver* sender, long hint, void* object) override;
  void OnDocumentGone() override { CView::OnDocumentGone(); }
  void OnInitialUpdate() override;
  void OnActivateView(bool active) override;
  bool OnCmdMsg(uint32_t id, CCmdUI* ui) override;
  // The commands of the shared sequence menu this view cannot carry out.
  std::span<const uint32_t> MenuCommandsLeftOut() const override;

  // The track shown: nothing for 127 or the current one; the list refilled, the frame retitled.
  void SelectTrack(int track);
  void OnNextTrack();
  void OnPrevTrack();
  bool CanNextTrack() const;
  bool CanPrevTrack() const;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void Layout();
  void OnFilterBox(QCheckBox* box, uint32_t bits);
  void UpdateButtons();

  int m_nTrack = 127;
  int m_nChanSlot = -1;
  CMidListBox* m_pList = nullptr;
  QPushButton* m_pPrev = nullptr;
  QPushButton* m_pNext = nullptr;
  QPushButton* m_pNew = nullptr;
  QPushButton* m_pDelete = nullptr;
  QPushButton* m_pApply = nullptr;
  QPushButton* m_pCancel = nullptr;
  QCheckBox* m_pScroll = nullptr;
  QCheckBox* m_pNotesOn = nullptr;
  QCheckBox* m_pNotesOff = nullptr;
  QCheckBox* m_pControl = nullptr;
  QCheckBox* m_pMeta = nullptr;
  QCheckBox* m_pSysEx = nullptr;
  std::array<QLabel*, CMidListBox::kCells> m_pHeaders{};
  bool m_bLayoutReady = false;
  mutable std::unique_ptr<CMidDocCommands> m_pCommands;
};

}  // namespace vuvoze
