// The controller panes of a score context: the bracket around a view's paint, storing edited
// panes into the score and its MIDI, reloading and invalidating them, their colours, and the
// tempo-graph warning.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scorecontext/score_context.h"
#include "scorecontext/tempo_buffer.h"
#include "store/program_options_fake.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

// A pane that records what the manager asks of it; its store answers `storable`.
class FakePane : public CGrCtPane {
 public:
  // The pane only borrows the log, so the fixture's vector has to outlive it; TearDown destroys
  // the context, and its panes with it, while the vector still exists.
  FakePane(uint32_t key, int kind, std::vector<std::string>* log) : CGrCtPane(key, kind), m_log(log) {}
  // The position logged is that of cursor row 3, not the pane's own key. An entry such as "2 store
  // 1/2" therefore shows that the caller had moved row 3 to system 1, staff 2 before it asked the
  // pane to store.
  bool StoreValues(CScoreContext& context) override {
    ScoreHeader* h = context.GetScore();
    Log("store " + std::to_string(GetSystemIndex(h, 3)) + "/" + std::to_string(GetStaffIndex(h, 3)));
    return storable;
  }
  void Reload() override { Log("reload"); }
  void Redraw() override { Log("redraw"); }
  // The base class still runs, because the tests read m_bVisible as well as the log.
  void ShowWindow(bool show) override {
    CGrCtPane::ShowWindow(show);
    Log(show ? "show" : "hide");
  }
  // False stands for a pane that found nowhere to write its values; the context must then leave
  // the pane marked as changed.
  bool storable = true;

 private:
  // The number in front is the low byte of the key, which is the staff index: system 0, staff 2
  // and system 1, staff 2 both log as "2". A test that needs the system has to read it from the
  // store entry or look the pane up by key.
  void Log(const std::string& what) { m_log->push_back(std::to_string(m_dwKey & 0xFF) + " " + what); }
  std::vector<std::string>* m_log;
};

constexpr int kView = 1, kOtherView = 2;
// Only the addresses matter. They are two different non-null identities for a view, and the
// integers behind them are not used.
const void* const kViewPtr = &kView;
const void* const kOtherViewPtr = &kOtherView;
// Panes placed with a top of 800 or more lie below this area and must not be shown.
constexpr Rect kClient{0, 0, 1000, 800};

// Leaves the highlight flag and the colours at their defaults, so a test that depends on them sets
// them itself.
ControllerViewSettings Settings(int mode, int kind) {
  ControllerViewSettings s;
  s.mode = mode;
  s.kind = kind;
  return s;
}

// One part of one page, one system of three staves, and its context.
class ControllerPanes : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Systems 0 and 1 with staves 0 to 2 exist. A key with system 5 names a place the score does
    // not have, which the storing test uses on purpose.
    score = std::make_unique<TestScore>(ScoreShape{.parts = 1, .pages = 1, .systems = 2, .staves = 3});
    ctx = std::make_unique<CScoreContext>(score->store, score->header);
  }
  // The context is built on the store and header of the score, so it goes first, and both go
  // before the base class takes its part down.
  void TearDown() override {
    ctx.reset();
    score.reset();
    StoreTest::TearDown();
  }
  // The pane of staff `staff` of system `system`, drawn by row 0, placed at r in the view.
  FakePane* Paint(int system, int staff, const Rect& r) {
    // The factory runs only when the key has no pane yet; otherwise the same pane is placed again.
    // The cast holds because the pane was made by this factory. The returned pointer is borrowed
    // and dangles once the manager drops its panes, as it does on a change of kind or a rebuild.
    const uint32_t key = MakeScorePos(0, 0, system, staff);
    return static_cast<FakePane*>(ctx->m_Panes.UpdatePane(
        key, r, [this](uint32_t k, int kind) { return std::make_unique<FakePane>(k, kind, &log); }));
  }
  std::unique_ptr<TestScore> score;
  std::unique_ptr<CScoreContext> ctx;
  std::vector<std::string> log;
};

