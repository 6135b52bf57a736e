// The transport bar in the program: disabled until a sequence shows it, its buttons playing,
// pausing, stopping and rewinding the sequence that is open, their looks following the
// engines, the spring-loaded tempo slider's messages, and the bar let go when the sequence
// closes.

#include <QAction>
#include <QSlider>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "app/program_sequencer.h"
#include "app/transport_bar.h"
#include "midi/mid_doc.h"
#include "platform/gui/command.h"
#include "platform/timing/timing_types.h"
#include "playback/sequence_playback.h"

namespace vuvoze::test {
namespace {

class TransportBarTest : public AppTest {
 protected:
  CTransportBar& Bar() { return *Frame().MiniConsole(); }
  bool Enabled(uint32_t id) {
    CCmdUI ui(id);
    Frame().OnCmdMsg(id, &ui);
    return ui.m_bEnabled;
  }
  // The bar's states as (play, stop, record).
  std::vector<int> Looks() {
    return {Bar().ButtonState(ID_TRANSPORT_PLAY), Bar().ButtonState(ID_TRANSPORT_STOP),
            Bar().ButtonState(ID_TRANSPORT_RECORD)};
  }
};

TEST_F(TransportBarTest, ButtonsDriveTheOpenSequenceAndShowItsState) {
  ASSERT_TRUE(Start());
  EXPECT_FALSE(Bar().ButtonsEnabled());
  EXPECT_FALSE(Enabled(ID_TRANSPORT_PLAY));

  auto* doc = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(MakeEightQuarters().string()));
  ASSERT_NE(doc, nullptr);
  CSequencePlayback* playback = CSequencePlayback::Of(*doc);
  ASSERT_NE(playback, nullptr);
  EXPECT_TRUE(Bar().ButtonsEnabled());
  EXPECT_TRUE(Bar().Slider()->isEnabled());
  EXPECT_EQ(App().Services().Sequencer().TransportDocument(), doc);
  for (uint32_t id : {ID_TRANSPORT_REWIND, ID_TRANSPORT_STOP, ID_TRANSPORT_PLAY, ID_TRANSPORT_RECORD})
    EXPECT_TRUE(Enabled(id)) << id;
  EXPECT_TRUE(playback->m_Player.IsIdle());
  EXPECT_EQ(Looks(), (std::vector<int>{0, 0, 0}));

  ASSERT_TRUE(Frame().route(ID_TRANSPORT_PLAY));
  EXPECT_TRUE(playback->m_Player.IsPlaying());
  EXPECT_EQ(Looks(), (std::vector<int>{2, 1, 0}));
  ASSERT_TRUE(WaitFor([&] { return doc->m_nPlayTime != kNoTime && doc->m_nPlayTime > 0; }, 3000));

  ASSERT_TRUE(Frame().route(ID_TRANSPORT_PLAY));
  EXPECT_TRUE(playback->m_Player.IsPaused());
  EXPECT_EQ(Looks(), (std::vector<int>{1, 1, 0}));
  int32_t pausedAt = doc->m_nPlayTime;
  EXPECT_GT(pausedAt, 0);

  ASSERT_TRUE(Frame().route(ID_TRANSPORT_PLAY));
  EXPECT_TRUE(playback->m_Player.IsPlaying());

  ASSERT_TRUE(Frame().route(ID_TRANSPORT_STOP));
  EXPECT_TRUE(playback->m_Player.IsIdle());
  EXPECT_EQ(doc->m_nPlayTime, kNoTime);
  EXPECT_EQ(Looks(), (std::vector<int>{0, 0, 0}));
  // A click on a checkable button does not leave it checked when the state says otherwise.
  QAction* stop = Bar().ButtonAction(Bar().CommandToIndex(ID_TRANSPORT_STOP));
  ASSERT_NE(stop, nullptr);
  stop->trigger();
  EXPECT_FALSE(stop->isChecked());

  // Jump to the beginning: ready at the start, paused.
  ASSERT_TRUE(Frame().route(ID_TRANSPORT_REWIND));
  EXPECT_TRUE(playback->m_Player.IsPaused());
  EXPECT_EQ(Looks(), (std::vector<int>{1, 1, 0}));
  ASSERT_TRUE(Frame().route(ID_TRANSPORT_STOP));

  // Closing the sequence lets the bar go.
  App().CloseScoreAndMidiDocuments();
  EXPECT_FALSE(Bar().ButtonsEnabled());
  EXPECT_EQ(App().Services().Sequencer().TransportDocument(), nullptr);
  EXPECT_FALSE(Enabled(ID_TRANSPORT_PLAY));
  Stop();
}

TEST_F(TransportBarTest, TheTempoSliderScalesWhileHeldAndSpringsBack) {
  ASSERT_TRUE(Start());
  std::vector<uint32_t> sent;
  Bar().SetMessageSink([&](uint32_t word, uint32_t param) {
    EXPECT_EQ(param, 0xFFFFFFFFu);
    sent.push_back(word);
  });
  auto scale = [](uint32_t num, uint32_t den) { return Code(kCodeTempoScale) | num << 12 | den; };
  struct Case {
    bool released;
    int position;
    std::vector<uint32_t> words;
    int thumb;
  };
  const Case cases[] = {
      {false, 75, {scale(200, 100)}, 75},  // twice the speed
      {false, 75, {}, 75},                 // the same place sends nothing
      {false, 10, {scale(100, 260)}, 10},
      {false, 100, {scale(300, 100)}, 100},  // three times the speed at the end
      {false, 0, {scale(100, 300)}, 0},      // a third of it at the other
      {true, 0, {scale(100, 100)}, 50},      // released anywhere: back to the written tempo
      {true, 50, {}, 50},                    // released at the centre: nothing
      {false, 51, {scale(104, 100)}, 51},
      {true, 51, {scale(100, 100)}, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.released ? "release at " : "drag to ") << c.position);
    sent.clear();
    Bar().OnTempoSlider(c.released, c.position);
    EXPECT_EQ(sent, c.words);
    EXPECT_EQ(Bar().Slider()->value(), c.thumb);
  }
  // Steps and pages do not move a spring-loaded thumb.
  sent.clear();
  Bar().Slider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(Bar().Slider()->value(), CTransportBar::kSliderCentre);
  EXPECT_TRUE(sent.empty());
  Stop();
}

TEST_F(TransportBarTest, TheSliderStandsUprightWhenTheBarIsDockedOnASide) {
  ASSERT_TRUE(Start());
  struct Case {
    Qt::ToolBarArea area;
    Qt::Orientation slider;
  };
  const Case cases[] = {{Qt::LeftToolBarArea, Qt::Vertical},
                        {Qt::BottomToolBarArea, Qt::Horizontal},
                        {Qt::RightToolBarArea, Qt::Vertical},
                        {Qt::TopToolBarArea, Qt::Horizontal}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.area));
    Frame().addToolBar(c.area, &Bar());
    EXPECT_EQ(Bar().orientation(), c.slider);
    EXPECT_EQ(Bar().Slider()->orientation(), c.slider);
    // A fixed length along the bar, free across it.
    QSlider* slider = Bar().Slider();
    const bool along = c.slider == Qt::Horizontal;
    const int lengthMin = along ? slider->minimumWidth() : slider->minimumHeight();
    const int lengthMax = along ? slider->maximumWidth() : slider->maximumHeight();
    EXPECT_GT(lengthMin, 0);
    EXPECT_EQ(lengthMin, lengthMax);
    EXPECT_EQ(along ? slider->maximumHeight() : slider->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(Bar().Slider()->value(), CTransportBar::kSliderCentre);
  }
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
