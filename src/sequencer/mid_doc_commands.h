#pragma once
// The sequence document's commands as the second target of the routing order, after the
// view: the Edit commands on events, the snap grid, the time and velocity formats, Overlap
// Notes, Instrument Settings and Track Properties. Each sequencer view owns one for its
// document and forwards itself with it, so that Paste, Paste Special, Select, Program Change
// and the track commands act on the view's track and voice. The document is widget-free; its
// operations do the work (midi/doc_commands.cpp).

#include "platform/gui/command.h"

namespace vuvoze {

class CMidDoc;
class ISequenceView;

class CMidDocCommands : public CCmdTarget {
 public:
  // view: the view the commands come from (null: a view of all tracks).
  CMidDocCommands(CMidDoc& doc, ISequenceView* view) : m_doc(doc), m_pView(view) {}
  bool OnCmdMsg(uint32_t id, CCmdUI* ui) override;

  void OnDelete(uint32_t id);
  void OnCopy(uint32_t id);
  void OnCut(uint32_t id);
  void OnPaste(uint32_t id);
  void OnPasteSpecial(uint32_t id);
  void OnSelect(uint32_t id);
  void OnSelectAll(uint32_t id);
  void OnVelocityDuration(uint32_t id);
  void OnProgramChange(uint32_t id);
  // Edit > Create Automatic Drum Track Pattern: a drum style from some measures.
  void OnDrumPattern(uint32_t id);
  void OnUndo(uint32_t id);
  void OnRedo(uint32_t id);
  void OnSnap(uint32_t id);
  void OnTimeFormat(uint32_t id);
  void OnVelocityFormat(uint32_t id);
  void OnOverlapNotes(uint32_t id);
  void OnInstrumentSettings(uint32_t id);
  void OnTrackProperties(uint32_t id);
  // View > New MIDI View... and Window > New Window: the New View dialog.
  void OnNewView(uint32_t id);
  // Window > Piano Roll ... Karaoke View: a view of the kind on the view's track, chosen in
  // the New View dialog (the overview and the karaoke view open at once).
  void OnWindowView(uint32_t id);

  void OnUpdateSelection(CCmdUI& ui);
  void OnUpdatePaste(CCmdUI& ui);
  void OnUpdateSelect(CCmdUI& ui);
  void OnUpdateProgramChange(CCmdUI& ui);
  void OnUpdateUndo(CCmdUI& ui);
  void OnUpdateRedo(CCmdUI& ui);
  void OnUpdateSnap(CCmdUI& ui);
  void OnUpdateTimeFormat(CCmdUI& ui);
  void OnUpdateVelocityFormat(CCmdUI& ui);
  void OnUpdateOverlapNotes(CCmdUI& ui);
  void OnUpdateTrackCommand(CCmdUI& ui);

 private:
  // The view's track, 127 for a view of all tracks.
  int ViewTrack() const;

  CMidDoc& m_doc;
  ISequenceView* m_pView;
};

// Realtime > Set Play Range...: the measures played and the loop, asked in the Play Range
// dialog; the same in every view of the sequence.
void RunSetPlayRange(CMidDoc& doc);

}  // namespace vuvoze
