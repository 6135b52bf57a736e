#pragma once
// The chord edit sheet (CGuchEditSheet): a resizable sheet of pages in which a chord's diagram
// is drawn with the mouse on a fretboard and, when chords are added to the library, its label
// is set. The Guitar Chord dialog opens it in two modes:
//   - adding ("Add Guitar Chords", with the library): the Label and Frets pages; OK reads "Add"
//     and appends the chord to the library without closing; Cancel reads "Done";
//   - changing ("Change Guitar Chord", no library): the Frets page only, with OK and Cancel.
// Both pages carry the chord preview (CChordDiagramCtrl, also the Guitar Chord dialog's
// preview) on which the mouse edits the diagram: the string marker, mute marker and barre
// tools set markers and drag barres with the left button; the right button clears a string.
//
// The label controls (ChordLabelControls) are shared by the Guitar Chord dialog and the Label
// page; the diagram clipboard of Copy and Paste lives as long as its owner (the program's
// chord dialogs, for the whole run).

#include <QCursor>
#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <map>

#include "editor/guitar_chord.h"
#include "platform/gui/dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace vuvoze {

class CGuitarChordLib;

// Control ids of the label controls.
constexpr int kChordRootList = 1136;
constexpr int kChordBassList = 1137;
constexpr int kChordTonality = 1138;
constexpr int kChordExtension = 1139;
constexpr int kChordAugmentation = 1140;
constexpr int kChordRootSharp = 1040;
constexpr int kChordRootFlat = 1041;
constexpr int kChordBassSharp = 1042;
constexpr int kChordBassFlat = 1043;
constexpr int kChordLongTonality = 1044;
constexpr int kChordLabelPreview = 1152;
constexpr int kChordPreview = 1088;
// The Frets page.
constexpr int kFretsGridList = 1136;
constexpr int kFretsPositionList = 1137;
constexpr int kToolStringMarker = 1024;
constexpr int kToolMuteMarker = 1025;
constexpr int kToolBarreMarker = 1026;
constexpr int kFretsClearAll = 1027;
constexpr int kFretsCopy = 1028;
constexpr int kFretsPaste = 1029;
constexpr int kFretsPicture = 1076;
constexpr int kCursorBarreDrag = 1039;
// The message every page posts to the sheet after changing the chord.
constexpr uint32_t kMsgChordChanged = 0x500;
// Strings.
constexpr uint32_t kStrAddGuitarChords = 102;
constexpr uint32_t kStrChangeGuitarChord = 103;
constexpr uint32_t kStrChordLabelExists = 104;
constexpr uint32_t kStrAdd = 24726;
constexpr uint32_t kStrDone = 24727;

// One copy of a diagram: grid, position and the 16 string words.
struct ChordDiagramClipboard {
  uint8_t grid = 0;  // 0: empty
  uint8_t position = 0;
  std::array<uint16_t, kChordMaxStrings> words{};
};

// The grid sizes and base frets the Frets page offers, in list order.
struct GridChoice {
  const char* text;
  uint8_t grid;
};
extern const GridChoice kGridChoices[15];
struct PositionChoice {
  const char* text;
  int baseFret;
};
extern const PositionChoice kPositionChoices[11];

// The Ready notice (214): a small window without caption that closes itself after an interval
// of 100 to 5000 milliseconds (ReadyNoticeInterval). The dialog's result: OK.
int ReadyNoticeInterval(int milliseconds);
int ShowReadyNotice(int milliseconds, QWidget* parent = nullptr);

// The cursor of a fretboard tool (1024 string marker, 1025 mute marker, 1026 barre marker,
// 1039 a barre being dragged).
QCursor FretboardToolCursor(int tool);

// The chord preview: shows a chord's diagram (scaled by its scale) or, without a chord, its
// own text.
class CChordDiagramCtrl : public QWidget {
 public:
  explicit CChordDiagramCtrl(QWidget* parent = nullptr);
  // Shows a chord (not owned; none: the text); the control is redrawn.
  void SetChord(const CGuchCursor* chord);
  const CGuchCursor* Chord() const { return m_pChord; }
  void SetText(const QString& text);
  void SetColours(ColorRef mark, ColorRef grid);
  // The grid rectangle and spacing the control draws the chord with, in its own coordinates;
  // false without a chord or a grid.
  bool GetGridRect(Rect* grid, int spacing[2]) const;
  // What the control shows now, as painted.
  QImage Render() const;

  // The mouse, for the page that edits through the control.
  std::function<void(QMouseEvent*)> onPress, onMove, onRelease;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  // The box the diagram is drawn into: the client area less two pixels each side, scaled.
  Rect DiagramBox() const;

  const CGuchCursor* m_pChord = nullptr;
  QString m_text;
  ColorRef m_crMark;
  ColorRef m_crGrid;
};

