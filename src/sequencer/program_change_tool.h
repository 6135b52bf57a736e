#pragma once
// The program-change marker of the piano roll and the overview: a triangle pointing down at
// the event's time, in the lower half of the band the view keeps for markers (a piano roll's
// time-axis band, an overview track's row), and the tool that the drawing hangs on it.
//
//   a press        selects the marker (Ctrl: takes it out of the selection again);
//   a drag         moves it along its band, snapped to the grid; Ctrl copies it instead;
//   a double click opens the Program Change dialog on its program, voice and time.
//
// Each change is one undo step and tells the views with the usual update hints.

#include "midi/edit_tool.h"

class QPainter;
class QRect;

namespace vuvoze {

class CMidView;
class CMappingDC;
class CMidiProgramChange;
class CMidiTrack;

// Program-change markers are tools of this kind (the kind of the events' tools).
constexpr int kToolKindEvent = 3;

class CProgramChangeTool : public CMidEditTool {
 public:
  explicit CProgramChangeTool(CMidView& view);
  int OnMouseMove(uint32_t flags, int x, int y, int handle) override;
  int OnLButtonDown(uint32_t flags, int x, int y, int handle) override;
  int OnLButtonUp(uint32_t flags, int x, int y, int handle) override;
  int OnLButtonDblClk(uint32_t flags, int x, int y, int handle) override;

  CMidiProgramChange* Event() const;

 private:
  CMidView& m_view;
};

// Draws the markers of a track's program changes that meet the device rectangle clip, with
// the mapping as the view set it up (its marker band included), highlighted slot last, and
// hangs a tool on each. A drawn marker is kept out of the clip, so that what is drawn after
// it does not cover it.
void DrawProgramChangeMarkers(CMidView& view, QPainter& p, CMappingDC& dc, CMidiTrack& track, const QRect& clip);

}  // namespace vuvoze
