// The console's small controls: where the slider's thumb sits and what dragging and holding
// it report, the scaled position slider, where a drop-down list's popup opens, the colour
// box's text, the picture cache and the switches.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <vector>

#include "common/golden_image.h"
#include "playback/console_controls.h"
#include "playback/console_scene.h"
#include "playback/track_strip_panel.h"

namespace vuvoze::test {
namespace {

// A horizontal slider 106 pixels long whose thumb (6 pixels) travels over all of it.
struct Slider {
  Slider(int min, int max) : bar(1, false, nullptr) {
    bar.resize(106, 16);
    bar.SetTravel(QRect(0, 0, 106, 16), 6);
    bar.SetScrollRange(min, max);
    bar.onScroll = [this](int code, int pos) { reports.push_back({code, pos}); };
  }
  CVQScrollBar bar;
  std::vector<std::pair<int, int>> reports;
};

TEST(ConsoleSlider, ThumbAndPositionMapBothWays) {
  Slider s(0, 100);
  // The thumb starts travel 0..100 (106 - 6).
  EXPECT_EQ(s.bar.ThumbFromPos(0), 0);
  EXPECT_EQ(s.bar.ThumbFromPos(50), 50);
  EXPECT_EQ(s.bar.ThumbFromPos(100), 100);
  EXPECT_EQ(s.bar.PosFromThumb(37), 37);
  // An empty range puts the thumb in the middle; any thumb place means the minimum.
  Slider empty(0, 0);
  EXPECT_EQ(empty.bar.ThumbFromPos(0), 50);
  EXPECT_EQ(empty.bar.PosFromThumb(90), 0);
}

TEST(ConsoleSlider, DraggingReportsTrackedPositionsOnceEachAndThePositionAtTheEnd) {
  Slider s(0, 100);
  s.bar.SetScrollPos(50);
  s.bar.Press(52);  // on the thumb (50..55)
  ASSERT_TRUE(s.bar.IsDragging());
  s.bar.Move(62);
  s.bar.Move(62);   // unchanged: no second report
  s.bar.Move(500);  // past the end: held at the end of the travel
  s.bar.Release(500);
  const std::vector<std::pair<int, int>> expected = {
      {kScrollThumbTrack, 60}, {kScrollThumbTrack, 100}, {kScrollThumbPosition, 100}};
  EXPECT_EQ(s.reports, expected);
  EXPECT_FALSE(s.bar.IsDragging());
  // The owner decides the position: the bar's own did not move.
  EXPECT_EQ(s.bar.GetScrollPos(), 50);
}

TEST(ConsoleSlider, HoldingBesideTheThumbRepeatsAfterSevenThenThreeThenEveryTick) {
  Slider s(0, 100);
  s.bar.SetScrollPos(0);
  s.bar.Press(80);  // right of the thumb: one step at once
  ASSERT_EQ(s.reports.size(), 1u);
  EXPECT_EQ(s.reports[0].first, kScrollLineRight);
  std::vector<int> repeatedAt;
  for (int tick = 1; tick <= 13; ++tick) {
    size_t before = s.reports.size();
    s.bar.OnTick();
    if (s.reports.size() > before) repeatedAt.push_back(tick);
  }
  EXPECT_EQ(repeatedAt, (std::vector<int>{7, 10, 11, 12, 13}));
  // Outside the control the counting pauses.
  s.bar.SetPointerInside(false);
  size_t before = s.reports.size();
  for (int tick = 0; tick < 5; ++tick) s.bar.OnTick();
  EXPECT_EQ(s.reports.size(), before);
  // Once the thumb reaches the pointer the repeats report nothing.
  s.bar.SetPointerInside(true);
  s.bar.SetScrollPos(80);
  before = s.reports.size();
  s.bar.OnTick();
  EXPECT_EQ(s.reports.size(), before);
  s.bar.Release(80);
  EXPECT_FALSE(s.bar.IsActive());
}

TEST(ConsoleSlider, ScaledRangeFitsSixteenBits) {
  CVQScaledScrollBar bar(2, false, nullptr);
  bar.resize(106, 16);
  bar.SetTravel(QRect(0, 0, 106, 16), 6);
  bar.SetRange(0, 1000000);
  EXPECT_EQ(bar.Shift(), 5);
  bar.SetPos(500000);
  EXPECT_EQ(bar.GetPos(), 500000);
  EXPECT_EQ(bar.ThumbRect().left(), 50);
  int32_t lo = -1, hi = -1;
  bar.GetRange(&lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 31250 << 5);
}

TEST(ConsoleCombo, PopupPlacement) {
  const QRect work(0, 0, 1000, 1000);
  ComboPopupMetrics m;  // 14-pixel items, 9 visible, 11-pixel scroll bar
  struct Case {
    const char* name;
    QRect combo;
    int count, selection;
    QRect popup;
    int topIndex;
    bool scrollBar;
  };
  const Case cases[] = {
      {"empty list: two pixels", QRect(100, 500, 60, 20), 0, -1, QRect(100, 509, 60, 2), 0, false},
      {"nine items: all, no bar", QRect(100, 500, 60, 20), 9, 0, QRect(100, 503, 60, 128), 0, false},
      {"ten items: nine rows and the bar", QRect(100, 500, 60, 20), 10, 0, QRect(100, 503, 71, 128), 0, true},
      // Item 20 of 30 shows items 16-24 with item 20 (the fifth row) over the control.
      {"item 20 of 30 centred", QRect(100, 500, 60, 20), 30, 20, QRect(100, 447, 71, 128), 16, true},
      {"pushed down by the top of the work area", QRect(100, 10, 60, 20), 30, 20, QRect(100, 0, 71, 128), 16, true},
      {"pushed up by the bottom", QRect(100, 980, 60, 20), 30, 0, QRect(100, 872, 71, 128), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComboPopupPlacement p = PlaceComboPopup(c.combo, c.count, c.selection, work, m);
    EXPECT_EQ(p.popup, c.popup);
    EXPECT_EQ(p.topIndex, c.topIndex);
    EXPECT_EQ(p.scrollBar, c.scrollBar);
  }
}

TEST(ConsoleCombo, ChoosingTellsTheOwnerEscapeKeepsTheChoice) {
  QWidget parent;
  CVQComboBox combo(21204, &parent);
  combo.resize(60, 18);
  for (int i = 0; i < 5; ++i) combo.AddString(QString::number(i), i * 10);
  combo.SetCurSel(2);
  std::vector<int> notices;
  combo.onCommand = [&](int code) { notices.push_back(code); };
  combo.ShowPopup();
  ASSERT_TRUE(combo.IsPopupShown());
  EXPECT_EQ(combo.PopupList()->currentRow(), 2);
  const auto press = [&](Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(combo.Popup(), &event);
  };
  // Browsing then Escape: the popup closes and nothing is chosen.
  combo.PopupList()->setCurrentRow(4);
  press(Qt::Key_Escape);
  EXPECT_FALSE(combo.IsPopupShown());
  EXPECT_EQ(combo.GetCurSel(), 2);
  EXPECT_TRUE(notices.empty());
  // Choosing the item already chosen still tells the owner; Return chooses the browsed item.
  combo.ShowPopup();
  combo.ChooseFromPopup(2);
  combo.ShowPopup();
  combo.PopupList()->setCurrentRow(3);
  press(Qt::Key_Return);
  EXPECT_EQ(notices, (std::vector<int>{kComboSelChange, kComboSelChange}));
  EXPECT_EQ(combo.GetItemData(combo.GetCurSel()), 30);
  EXPECT_FALSE(combo.IsPopupShown());
}

TEST(ConsoleColorLabel, NumberAndContrastingText) {
  EXPECT_EQ(CVQColorLabel::NumberText(-1), QString());
  EXPECT_EQ(CVQColorLabel::NumberText(0), QStringLiteral(" 1"));
  EXPECT_EQ(CVQColorLabel::NumberText(11), QStringLiteral("12"));
  struct Case {
    QColor background;
    QColor text;
  };
  const Case cases[] = {{Qt::white, Qt::black},
                        {QColor(128, 128, 128), Qt::black},  // 512 > 384
                        {QColor(96, 96, 96), Qt::white},     // 384 is not above 384
                        {QColor(0, 0, 255), Qt::white},
                        {QColor(0, 255, 0), Qt::black}};
  for (const Case& c : cases) EXPECT_EQ(CVQColorLabel::ContrastText(c.background), c.text) << c.background.name().toStdString();
  // A COLORREF has red in its low byte.
  CVQColorLabel label(3, 0x0000FF, nullptr);
  EXPECT_EQ(label.Background(), QColor(255, 0, 0));
  EXPECT_EQ(label.text(), QStringLiteral(" 4"));
}

TEST(ConsoleImages, EachPictureLoadsOnceAFailedOneAgain) {
  CControlImageCache cache;
  std::vector<uint16_t> asked;
  cache.SetLoader([&](uint16_t id) {
    asked.push_back(id);
    QPixmap p;
    if (id != 7) {
      p = QPixmap(12, 12);
      p.fill(Qt::red);
    }
    return p;
  });
  QSize size;
  const QPixmap* first = cache.GetBitmap(5, &size);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(size, QSize(12, 12));
  EXPECT_EQ(cache.GetBitmap(5), first);
  EXPECT_EQ(cache.GetBitmap(7), nullptr);
  EXPECT_EQ(cache.GetBitmap(7), nullptr);
  EXPECT_EQ(asked, (std::vector<uint16_t>{5, 7, 7}));
  // The console's own pictures come from the icon theme or the style: never empty.
  for (uint16_t id : {kPicPlay, kPicStop, kPicRecord, kPicRewind, kPicMute, kPicSolo, kPicLock})
    EXPECT_FALSE(CControlImageCache::ThemePicture(id).isNull()) << id;
}

TEST(ConsoleSwitch, EveryClickFlipsADoubleClickTwice) {
  CControlImageCache cache;
  CVQToggleButton button(21208, nullptr);
  EXPECT_TRUE(button.SetBitmaps(cache, kPicMute | 0x8000, kPicMute));
  int clicks = 0;
  button.onClicked = [&] { ++clicks; };
  button.Toggle();
  EXPECT_TRUE(button.GetCheck());
  button.Toggle();
  button.Toggle();
  EXPECT_TRUE(button.GetCheck());
  EXPECT_EQ(clicks, 3);
  // Out-of-range states are ignored.
  button.SetState(3);
  EXPECT_EQ(button.State(), 0);
}

// A muted or soloed strip must look it: the switch that is on stands on a lit field, the one
// that is off on none (their two pictures alone had looked the same).
TEST(ConsoleSwitch, OnAndOffLookDifferent) {
  CControlImageCache cache;
  CVQToggleButton button(21208, nullptr);
  button.SetBitmaps(cache, kPicMute | 0x8000, kPicMute);
  button.resize(18, 18);
  auto render = [&] { return button.grab().toImage().convertToFormat(QImage::Format_RGB32); };
  const QImage off = render();
  button.SetCheck(true);
  const QImage on = render();
  // The field shows beside the picture, one pixel inside the frame.
  const QColor field = on.pixelColor(1, 1);
  EXPECT_NE(field, off.pixelColor(1, 1));
  EXPECT_GT(field.red(), 200);
  EXPECT_GT(field.green(), 150);
  EXPECT_LT(field.blue(), 120) << "a warm lit field";
  button.SetCheck(false);
  EXPECT_EQ(render(), off) << "and off again";
}

TEST(ConsolePicture, MatchesItsGoldenAndMissesAMissingNumber) {
  const QImage golden = QImage(QString(VUVOZE_TEST_DATA_DIR "/golden/console.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(golden.isNull());
  ConsoleScene scene;
  const QImage drawn = scene.Render();
  ASSERT_EQ(drawn.size(), golden.size());
  const GoldenComparison same = CompareWithGolden(drawn, golden);
  EXPECT_GT(same.ink, 0);
  EXPECT_TRUE(same.MatchesEverywhere()) << same.different << " pixels differ, " << same.worstTile << " in one tile";
  // Without the second strip's pan value the picture must not pass.
  const QImage missing = scene.Render([](CPlaybackConsoleDlg& console) {
    static_cast<QLabel*>(console.Panel()->Strip(1)->Control(kStripPanText))->clear();
  });
  EXPECT_FALSE(CompareWithGolden(missing, golden).MatchesEverywhere());
}

}  // namespace
}  // namespace vuvoze::test