TEST_F(ControllerPanes, APaintShowsThePanesItPlacedAndHidesTheRest) {
  const ControllerViewSettings line = Settings(kPanesLine, kPanesVelocity);
  ctx->BeginViewPaint(kViewPtr, nullptr, kClient, line);
  // The origin is added to rectangles placed after this call, so the pane at 0, 0 ends up at 10,
  // 20.
  ctx->SetDrawOrigin(10, 20);
  FakePane* a = Paint(0, 0, {0, 0, 100, 40});
  Paint(0, 1, {0, 100, 100, 140});
  ctx->EndViewPaint(0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"0 show", "0 redraw", "1 show", "1 redraw"}));
  EXPECT_EQ(a->m_rect.left, 10) << "moved by the drawing origin";
  EXPECT_EQ(a->m_rect.top, 20);
  EXPECT_EQ(ctx->m_Panes.View(), nullptr) << "the view is let go after the paint";

  // The next paint, scrolled by 5, places only the first pane again, and a pane below the
  // client area; only a pane the client area shows is shown.
  log.clear();
  ctx->BeginViewPaint(kViewPtr, nullptr, kClient, line);
  ctx->SetDrawOrigin(0, 0);
  Paint(0, 0, {0, 10, 100, 50});
  Paint(1, 2, {0, 900, 100, 940});
  // The second argument is the vertical scroll and is taken off the placed rectangles: 10 - 5 = 5
  // for the first pane, and 900 - 5 = 895 for the other, which is still below the 800 of the
  // client area.
  ctx->EndViewPaint(0, 5);
  // Both panes left visible by the last paint are hidden before the first one is shown again, so a
  // pane in both paints logs a hide and a show. The new pane of system 1 was never visible and
  // logs nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"0 hide", "1 hide", "0 show", "0 redraw"}));
  EXPECT_TRUE(a->m_bVisible);
  EXPECT_EQ(a->m_rect.top, 5);
  EXPECT_FALSE(ctx->m_Panes.Find(MakeScorePos(0, 0, 0, 1))->m_bVisible) << "not placed by this paint";
  EXPECT_FALSE(ctx->m_Panes.Find(MakeScorePos(0, 0, 1, 2))->m_bVisible) << "outside the client area";

  // A paint of another view leaves this view's panes alone; a background view places no
  // windows at all.
  ctx->BeginViewPaint(kOtherViewPtr, nullptr, kClient, line);
  // Nothing was placed between the two calls, so hiding panes without regard to their view would
  // show up here.
  ctx->EndViewPaint(0, 0);
  EXPECT_TRUE(a->m_bVisible);
}

TEST_F(ControllerPanes, ChangingTheViewOrKindStoresEditedPanesAndStartsAfresh) {
  ctx->BeginViewPaint(kViewPtr, nullptr, kClient, Settings(kPanesLine, kPanesVelocity));
  // Marked by hand, as an edit in the pane's window would mark it; the pane painted next stays
  // unmarked for comparison.
  Paint(1, 2, {0, 0, 10, 10})->m_bChanged = true;
  Paint(0, 0, {0, 0, 10, 10});
  ctx->EndViewPaint(0, 0);
  log.clear();
  // View and mode stay the same and only the kind differs. The edited values must be written
  // during this call, because the panes are dropped in it and the edit would go with them.
  ctx->BeginViewPaint(kViewPtr, nullptr, kClient, Settings(kPanesLine, kPanesTempo));
  EXPECT_EQ(log, (std::vector<std::string>{"2 store 1/2"})) << "only the edited pane is written";
  EXPECT_EQ(ctx->m_Panes.Count(), 0);
  EXPECT_EQ(ctx->m_Panes.Kind(), kPanesTempo);
  ctx->EndViewPaint(0, 0);
}

