#pragma once
// The graphical controller view under a piano roll: one curve of the roll's current track and
// voice — note velocities, the tempo, or one MIDI controller (1-127), chosen in the selector
// in its corner — drawn by hand. Its plot shares the roll's time axis (the roll's keyboard
// width is its value axis), and a finished stroke is written into the track as one undo step;
// a tempo curve of a sequence that belongs to a score is written into the score's tempo curve
// too, in the same undo step.
//
// The selector's choice is the program's (the sequence environment keeps it for the next view
// and the next run). The band above the pane shows the measure numbers and the play position;
// the pane's colours are the environment's. While the mouse moves over the pane its time and
// value show in the status bar (panes 1 and 2).

#include <QWidget>
#include <cstdint>

#include "midi/controller_curve.h"
#include "platform/core/document.h"
#include "sequencer/controller_pane.h"

class QComboBox;

namespace vuvoze {

class CMidDoc;
class CMidView;
class CMidiTrack;
class CGrCtView;
struct CMidUpdateHint;

// Curve kinds besides controllers 1-127.
constexpr int kCurveVelocity = 255;
constexpr int kCurveTempo = 254;
constexpr int kSelectorComboId = 32972;
// The status bar panes of the read-out: the time and the value under the mouse.
constexpr int kCurveTimeStatusPane = 1;
constexpr int kCurveValueStatusPane = 2;

// The pane of the view: times snap to the sequence's grid; a finished stroke is stored.
class CGrCtMidiPane : public CGrCtPaneWnd, public IControllerCurve {
 public:
  explicit CGrCtMidiPane(CGrCtView& view);
  // ---- IControllerCurve (the pane's own points) ----
  int CountPoints() const override;
  bool GetNextPoint(int& index, int32_t& time, int& value) const override;
  bool ValueAt(int32_t time, int& value) const override;

 protected:
  double TransformX(double x) const override;
  void OnEditDone() override;
  void DrawBackground(QPainter& painter) override;
  bool ShowValueAt(bool insideX, double x, bool insideY, int32_t value) override;
  void resizeEvent(QResizeEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  CGrCtView& m_view;
};

class CGrCtView : public QWidget, public IDocumentObserver {
 public:
  CGrCtView(CMidView& roll, CMidDoc& doc, QWidget* parent = nullptr);
  ~CGrCtView() override;

  CMidDoc& Doc() const { return m_doc; }
  CMidView& Roll() const { return m_roll; }
  CGrCtMidiPane& Pane() const { return *m_pPane; }
  QComboBox& Selector() const { return *m_pSelector; }

  // The curve shown: 255 velocity, 254 tempo, 1-127 a controller; false without a track and
  // voice.
  bool GetSelectedController(int* controller) const;
  // Chooses the curve in the selector (remembered for the next view) and loads it.
  void SelectController(int controller);
  // The track the curve belongs to (the first track for the tempo), null when none.
  CMidiTrack* GetControllerTrack(int controller) const;
  // The pane's ranges and style for the selected curve; the value before the first point.
  int ApplyControllerSettings();
  // Fills the pane from the track, or writes its points into the track (one undo step).
  void LoadControllerPoints();
  void StoreControllerPoints();
  // The roll's time axis: the pane's plot spans the roll's note area.
  void FollowRoll();
  // The roll's zoom mode: the pane zooms its value axis on a click instead of drawing.
  void SetZoomTool(bool on);
  int Controller() const { return m_nController; }
  int DefaultValue() const { return m_nDefault; }
  // The play position shown in the band above the pane (kNoTime: none).
  int32_t PlayTime() const { return m_nPlayTime; }

  // ---- IDocumentObserver ----
  void OnUpdate(IDocumentObserver* sender, long hint, void* object) override;
  void OnDocumentGone() override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void LayoutPane();
  // Whether a hint's events change the curve shown.
  bool TouchesCurve(const CMidUpdateHint& hint) const;
  // A pane of another view of this document wrote its curve (hint 29): the same curve shows
  // here too.
  void TakeAppliedCurve(const CMidUpdateHint& hint);
  void ShowPlayTime(int32_t time);
  // The band's strip where the play line of a time stands.
  QRect PlayLineStrip(int32_t time) const;

  CMidView& m_roll;
  CMidDoc& m_doc;
  bool m_bObserving = true;
  QComboBox* m_pSelector;
  CGrCtMidiPane* m_pPane;
  int m_nController = -1;
  int m_nDefault = -1;
  bool m_bStoring = false;
  int32_t m_nPlayTime;
  // The roll's track and voice the points were loaded for.
  int m_nLoadedTrack = -2;
  int m_nLoadedSlot = -2;
};

}  // namespace vuvoze
