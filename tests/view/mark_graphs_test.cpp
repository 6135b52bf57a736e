// What the mark tools leave stale in the graphical controllers, used with the mouse: a mark
// that changes how a staff's notes play (dynamics, hairpins, crescendo lines, articulations,
// a playback property) makes that staff's velocity graph behind the staves load again; a mark that
// changes the tempo (tempo words, ritenutos, accelerandos) tells the user once that a tempo
// graph behind the staves may need its update button. The tools follow the controller view of
// their own score, not the program's (which only new scores start from).

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/property_dialogs.h"
#include "editor/score_editor.h"
#include "scorecontext/score_controllers.h"
#include "store/markings.h"
#include "store/program_options.h"
#include "store/record_tags.h"
#include "store/vez_doc_settings.h"
#include "view/tool_fixture.h"

namespace vuvoze::test {
namespace {

constexpr int kToolPiano = 16510, kToolAllegro = 16522, kToolCrescendo = 16504, kToolStaccato = 16434;
constexpr int kToolPedal = 16532, kToolRitenuto = 16526, kToolCrescendoLine = 16506, kToolOttava = 16546;
constexpr size_t kControllerByte = 104;
constexpr uint8_t kVelocityBehind = kPanesVelocity | kPanesBackground, kTempoBehind = kPanesTempo | kPanesBackground;
constexpr const char* kWarning = "Graphical controller of tempo in background may need update.";

// The program's options with a controller view of the test's choice and show bits kept.
class GraphOptions : public IProgramOptions {
 public:
  GraphOptions() { std::memcpy(view, DefaultVezViewSettings(), sizeof view); }
  uint32_t GetShowBits() override { return bits; }
  void SetShowBits(uint32_t b) override { bits = b; }
  uint8_t* GetVezViewSettings() override { return view; }
  uint8_t view[kVezViewSettingsBytes];
  uint32_t bits = kInertShowBits | kAppShowTempoGraphWarning;
};

// A pane that counts its reloads.
class CountingPane : public CGrCtPane {
 public:
  CountingPane(uint32_t key, int kind, int* reloads) : CGrCtPane(key, kind), m_reloads(reloads) {}
  bool StoreValues(CScoreContext&) override { return false; }
  void Reload() override { ++*m_reloads; }
  void Redraw() override {}

 private:
  int* m_reloads;
};

class MarkGraphs : public ToolEditing {
 public:
  MarkGraphs() : m_previous(SetProgramOptions(&m_options)) {}
  ~MarkGraphs() override { SetProgramOptions(m_previous); }

  // The score shows `view`; the program's block shows another, which the tools must not follow.
  void ShowControllers(uint8_t view) {
    ScoreViewSettings(StoreOf(Ed().GetScore()))[kControllerByte] = view;
    m_options.view[kControllerByte] = view == kTempoBehind ? kVelocityBehind : kTempoBehind;
  }
  // A pane for each staff of the system, as a paint of the view would leave them.
  void PaintPanes() {
    for (int staff : {0, 1}) {
      Enter(staff);
      m_reloads[staff] = 0;
      Ed().m_Panes.UpdatePane(Ed().GetRowPosition(kEditRow), {}, [this, staff](uint32_t key, int kind) {
        return std::make_unique<CountingPane>(key, kind, &m_reloads[staff]);
      });
    }
    Enter(0);
  }
  // The centre of the n-th stem of the treble staff, nudged above its middle.
  Point StemPoint(int n) {
    Enter(0);
    const Rect r = PageRect(Nth(kTagStem, n));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2 - 2};
  }
  // The tool used at the n-th treble chord: a click on its stem (articulations), a click above
  // the staff before it, or a band from there over it and the two after it.
  void UseAt(uint32_t mode, int tool, int n, bool drag) {
    Use(mode, tool);
    const Point before{(StemPoint(n).x + StemPoint(n + 1).x) / 2 - 20, kEditTrebleTop - 40};
    if (drag)
      Drag({before.x, kEditTrebleTop - 20}, {StemPoint(n + 2).x + 10, kEditTrebleTop + 140});
    else
      Click(tool == kToolStaccato ? StemPoint(n) : before);
  }

