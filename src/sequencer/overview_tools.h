#pragma once
// The tools of the track overview's label column and title box.
//
//   CTrackLabelTool  one per drawn track label: a click selects the track (Ctrl toggles it,
//                    Shift extends to it), a right click opens its Track Properties, a double
//                    click a piano roll of it; dragging the label's right or bottom edge zooms
//                    the overview (the label column's width, the rows' height).
//   CTitleBoxTool    the song's title box in the corner: a right click opens File Settings, a
//                    double click takes the linked score's title first; dragging its right or
//                    bottom edge rescales the view's time or row extent by the box's new size.

#include "midi/edit_tool.h"

namespace vuvoze {

class COverView;

// Tool kinds of the overview's label column and title box.
constexpr int kToolKindTrackLabel = 5;
constexpr int kToolKindTitleBox = 6;

class CTrackLabelTool : public CMidEditTool {
 public:
  CTrackLabelTool(COverView& view, int track);
  int OnLButtonUp(uint32_t flags, int x, int y, int handle) override;
  int OnRButtonUp(uint32_t flags, int x, int y, int handle) override;
  int OnLButtonDblClk(uint32_t flags, int x, int y, int handle) override;

  int m_nTrack;

 private:
  COverView& m_view;
};

class CTitleBoxTool : public CMidEditTool {
 public:
  explicit CTitleBoxTool(COverView& view);
  int OnLButtonUp(uint32_t flags, int x, int y, int handle) override;
  int OnRButtonUp(uint32_t flags, int x, int y, int handle) override;
  int OnLButtonDblClk(uint32_t flags, int x, int y, int handle) override;

 private:
  COverView& m_view;
};

}  // namespace vuvoze