TEST_F(ControllerPanes, StoringWritesEditedPanesFromTheirStaffAndKeepsRowZero) {
  // The bridge is not handed to the context, so its construction is what puts it in the way of the
  // MIDI calls. It must exist before the call under test.
  RecordingBridge midi;
  ctx->BeginViewPaint(kViewPtr, nullptr, kClient, Settings(kPanesLine, kPanesVelocity));
  FakePane* edited = Paint(1, 1, {0, 0, 10, 10});
  FakePane* noBlock = Paint(0, 2, {0, 0, 10, 10});
  Paint(0, 0, {0, 0, 10, 10});
  ctx->EndViewPaint(0, 0);
  edited->m_bChanged = true;
  noBlock->m_bChanged = true;
  noBlock->storable = false;
  // A pane whose staff has gone since it was made.
  FakePane* gone = static_cast<FakePane*>(
      ctx->m_Panes.UpdatePane(MakeScorePos(0, 0, 5, 0), {0, 0, 1, 1},
                              [this](uint32_t k, int kind) { return std::make_unique<FakePane>(k, kind, &log); }));
  // The score has no system 5, so this pane must be passed over even though it is marked: the
  // expected log has no entry for it.
  gone->m_bChanged = true;
  // Row 0 is put on a staff that none of the marked panes belongs to. If storing moved row 0 and
  // did not put it back, the position checks at the end would notice.
  ASSERT_TRUE(EnterStaff(score->header, 0, 0, 0, 0, 1));
  log.clear();

  EXPECT_TRUE(ctx->StoreControllerPanes(true, nullptr, true));
  // The order is that of the positions, not of the painting: system 0 comes before system 1
  // although the pane of system 1 was painted first.
  EXPECT_EQ(log, (std::vector<std::string>{"2 store 0/2", "1 store 1/1"}));
  // Only the pane that really stored something has its MIDI made again. The one that answered
  // false and the one without a staff cause no call.
  EXPECT_EQ(midi.calls, (std::vector<std::string>{"UpdateMidiForStaff 0/0/1/1"}));
  EXPECT_FALSE(edited->m_bChanged) << "marks cleared";
  EXPECT_TRUE(noBlock->m_bChanged) << "nothing was written for it";
  EXPECT_EQ(GetSystemIndex(score->header, 0), 0);
  EXPECT_EQ(GetStaffIndex(score->header, 0), 1) << "row 0 stands where it stood";

  log.clear();
  // Both marks outlived the store above or may have done so; they are cleared by hand so that the
  // next call finds nothing to do.
  noBlock->m_bChanged = false;
  gone->m_bChanged = false;
  EXPECT_FALSE(ctx->StoreControllerPanes(false, nullptr, true)) << "nothing edited any more";
  EXPECT_TRUE(log.empty());
}

TEST_F(ControllerPanes, TheMidiOfEditedPanesIsMadeAgainForTheirStaffOrSystem) {
  RecordingBridge midi;
  ctx->BeginViewPaint(kViewPtr, nullptr, kClient, Settings(kPanesLine, kPanesVelocity));
  Paint(1, 2, {0, 0, 10, 10})->m_bChanged = true;
  Paint(0, 0, {0, 0, 10, 10});
  ctx->EndViewPaint(0, 0);
  // Clearing the mark is part of this call, which is why the second call below makes no MIDI.
  ctx->UpdateMidiFromPanes();
  EXPECT_EQ(midi.calls, (std::vector<std::string>{"UpdateMidiForStaff 0/0/1/2"}));
  EXPECT_FALSE(ctx->m_Panes.Find(MakeScorePos(0, 0, 1, 2))->m_bChanged);
  midi.calls.clear();
  ctx->UpdateMidiFromPanes();
  EXPECT_TRUE(midi.calls.empty());

  log.clear();
  EXPECT_EQ(ctx->ReloadControllerPanes(), 0) << "0 even when it redrew panes";
  // Reloading does not depend on the changed mark: both panes are read again and redrawn, each
  // reload before its redraw so that the new values are what is drawn.
  EXPECT_EQ(log, (std::vector<std::string>{"0 reload", "0 redraw", "2 reload", "2 redraw"}));
}

