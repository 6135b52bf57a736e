#pragma once
// The edit tools of the piano roll's notes and keys.
//
//   CNoteTool     one per drawn note bar (held by the note-off): a press sounds the key and
//                 selects the note; a drag moves it in time and pitch (whole key rows),
//                 drags its start or end, or makes the bar taller or shorter about its
//                 middle, which sets the velocity; Ctrl at the release copies instead; a
//                 double click opens the Note Event dialog on it.
//   CNewNoteTool  one per drawn track, under every note: a drag over empty rows draws a new
//                 note with the view's voice; a click deselects.
//   CKeyTool      one per key of the keyboard strip: a press sounds the key, sliding plays the
//                 keys passed; dragging an edge widens the strip or zooms the pitch axis.
//
// Each change of notes is one undo step (the view's release dispatch groups the followers'
// changes with the primary's) and tells the views with the usual update hints.

#include <cstdint>

#include "midi/edit_tool.h"
#include "sequencer/note_event_dlg.h"

namespace vuvoze {

class CMidView;
class CMidiNote;

class CNoteTool : public CMidEditTool {
 public:
  explicit CNoteTool(CMidView& view);
  int GetMaxHeight() const override;
  int GetMoveStepY() const override;
  int OnLButtonDown(uint32_t flags, int x, int y, int handle) override;
  int OnMouseMove(uint32_t flags, int x, int y, int handle) override;
  int OnLButtonUp(uint32_t flags, int x, int y, int handle) override;
  // Opens the Note Event dialog on the note and applies what OK returns.
  int OnLButtonDblClk(uint32_t flags, int x, int y, int handle) override;

  // Applies a dragged rectangle (device) to a note pair: new times, key and, when the height
  // changed (or for a new note drawn with Shift), the velocity; copy makes a new pair from this one first. isNew: the pair was just made by
  // the new-note tool. Returns the note-on changed, or nullptr when nothing changed.
  static CMidiNote* ApplyRect(CMidView& view, CMidiNote* on, const MidiRect& oldRect, const MidiRect& newRect,
                              bool copy, bool isNew, uint32_t flags);

  // The device height of one key row where the bar is drawn (the step of a move in pitch).
  int m_nKeyPixels = 1;

 private:
  CMidiNote* NoteOn() const;
  CMidView& m_view;
  int m_nPressRow = -1;     // the key row under the bar's middle at the press
  int m_nSoundingKey = -1;  // the key the drag sounds now
};

class CNewNoteTool : public CMidEditTool {
 public:
  explicit CNewNoteTool(CMidView& view);
  int GetMaxHeight() const override;
  int OnLButtonDown(uint32_t flags, int x, int y, int handle) override;
  int OnMouseMove(uint32_t flags, int x, int y, int handle) override;
  int OnLButtonUp(uint32_t flags, int x, int y, int handle) override;

 private:
  CMidView& m_view;
  MidiRect m_rcStart;
  bool m_bStarted = false;
};

class CKeyTool : public CMidEditTool {
 public:
  CKeyTool(CMidView& view, uint8_t note);
  int OnLButtonDown(uint32_t flags, int x, int y, int handle) override;
  int OnMouseMove(uint32_t flags, int x, int y, int handle) override;
  int OnLButtonUp(uint32_t flags, int x, int y, int handle) override;

  uint8_t m_nNote;

 private:
  CMidView& m_view;
};

// The note a bar of on is drawn from: the head of its tie chain (on itself unless it
// continues a tie).
CMidiNote* TieChainHead(CMidiNote* on);

// Sounds a key on the view's track and voice (nothing without playback); stops it.
void PlayViewPreview(CMidView& view, uint8_t key, uint8_t velocity);
void StopViewPreview(CMidView& view);

}  // namespace vuvoze