// The label controls: root and bass with their "#" and "b" boxes, tonality, extension and
// augmentation lists with edits, the label preview and Long Tonality Form.
class ChordLabelControls {
 public:
  // Builds the controls into a new widget of parent and registers each under its id.
  QWidget* Build(QWidget* parent, const std::function<void(int, QWidget*)>& add);
  // Shows the chord's label parts (display flags: the tonality's form and the box).
  void Show(const CGuchCursor& chord);
  // Reads the controls into the chord (CGuchCursor::SetLabel); true when it changed.
  bool Read(CGuchCursor& chord) const;
  // The tonality list's items in their display form; the item equal to the edit is selected.
  void ReformatTonality(unsigned flags);
  void ShowLabel(const CGuchCursor& chord);
  // Keeps "#" and "b" of one note from both being checked (`changed` was just checked).
  void ExcludeAccidental(QCheckBox* changed);
  // Calls f after any change of the controls by the user, with the control changed.
  void OnChange(const std::function<void(QWidget*)>& f);

  QComboBox *root = nullptr, *bass = nullptr, *tonality = nullptr, *extension = nullptr, *augmentation = nullptr;
  QCheckBox *rootSharp = nullptr, *rootFlat = nullptr, *bassSharp = nullptr, *bassFlat = nullptr;
  QCheckBox* longForm = nullptr;
  QLineEdit* preview = nullptr;
  bool showing = false;  // true while Show fills the controls: no change to report
};

class CGuchEditSheet;

// A page of the sheet with the chord preview and the mouse editing of the diagram.
class CFretboardPage : public QWidget {
 public:
  CFretboardPage(CGuchEditSheet& sheet, QWidget* parent);
  QWidget* item(int id) const;
  template <class T>
  T* Item(int id) const {
    return dynamic_cast<T*>(item(id));
  }
  CChordDiagramCtrl* Preview() const { return m_pPreview; }

  // Page start: the preview shows the chord, and the current tool is selected again.
  virtual void OnPageStart();
  // Each time the page becomes the one shown.
  virtual void OnSetActive() {}
  // Makes a tool (1024-1026) the current one and loads its cursor; others change nothing.
  virtual void SelectTool(int tool);

  // The mouse on the preview (client coordinates of the preview).
  void OnLButtonDown(QPoint p);
  void OnMouseMove(QPoint p);
  void OnLButtonUp(QPoint p);
  void OnRButtonDown(QPoint p);
  // The string and row under a point; false without a chord or a grid.
  bool StringAndRow(QPoint p, int* string, int* row) const;
  int BarreStart() const { return m_nBarreStart; }

 protected:
  void AddItem(int id, QWidget* w) { m_items[id] = w; }
  // After a change: the preview redrawn and the chord-changed message posted to the sheet.
  void ChordChanged();

  CGuchEditSheet& m_sheet;
  CChordDiagramCtrl* m_pPreview = nullptr;
  int m_nBarreStart = -1;

 private:
  std::map<int, QWidget*> m_items;
};

// The Frets page (211): grid size, position, tools, Clear all, Copy, Paste.
class CFretsPage : public CFretboardPage {
 public:
  CFretsPage(CGuchEditSheet& sheet, QWidget* parent);
  void OnPageStart() override;
  void OnSetActive() override;
  void SelectTool(int tool) override;

  void OnGridSelected(int item);
  void OnPositionSelected(int item);
  void OnClearAll();
  void OnCopy();
  void OnPaste();

 private:
  // The two lists selected from the chord's grid and base fret.
  void SelectLists();
};

// The Label page (212): the label controls.
class CLabelPage : public CFretboardPage {
 public:
  CLabelPage(CGuchEditSheet& sheet, QWidget* parent);
  void OnPageStart() override;
  ChordLabelControls& Controls() { return m_controls; }
  void OnControlChanged(QWidget* changed);

 private:
  ChordLabelControls m_controls;
};

class CGuchEditSheet : public CDialog {
 public:
  // Adding mode with a library, changing mode without. The sheet's chord starts empty: the
  // caller fills it (Chord()) before running the sheet and reads it afterwards.
  CGuchEditSheet(uint32_t captionId, QWidget* parent, CGuitarChordLib* library, ChordDiagramClipboard& clipboard);

  CGuchCursor& Chord() { return m_chord; }
  bool AddingMode() const { return m_pLibrary != nullptr; }
  CLabelPage* LabelPage() const { return m_pLabelPage; }
  CFretsPage* FretsPage() const { return m_pFretsPage; }
  QTabWidget* Tabs() const { return m_pTabs; }
  ChordDiagramClipboard& Clipboard() { return m_clipboard; }
  int CurrentTool() const { return m_nTool; }
  void SetCurrentTool(int tool) { m_nTool = tool; }

  // Adding mode: Add is enabled exactly when the chord is not in the library.
  void OnChordChanged();
  // Add (OK in adding mode): appends the chord, asking first when its label is there already.
  void OnAdd();

  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

  // The Ready notice after each chord added; tests replace it.
  std::function<void(int milliseconds)> m_showNotice;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  CGuchCursor m_chord;
  CGuitarChordLib* m_pLibrary;
  ChordDiagramClipboard& m_clipboard;
  int m_nTool = kToolStringMarker;
  QTabWidget* m_pTabs = nullptr;
  CLabelPage* m_pLabelPage = nullptr;
  CFretsPage* m_pFretsPage = nullptr;
};

}  // namespace vuvoze