TEST_F(ControllerPanes, RefreshWithoutReattachLeavesTheTempoBufferAndRebuildsThePanes) {
  CGrCtTempoBuffer& b = *ctx->m_pTempoBuffer;
  // This makes the event a marker. It survives as long as the buffer is left alone and disappears
  // as soon as the buffer is filled from the score.
  b.AddTempoEvent(1, 0, 90);  // in the buffer only, not in the score
  ctx->BeginViewPaint(kViewPtr, nullptr, kClient, Settings(kPanesLine, kPanesVelocity));
  Paint(0, 0, {0, 0, 10, 10});
  ctx->EndViewPaint(0, 0);
  const int rebuilds = ctx->m_Panes.m_nRebuilds;
  // Rebuilding drops the panes, so the pointer returned by Paint must not be used after this.
  EXPECT_FALSE(ctx->RefreshControllers(false));
  EXPECT_EQ(ctx->m_Panes.m_nRebuilds, rebuilds + 1);
  EXPECT_EQ(ctx->m_Panes.Count(), 0);
  EXPECT_EQ(b.m_Events.size(), 1u) << "the buffer was not read again from the score";
  ctx->RefreshControllers(true);
  EXPECT_TRUE(b.m_Events.empty()) << "re-attached, it holds what the score holds";
}

TEST_F(ControllerPanes, ResetGivesNewWindowPanesTheColoursOfTheKindAndState) {
  ControllerViewSettings s = Settings(kPanesLine, kPanesTempo);
  s.highlight = true;
  // Only state 1 gets a plot colour of its own; state 0 keeps its default, so the two panes below
  // can be told apart by colour.
  s.windowPlot[1] = 0x112233;
  ctx->ResetControllers(s);
  EXPECT_EQ(ctx->m_Panes.BackgroundPlot(), 0xFFFFFFu);
  EXPECT_EQ(ctx->m_Panes.BackgroundGraph(), 0xE6E6E6u);
  ctx->BeginViewPaint(kViewPtr, nullptr, kClient, s);
  // The active position is set before its pane exists. The manager has to remember the key and
  // give the pane its state-1 colours when it is made.
  ctx->m_Panes.SetActive(MakeScorePos(0, 0, 0, 1));
  FakePane* plain = Paint(0, 0, {0, 0, 10, 10});
  FakePane* active = Paint(0, 1, {0, 0, 10, 10});
  ctx->EndViewPaint(0, 0);
  EXPECT_EQ(plain->m_dwGraph, 0x0080FFu) << "the tempo graph colour";
  EXPECT_EQ(plain->m_dwPlot, 0xF0F0F0u);
  EXPECT_EQ(active->m_dwPlot, 0x112233u) << "the active pane of a highlighted view is in state 1";
  EXPECT_TRUE(active->m_bHighlight);

  // Without the highlight flag no pane is in state 1; the active one is drawn again.
  log.clear();
  ctx->SetPaneDisplayMode(false);
  EXPECT_FALSE(active->m_bHighlight);
  // The other pane was in state 0 before and after, so only the active one has a change to draw.
  EXPECT_EQ(log, (std::vector<std::string>{"1 redraw"}));

  ctx->ResetControllers(Settings(kPanesLine, kPanesVelocity));
  // The settings passed here carry no colours of their own, so this is the default graph colour
  // for velocity, where the tempo kind gave 0x0080FF.
  EXPECT_EQ(ctx->m_Panes.WindowGraph(0), 0x00A600u);
  EXPECT_EQ(ctx->m_Panes.Count(), 0) << "the panes are made again with the new colours";
}