  GraphOptions m_options;
  IProgramOptions* m_previous;
  int m_reloads[2] = {};
};

TEST_F(MarkGraphs, AMarkOfLoudnessReloadsItsStaffsVelocityGraphBehindTheStaves) {
  struct Case {
    const char* what;
    uint8_t view;
    uint32_t mode;
    int tool;
    bool drag;
    int reloadsOfStaff0;
  };
  const Case cases[] = {
      {"a dynamic", kVelocityBehind, kModeInsert, kToolPiano, false, 1},
      {"a hairpin", kVelocityBehind, kModeInsert, kToolCrescendo, true, 1},
      {"a crescendo line", kVelocityBehind, kModeInsert, kToolCrescendoLine, true, 1},
      {"a dynamic deleted", kVelocityBehind, kModeDeleteGroup, kToolPiano, false, 1},
      {"an ottava changes no loudness", kVelocityBehind, kModeInsert, kToolOttava, true, 0},
      {"a tempo word changes no loudness", kVelocityBehind, kModeInsert, kToolAllegro, false, 0},
      {"a staccato", kVelocityBehind, kModeInsert, kToolStaccato, false, 1},
      {"a pedal mark changes no loudness", kVelocityBehind, kModeInsert, kToolPedal, false, 0},
      {"a dynamic where no velocity graph is behind the staves", kTempoBehind, kModeInsert, kToolPiano, false, 0},
      {"a dynamic in a filled view", kPanesVelocity | kPanesFilled, kModeInsert, kToolPiano, false, 0},
  };
  for (const Case& c : cases) {
    ShowControllers(c.view);
    PaintPanes();
    const std::string before = Bytes();
    UseAt(c.mode, c.tool, 2, c.drag);
    // Over the panes of a filled or line view the mouse draws graphs and edits no score.
    const bool edits = (c.view & 0x0F) != kPanesFilled && (c.view & 0x0F) != kPanesLine;
    EXPECT_EQ(Bytes() == before, !edits) << c.what << (edits ? ": the tool did something" : ": the score stays");
    EXPECT_EQ(m_reloads[0], c.reloadsOfStaff0) << c.what;
    EXPECT_EQ(m_reloads[1], 0) << c.what << ": the other staff's graph stays";
  }
}

// The playback dialog answered by the test: OK with a new volume, or Cancel.
class AnsweringDialogs : public IPropertyDialogs {
 public:
  bool RunMarkingPlayback(MarkingPlaybackValues& v) override {
    v.values[1] = 44;
    v.applyAll = false;
    return ok;
  }
  bool ok = false;
};

TEST_F(MarkGraphs, AVolumeChangedInThePropertiesModeReloadsTheVelocityGraph) {
  ShowControllers(kVelocityBehind);
  UseAt(kModeInsert, kToolPiano, 2, false);
  AnsweringDialogs dialogs;
  IPropertyDialogs* previous = g_PropertyDialogs.Install(&dialogs);
  for (bool ok : {false, true}) {
    PaintPanes();
    dialogs.ok = ok;
    Use(kModeProperties, 0);
    const Rect p = PageRect(Nth(kTagDynamic));
    Click({(p.left + p.right) / 2, (p.top + p.bottom) / 2});
    EXPECT_EQ(RecU8(At(Nth(kTagDynamic)), kDynamicVelocityOffset) == 44, ok);
    EXPECT_EQ(m_reloads[0], ok ? 1 : 0) << (ok ? "OK" : "Cancel");
  }
  g_PropertyDialogs.Install(previous);
}

TEST_F(MarkGraphs, AMarkOfTempoWarnsOnceAboutATempoGraphBehindTheStaves) {
  struct Case {
    const char* what;
    uint8_t view;
    int tool;
    bool drag;
    bool tick;      // the user ticks "Do not display this information in the future"
    bool warned;
  };
  const Case cases[] = {
      {"a dynamic changes no tempo", kTempoBehind, kToolPiano, false, false, false},
      {"a tempo word", kTempoBehind, kToolAllegro, false, false, true},
      {"a velocity graph behind the staves", kVelocityBehind, kToolAllegro, false, false, false},
      {"a tempo graph over the staves", kPanesTempo | kPanesFilled, kToolAllegro, false, false, false},
      {"a ritenuto, the warning silenced", kTempoBehind, kToolRitenuto, true, true, true},
      {"a tempo word after the warning was silenced", kTempoBehind, kToolAllegro, false, false, false},
  };
  int column = 0;  // each case at the next chord
  for (const Case& c : cases) {
    ShowControllers(c.view);
    m_harness->Ui().Clear();
    if (c.warned) m_harness->Ui().Answer(kIdOk, c.tick);
    const std::string before = Bytes();
    UseAt(kModeInsert, c.tool, column++, c.drag);
    const bool edits = (c.view & 0x0F) != kPanesFilled && (c.view & 0x0F) != kPanesLine;
    EXPECT_EQ(Bytes() == before, !edits) << c.what << (edits ? ": the tool did something" : ": the score stays");
    const std::vector<std::string> texts = m_harness->Ui().Texts();
    const bool warned = !texts.empty() && texts[0].rfind(kWarning, 0) == 0;
    EXPECT_EQ(warned, c.warned) << c.what;
    EXPECT_EQ(texts.size(), c.warned ? 1u : 0u) << c.what;
  }
  EXPECT_EQ(m_options.bits & kAppShowTempoGraphWarning, 0u) << "the ticked box silenced it for good";
}

}  // namespace
}  // namespace vuvoze::test
