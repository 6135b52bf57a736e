#pragma once
// COverView: every track of a sequence at once. One row a track under the common measure
// ruler, each row a miniature piano roll of its track; the label column at the left names the
// tracks (their tools: a click selects a track, a right click opens its properties, a double
// click a piano roll of it) and the corner box holds the song's title (a right click opens
// File Settings). Program changes stand as markers in the lower half of their row.
//
// The view is a piano roll (CMidView) for its time axis: horizontal mapping, scrolling, zoom,
// the ruler, the play-position line and the time selection come from there. What it adds is
// the rows: all rows share one key range, the lowest to the highest note in the visible time
// (an octave below, as the keyboard strip would place them), so that the rows keep one scale;
// when scrolling brings other keys into sight the whole view is drawn again.
//
// Vertically the view scrolls by rows: logical y 0 is the top of the first row at the lower
// edge of the ruler, row r spans -r x RowHeight down to -(r + 1) x RowHeight.

#include <cstdint>
#include <vector>

#include "midi/sequence_command_ids.h"
#include "sequencer/mid_view.h"

namespace vuvoze {

// The keys the rows show when no note lies in the visible time.
constexpr int kOverviewEmptyLowKey = 51;
constexpr int kOverviewEmptyHighKey = 68;

class COverView : public CMidView {
 public:
  // The vertical mapping a row's events are drawn under.
  struct Row {
    int nTrack = 0;
    int32_t WindYOrg = 0, WindYExt = 0, ViewYOrg = 0, ViewYExt = 0;
  };

  COverView(CDocTemplate& tmpl, CDocumentBase& doc);

  // The pixel height of the track labels' font for rows and a label column of these sizes.
  static int LabelFontPixels(int rowPixels, int columnWidth);

  int GetViewKind() const override { return kViewOverview; }
  // The overview shows no one track: the track is ignored.
  void SetViewTrack(int track, int channelSlot) override;
  int GetChannelSlot() const override { return 0; }
  void OnInitialUpdate() override;
  void OnUpdate(IDocumentObserver* sender, long hint, void* object) override;
  bool OnCmdMsg(uint32_t id, CCmdUI* ui) override;
  // The commands of the shared sequence menu this view cannot carry out.
  std::span<const uint32_t> MenuCommandsLeftOut() const override;

  void OnDraw(const QRect& update) override;
  // Lends the row mapping of a track with a row (the rows of the last drawing); nullptr for
  // a track without one, or while a row is lent out. ReleaseMapDC gives the view its own back.
  using CMidView::GetMapDC;
  CMappingDC* GetMapDC(int track) override;
  void ReleaseMapDC() override;
  // Song start to song end, and the rows of the shown tracks below logical 0.
  MidiRect GetUsedArea() const override;
  void UpdateVertScroll(bool redraw) override;
  void OnVScroll(int code, int thumb) override;
  void OnLButtonDown(uint32_t flags, int x, int y) override;
  void OnRButtonDown(uint32_t flags, int x, int y) override;
  void OnRButtonUp(uint32_t flags, int x, int y) override;

  // The label tools' zoom: a label dragged from before to after (device rectangles) widens or
  // narrows the label column by the label's width, and gives the rows the label's height.
  void ZoomByLabel(const MidiRect& before, const MidiRect& after);
  // The title box's: the view's time extent scales by the box's new width over its old one,
  // its row extent by the new height over the old.
  void RescaleByTitleBox(const MidiRect& before, const MidiRect& after);

  // The tracks with a row, top down.
  std::vector<int> RowTracks() const;
  // The row of a track under the mouse's device y (-1: none).
  int TrackAtY(int y);
  bool ShowsTrack0() const { return m_bShowTrack0 != 0; }
  // The rows of the last drawing.
  const std::vector<Row>& Rows() const { return m_Rows; }

  int32_t m_LogDY = 256;   // logical height of one row
  int32_t m_LogYmax = 0;   // the key range the rows show (upper and lower logical edge)
  int32_t m_LogYmin = 0;
  int m_bShowTrack0 = 0;   // View > Show Track 0
  int m_bRowMapping = 0;   // a row's mapping is lent out

 private:
  // The logical y range of the keys of the notes in the visible time.
  void VisibleKeyRange(int32_t* logMin, int32_t* logMax);
  // The logical height below the ruler that the client shows, and the rows' lowest logical y.
  int32_t VisibleHeight();
  int32_t ContentBottom() const;
  void DrawLabels(QPainter& p, const std::vector<int>& rows);
  // The song's title in its box in the corner, and the box's tool.
  void DrawTitleBox(QPainter& p, const QRect& box);
  // Repaints the view now (the zooms of the label and title tools).
  void Rescaled(bool horizontal);
  void DrawRowEvents(QPainter& p, const Row& row, const QRect& clip, const MidiRect& logUpdate);
  // Puts a row's vertical mapping on the view's mapping context (the horizontal one is the view's).
  void ApplyRowMapping(const Row& row);
  void OnShowTrack0(uint32_t id);
  void OnUpdateShowTrack0(CCmdUI& ui);
  void OnDeleteTrack(uint32_t id);
  void OnUpdateDeleteTrack(CCmdUI& ui);
  // The one ordinary track Delete Track would delete (-1: none, or not exactly one).
  int TrackToDelete() const;

  std::vector<Row> m_Rows;
};

}  // namespace vuvoze