// Panes that exist already change colours as the pane worked on changes: the new active pane
// takes the state-1 colours and is drawn again, the one before goes back to state 0; without
// highlighting every pane has the state-0 colours.
TEST_F(ControllerPanes, ThePaneWorkedOnTakesTheHighlightColoursAndGivesThemBack) {
  ControllerViewSettings s = Settings(kPanesLine, kPanesVelocity);
  s.highlight = true;
  // Two distinct colours let the state of a pane be read from m_dwPlot alone.
  s.windowPlot[0] = 0x0A0A0A;
  s.windowPlot[1] = 0x112233;
  ctx->ResetControllers(s);
  ctx->BeginViewPaint(kViewPtr, nullptr, kClient, s);
  FakePane* first = Paint(0, 0, {0, 0, 10, 10});
  FakePane* second = Paint(0, 1, {0, 20, 10, 30});
  ctx->EndViewPaint(0, 0);
  EXPECT_EQ(first->m_dwPlot, 0x0A0A0Au);
  EXPECT_EQ(second->m_dwPlot, 0x0A0A0Au);

  log.clear();
  // No paint follows, so the colours must reach the existing pane within this call and not wait
  // until it is placed again.
  ctx->m_Panes.SetActive(first->m_dwKey);
  EXPECT_EQ(first->m_dwPlot, 0x112233u);
  EXPECT_TRUE(first->m_bHighlight);
  EXPECT_EQ(log, (std::vector<std::string>{"0 redraw"}));

  log.clear();
  ctx->m_Panes.SetActive(second->m_dwKey);
  EXPECT_EQ(first->m_dwPlot, 0x0A0A0Au) << "the pane before gives the highlight back";
  EXPECT_FALSE(first->m_bHighlight);
  EXPECT_EQ(second->m_dwPlot, 0x112233u);
  EXPECT_EQ(log, (std::vector<std::string>{"0 redraw", "1 redraw"}));

  log.clear();
  ctx->m_Panes.SetActive(second->m_dwKey);
  EXPECT_TRUE(log.empty()) << "nothing changes, nothing is drawn";

  ctx->SetPaneDisplayMode(false);
  EXPECT_EQ(second->m_dwPlot, 0x0A0A0Au) << "without highlighting no pane stands out";
  EXPECT_FALSE(second->m_bHighlight);
}

TEST_F(ControllerPanes, AnEditOfAStaffRedrawsItsPanesOnlyWhereTheViewShowsIt) {
  // With inPlace set, only velocity behind the staves acts. Without it the panes in windows act,
  // filled or line, of either kind, and the background mode does not.
  struct Case {
    bool inPlace;
    int mode, kind;
    bool acts;
  };
  const Case cases[] = {
      {true, kPanesBackground, kPanesVelocity, true}, {true, kPanesFilled, kPanesVelocity, false},
      {true, kPanesBackground, kPanesTempo, false},   {false, kPanesFilled, kPanesTempo, true},
      {false, kPanesLine, kPanesVelocity, true},      {false, kPanesBackground, kPanesVelocity, false},
  };
  // The first argument of InvalidateControllerPanes is a cursor row, and the staff it works on is
  // the one where that row stands. Row 0 must therefore be on system 1, staff 2 before the loop.
  ASSERT_TRUE(EnterStaff(score->header, 0, 0, 0, 1, 2));
  const uint32_t staff = MakeScorePos(0, 0, 1, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inPlace << " mode " << c.mode << " kind " << c.kind);
    // Drops the panes and pictures of the case before, so that each case starts from the same
    // state.
    ctx->RefreshControllers(false);
    // The staff drawn by rows 0 and 2, and another staff.
    for (uint32_t key : {staff, staff | 2u << kRowKeyShift, MakeScorePos(0, 0, 0, 2)})
      ctx->m_Panes.UpdatePane(key, {},
                              [this](uint32_t k, int kind) { return std::make_unique<FakePane>(k, kind, &log); });
    // The shift binds tighter than the bitwise or, so the key is the staff position with row 2
    // added. The picture belongs to a row other than the one passed below, which shows that the
    // pictures of a staff go whatever row drew them.
    ctx->m_Panes.StorePicture(staff | 2u << kRowKeyShift, CPanePicture{1, 1, {0xFF000000}});
    ctx->m_Panes.StorePicture(MakeScorePos(0, 0, 0, 2), CPanePicture{1, 1, {0xFF000000}});
    log.clear();
    ctx->InvalidateControllerPanes(0, c.inPlace, Settings(c.mode, c.kind));
    // Two panes with a reload and a redraw each give 4 entries; touching the pane of system 0 as
    // well would give 6.
    EXPECT_EQ(log.size(), c.acts ? 4u : 0u) << "reload and redraw of both panes of the staff";
    EXPECT_EQ(ctx->m_Panes.FindPicture(staff | 2u << kRowKeyShift) != nullptr, !c.acts);
    EXPECT_NE(ctx->m_Panes.FindPicture(MakeScorePos(0, 0, 0, 2)), nullptr) << "another staff keeps its picture";
  }
}

