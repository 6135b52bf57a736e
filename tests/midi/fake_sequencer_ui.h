/*
 * Stands in for the program's dialogs and frames while a FakeSequencerUi object lives, so a test
 * can drive a document and then read back what it asked for. CreateView hands out a FakeView,
 * which registers itself with its document and is owned by the views list. Each dialog call first
 * records the values it was offered, then returns false as a cancel, or copies in the prepared
 * answer and returns true. A document must outlive its views, because a view not yet destroyed
 * calls back into it from its destructor.
 */
#pragma once
// A user interface for sequence documents without windows: it makes views that only record
// what the document asks of them and of their frames, and answers the dialogs as scripted.

#include <memory>
#include <string>
#include <vector>

#include "midi/mid_doc.h"
#include "midi/sequence_views.h"

namespace vuvoze::test {

class FakeView : public ISequenceView {
 public:
  FakeView(CMidDoc& doc, int kind) : m_doc(doc), m_nKind(kind) { doc.AddView(this); }
  ~FakeView() override {
    // After DestroyFrame the view has already left the document, so it must not be removed a
    // second time.
    if (!m_bDestroyed) m_doc.RemoveView(this);
  }

  void OnUpdate(IDocumentObserver*, long hint, void*) override { hints.push_back(hint); }
  int GetViewKind() const override { return m_nKind; }
  int GetViewTrack() const override { return track; }
  void SetViewTrack(int t, int s) override {
    track = t;
    slot = s;
  }
  void SetHorzExtent(int32_t ticks) override { extent = ticks; }
  void SetPitchRange(int lo, int hi) override {
    low = lo;
    high = hi;
  }
  void ApplyViewSettings(const ViewSettings& s) override { applied = s; }
  std::string GetFrameText() const override { return text; }
  void SetFrameText(const std::string& t) override { text = t; }
  void MinimizeFrame() override { minimized = true; }
  void ShowFrame() override {
    shown = true;
    minimized = false;
  }
  void MoveFrameToTopLeft() override { topLeft = true; }
  void ActivateFrame() override { active = true; }
  bool IsFrameActive() const override { return active; }
  void DestroyFrame() override {
    if (m_bDestroyed) return;
    // Set before RemoveView, so a call that comes back here during the removal returns at once.
    // The object itself stays alive in its owner's list, and its fields can still be read.
    m_bDestroyed = true;
    m_doc.RemoveView(this);
  }

  bool Destroyed() const { return m_bDestroyed; }

  int track = 127;
  int slot = 0;
  int32_t extent = 0;
  int low = -1, high = -1;
  ViewSettings applied;
  std::string text;
  bool minimized = false, shown = false, topLeft = false, active = false;
  std::vector<long> hints;

 private:
  CMidDoc& m_doc;
  int m_nKind;
  bool m_bDestroyed = false;
};

class FakeSequencerUi : public ISequencerUi {
 public:
  // m_previous is declared last, so the other members are already built when this object is
  // installed.
  FakeSequencerUi() : m_previous(SetSequencerUi(this)) {}
  // Fakes that overlap must end in reverse order of creation, or a dead one is put back.
  ~FakeSequencerUi() override { SetSequencerUi(m_previous); }

  bool MakesViews() const override { return true; }
  ISequenceView* CreateView(CMidDoc& doc, int kind, bool) override {
    if (refuseViews) return nullptr;
    // The list holds pointers, so its growth moves no view and addresses handed out earlier stay
    // valid.
    views.push_back(std::make_unique<FakeView>(doc, kind));
    if (activateCreated) activeView = views.back().get();
    return views.back().get();
  }
  bool RunNewViewDialog(CMidDoc&, NewViewChoice& choice) override {
    offered.push_back(choice);
    // A null answer means cancel. An answer is not used up: it serves every later call until the
    // test replaces or resets it.
    if (!newViewAnswer) return false;
    choice = *newViewAnswer;
    return true;
  }
  bool RunFileSettingsDialog(CMidDoc&, FileSettingsValues& values) override {
    ++fileSettingsShown;
    // Keeps only the latest values, while fileSettingsShown counts the calls.
    shownSettings = values;
    if (!fileSettingsAnswer) return false;
    values = *fileSettingsAnswer;
    return true;
  }
  bool RunProgramChangeDialog(CMidDoc&, ProgramChangeValues& values) override {
    offeredPrograms.push_back(values);
    if (!programAnswer) return false;
    values = *programAnswer;
    return true;
  }
  bool RunInstrumentSettingsDialog(CMidDoc&, InstrumentSettingsValues& values) override {
    shownInstruments.push_back(values);
    if (!instrumentAnswer) return false;
    values = *instrumentAnswer;
    return true;
  }
  bool RunTrackPropertiesDialog(CMidDoc&, TrackPropertiesValues& values) override {
    shownTrackProperties.push_back(values);
    if (!trackPropertiesAnswer) return false;
    values = *trackPropertiesAnswer;
    return true;
  }
  bool RunMeasureSettingsDialog(CMidDoc&, MeasureSettingsValues& values) override {
    shownMeasures.push_back(values);
    if (!measureAnswer) return false;
    values = *measureAnswer;
    return true;
  }
  bool RunPlayRangeDialog(CMidDoc&, PlayRangeValues& values) override {
    shownRanges.push_back(values);
    if (!playRangeAnswer) return false;
    values = *playRangeAnswer;
    return true;
  }
  void ShowPlaybackConsole(CMidDoc&, int kind, bool show, bool enable, bool) override {
    // One flag stands for both: show true with enable false is recorded as {kind, false}.
    consoleCalls.push_back({kind, show && enable});
  }
  ISequenceView* GetActiveMidiView(CMidDoc&) override { return activeView; }

  // The views made so far, of one kind.
  std::vector<FakeView*> ViewsOfKind(int kind) const {
    std::vector<FakeView*> out;
    // Destroyed views remain in the list, so they have to be filtered out here.
    for (const auto& v : views)
      if (v->GetViewKind() == kind && !v->Destroyed()) out.push_back(v.get());
    return out;
  }

  std::vector<std::unique_ptr<FakeView>> views;
  bool refuseViews = false;
  // A view made becomes the active one, as a new frame does in the program.
  bool activateCreated = false;
  std::unique_ptr<NewViewChoice> newViewAnswer;
  std::vector<NewViewChoice> offered;
  std::unique_ptr<FileSettingsValues> fileSettingsAnswer;
  FileSettingsValues shownSettings;
  int fileSettingsShown = 0;
  std::unique_ptr<TrackPropertiesValues> trackPropertiesAnswer;
  std::vector<TrackPropertiesValues> shownTrackProperties;
  std::unique_ptr<ProgramChangeValues> programAnswer;
  std::vector<ProgramChangeValues> offeredPrograms;
  std::unique_ptr<InstrumentSettingsValues> instrumentAnswer;
  std::vector<InstrumentSettingsValues> shownInstruments;
  std::unique_ptr<MeasureSettingsValues> measureAnswer;
  std::vector<MeasureSettingsValues> shownMeasures;
  std::unique_ptr<PlayRangeValues> playRangeAnswer;
  std::vector<PlayRangeValues> shownRanges;
  std::vector<std::pair<int, bool>> consoleCalls;
  // Not owned. ActivateFrame sets only the view's own flag and leaves this pointer as it is.
  ISequenceView* activeView = nullptr;

 private:
  ISequencerUi* m_previous;
};

}  // namespace vuvoze::test