TEST_F(ControllerPanes, PicturesOfTheCurvesAreKeptUntilTheScoreOrTheDisplayChanges) {
  // One key is drawn by row 0 and the other by row 1, so the pictures kept are not tied to a
  // single row.
  const uint32_t keys[] = {MakeScorePos(0, 0, 0, 1), MakeScorePos(0, 0, 1, 2) | 1u << kRowKeyShift};
  auto storeAll = [&] {
    // Two pixels wide and one high, hence two colour values.
    for (uint32_t key : keys) ctx->m_Panes.StorePicture(key, CPanePicture{2, 1, {0xFF000000, 0xFFFFFFFF}});
  };
  ctx->m_Panes.SetSelection(kPanesBackground, kPanesVelocity);
  storeAll();
  ASSERT_EQ(ctx->m_Panes.PictureCount(), 2);
  const CPanePicture* kept = ctx->m_Panes.FindPicture(keys[1]);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->pixels, (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF}));
  ctx->m_Panes.SetSelection(kPanesBackground, kPanesVelocity);
  EXPECT_EQ(ctx->m_Panes.PictureCount(), 2) << "the same display keeps them";
  ctx->m_Panes.SetDisplayMode(true);
  EXPECT_EQ(ctx->m_Panes.PictureCount(), 2) << "highlighting is not drawn behind the staves";
  ctx->RefreshControllers(false);
  EXPECT_EQ(ctx->m_Panes.PictureCount(), 0) << "a rebuild of the score's panes";
  // The rebuild has emptied the store, so it is filled again; otherwise the next check would pass
  // without the change of kind doing anything.
  storeAll();
  ctx->m_Panes.SetSelection(kPanesBackground, kPanesTempo);
  EXPECT_EQ(ctx->m_Panes.PictureCount(), 0) << "another kind";
}

// A pane that logs the panes it is linked with and when it takes their points.
class LinkingPane : public FakePane {
 public:
  using FakePane::FakePane;
  void LinkWith(CGrCtPane& other) override { links.push_back(other.m_dwKey); }
  // Counted apart from the links, to show that the points are taken once after linking and not
  // once for each link.
  void TakeLinkedPoints() override { ++takes; }
  std::vector<uint32_t> links;
  int takes = 0;
};

TEST_F(ControllerPanes, AVelocityPaneIsLinkedWithThePanesOfItsStaffInTheOtherWindows) {
  const uint32_t staff = MakeScorePos(0, 0, 1, 2);
  const uint32_t row2 = staff | 2u << kRowKeyShift, row1 = staff | 1u << kRowKeyShift;
  auto paint = [&](uint32_t key) {
    return static_cast<LinkingPane*>(ctx->m_Panes.UpdatePane(
        key, {}, [this](uint32_t k, int kind) { return std::make_unique<LinkingPane>(k, kind, &log); }));
  };
  for (int kind : {kPanesVelocity, kPanesTempo}) {
    SCOPED_TRACE(kind);
    // The change of kind must leave no velocity pane behind. If it did, painting the same keys in
    // the second pass would return panes that still hold their links.
    ctx->m_Panes.SetSelection(kPanesLine, kind);
    LinkingPane* first = paint(staff);
    paint(MakeScorePos(0, 0, 1, 1));  // the staff above
    paint(MakeScorePos(0, 0, 0, 2));  // the same staff index in the system before
    EXPECT_TRUE(first->links.empty());
    EXPECT_EQ(first->takes, 0) << "alone it keeps what it loaded";
    LinkingPane* second = paint(row2);
    // Placing an existing pane must not link it a second time: the checks below still expect one
    // link and one take.
    EXPECT_EQ(paint(row2), second) << "placed again, not made again";
    LinkingPane* third = paint(row1);
    if (kind == kPanesVelocity) {
      EXPECT_EQ(second->links, std::vector<uint32_t>{staff});
      EXPECT_EQ(second->takes, 1);
      // Row 1 is painted last and still finds both others, so links go to the panes that already
      // exist and do not depend on the order of the rows. The panes of the other two staves are
      // not among them.
      EXPECT_EQ(third->links, (std::vector<uint32_t>{staff, row2}));
      EXPECT_EQ(third->takes, 1);
    } else {
      EXPECT_TRUE(second->links.empty()) << "a tempo pane has no links";
      EXPECT_TRUE(third->links.empty());
      EXPECT_EQ(third->takes, 0);
    }
  }
}

TEST_F(ControllerPanes, TheTempoGraphWarningShowsOnlyForABackgroundTempoGraphUntilSilenced) {
  struct Case {
    int mode, kind;
    uint32_t bits;
    bool tick;
    bool shown;
    uint32_t bitsAfter;
  };
  // Bit 0x4000 lets the warning show. Ticking the box turns 0x4001 into 0x0001, so the other bit
  // is kept; without the tick the bits stay as they were.
  const Case cases[] = {
      {kPanesBackground, kPanesTempo, 0x4001, false, true, 0x4001},
      {kPanesBackground, kPanesTempo, 0x4001, true, true, 0x0001},
      {kPanesBackground, kPanesTempo, 0x0001, false, false, 0x0001},
      {kPanesFilled, kPanesTempo, 0x4000, false, false, 0x4000},
      {kPanesLine, kPanesTempo, 0x4000, false, false, 0x4000},
      {kPanesBackground, kPanesVelocity, 0x4000, false, false, 0x4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " kind " << c.kind << " bits " << c.bits);
    // Messages of the case before would spoil the count below, and the answer has to be ready
    // before the call that asks for it.
    ui.Clear();
    ui.Answer(kIdOk, c.tick);
    FakeProgramOptions options{c.bits};
    EXPECT_EQ(CScoreContext::WarnTempoGraphOutdated(Settings(c.mode, c.kind), options), c.shown);
    EXPECT_EQ(options.showBits, c.bitsAfter);
    ASSERT_EQ(ui.Messages().size(), c.shown ? 1u : 0u);
    if (!c.shown) continue;
    // Searching backwards from position 0 can only match at the start, so this checks how the text
    // begins and leaves its ending open.
    EXPECT_EQ(ui.Messages()[0].text.rfind("Graphical controller of tempo in background may need update.", 0), 0u);
    EXPECT_EQ(ui.Messages()[0].checkText, "Do not display this information in the future");
  }
}

TEST(ControllerSettings, AreReadFromTheScoreViewBlock) {
  std::vector<uint8_t> block(176);
  // Mode and kind share this one byte.
  block[104] = 0x23;
  block[0] = 0x40;
  // The colour is read with its low byte first: 56, 34, 12 at offsets 52 to 54 give 0x123456.
  block[52] = 0x56;
  block[53] = 0x34;
  block[54] = 0x12;
  const ControllerViewSettings s = ControllerViewSettings::FromBlock(block.data());
  EXPECT_EQ(s.mode, kPanesLine);
  EXPECT_EQ(s.kind, kPanesTempo);
  EXPECT_TRUE(s.highlight);
  EXPECT_EQ(s.tempoGraph, 0x123456u);
  // A null block is allowed and gives the defaults.
  EXPECT_EQ(ControllerViewSettings::FromBlock(nullptr).tempoGraph, 0x0080FFu);
}

}  // namespace
}  // namespace vuvoze::test
