// The Drum Set dialog: its canvas's items where the picture puts them, links made by dragging
// in either direction and only between a position and a key, removed by a right click, the
// drums sounded with Shift, the General MIDI map for a map never set, and OK asking before it
// hands back a map with an unlinked position.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/drum_set_dlg.h"
#include "midi/instrument_names.h"
#include "platform/core/ui.h"
#include "platform/core/ui_recorder.h"

namespace vuvoze::test {
namespace {

using Dlg = CDrumSetDlg;
using Map = std::array<uint8_t, kDrumMapPositions>;

const Map kGeneralMidi = {36, 61, 60, 63, 35, 37, 38, 42, 46, 44, 45, 69, 49,
                          51, 53, 74, 54, 55, 56, 76, 57, 75, 59, 79, 81};

class DrumSet : public ::testing::Test {
 protected:
  void Open(const uint8_t* map) {
    m_dlg = std::make_unique<Dlg>(map, m_names, [this](int key, bool on) { m_sounds.emplace_back(key, on); });
    m_dlg->Create();
  }
  CDrumSetCanvas& Canvas() { return m_dlg->Canvas(); }
  QPoint StaffAt(int position) { return Canvas().StaffItems()[size_t(position)].rect.center(); }
  QPoint KeyAt(int key) { return Canvas().KeyItems()[size_t(key - CDrumSetCanvas::kFirstKey)].rect.center(); }
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(at), Canvas().mapToGlobal(QPointF(at)), button, buttons, mods);
    QApplication::sendEvent(&Canvas(), &e);
  }
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
    Mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton, mods);
    Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, mods);
    Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
  }
  Map Result() {
    Map map{};
    m_dlg->GetDrumMap(map.data());
    return map;
  }
  // Whether the link of a position to its key is drawn: the middle of the line between their
  // nearest anchors is black (within a pixel).
  bool LinkDrawn(int position, int key) {
    const QImage picture = Canvas().Render();
    const auto& staff = Canvas().StaffItems()[size_t(position)];
    const auto& keyItem = Canvas().KeyItems()[size_t(key - CDrumSetCanvas::kFirstKey)];
    const auto [a, b] = CDrumSetCanvas::NearestAnchors(staff, keyItem);
    const QPoint middle = (a + b) / 2;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (picture.pixelColor(middle + QPoint(dx, dy)) == QColor(Qt::black)) return true;
    return false;
  }

  ScriptedUi m_ui;
  ScopedUserInterface m_scope{m_ui};
  CInstrumentNames m_names;
  std::vector<std::pair<int, bool>> m_sounds;
  std::unique_ptr<Dlg> m_dlg;
};

TEST_F(DrumSet, TheItemsStandWhereThePictureHasThem) {
  Open(kGeneralMidi.data());
  const auto& keys = Canvas().KeyItems();
  const auto& staff = Canvas().StaffItems();
  ASSERT_EQ(keys.size(), 47u);
  ASSERT_EQ(staff.size(), 25u);
  // The staff picture (135 x 376) is centred: its bottom at 388.
  const struct {
    const DrumSetItem& item;
    QRect rect;
    QPoint first, second;
  } cases[] = {
      {keys[0], QRect(QPoint(358, 373), QPoint(457, 385)), QPoint(358, 379), QPoint(-1, -1)},    // key 35
      {keys[24], QRect(QPoint(358, 13), QPoint(457, 25)), QPoint(358, 19), QPoint(-1, -1)},      // key 59
      {keys[25], QRect(QPoint(2, 351), QPoint(101, 363)), QPoint(102, 357), QPoint(-1, -1)},     // key 60
      {keys[46], QRect(QPoint(2, 36), QPoint(101, 48)), QPoint(102, 42), QPoint(-1, -1)},        // key 81
      {staff[0], QRect(QPoint(208, 373), QPoint(290, 387)), QPoint(208, 380), QPoint(291, 380)},  // ledger
      {staff[8], QRect(QPoint(168, 253), QPoint(290, 267)), QPoint(168, 260), QPoint(291, 260)},  // the staff
      {staff[24], QRect(QPoint(208, 13), QPoint(290, 27)), QPoint(208, 20), QPoint(291, 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item.value);
    EXPECT_EQ(c.item.rect, c.rect);
    EXPECT_EQ(c.item.first, c.first);
    EXPECT_EQ(c.item.second, c.second);
  }
  EXPECT_EQ(keys[3].value, 38);
  EXPECT_EQ(staff[6].value, 38);
  EXPECT_EQ(Canvas().ItemAt(KeyAt(38)), &keys[3]);
  EXPECT_EQ(Canvas().ItemAt(QPoint(130, 200)), nullptr) << "between the columns and the staff";
  // Links run between the nearest anchors: a low key on the right meets a position's right end.
  EXPECT_EQ(CDrumSetCanvas::NearestAnchors(staff[6], keys[3]).first, staff[6].second);
  EXPECT_EQ(CDrumSetCanvas::NearestAnchors(staff[24], keys[46]).first, staff[24].first);
  EXPECT_TRUE(LinkDrawn(6, 38));
  EXPECT_TRUE(LinkDrawn(24, 81));
  EXPECT_FALSE(LinkDrawn(6, 40)) << "no line where no link is";
}

TEST_F(DrumSet, ALinkIsMadeByDraggingEitherWayBetweenAPositionAndAKey) {
  const struct {
    const char* what;
    bool fromStaff;  // else from the key
    int target;      // the key dragged to (or from), 0: another position instead
    uint8_t expected;
  } cases[] = {
      {"position to key", true, 40, 40},
      {"key to position", false, 40, 40},
      {"position to position", true, 0, 38},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(kGeneralMidi.data());
    const QPoint other = c.target ? KeyAt(c.target) : StaffAt(10);
    if (c.fromStaff)
      Drag(StaffAt(6), other);
    else
      Drag(other, StaffAt(6));
    EXPECT_EQ(Result()[6], c.expected);
    EXPECT_EQ(Canvas().StaffItems()[6].value, c.expected);
    EXPECT_FALSE(Canvas().Dragging());
    EXPECT_EQ(Result()[10], kGeneralMidi[10]);
  }
  // Key to key links nothing.
  Open(kGeneralMidi.data());
  Drag(KeyAt(40), KeyAt(38));
  EXPECT_EQ(Result(), kGeneralMidi);
}

TEST_F(DrumSet, RightClickUnlinksAPositionAndShiftSoundsWhatIsUnderThePointer) {
  Open(kGeneralMidi.data());
  Mouse(QEvent::MouseButtonPress, KeyAt(38), Qt::RightButton, Qt::RightButton);
  EXPECT_EQ(Result(), kGeneralMidi) << "a key keeps its links";
  Mouse(QEvent::MouseButtonPress, StaffAt(6), Qt::RightButton, Qt::RightButton);
  EXPECT_EQ(Result()[6], 0);
  EXPECT_FALSE(LinkDrawn(6, 38));
  // A right click during a drag only ends the drag.
  Mouse(QEvent::MouseButtonPress, StaffAt(7), Qt::LeftButton, Qt::LeftButton);
  ASSERT_TRUE(Canvas().Dragging());
  Mouse(QEvent::MouseButtonPress, StaffAt(7), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
  EXPECT_FALSE(Canvas().Dragging());
  EXPECT_EQ(Result()[7], kGeneralMidi[7]);
  Mouse(QEvent::MouseButtonRelease, StaffAt(7), Qt::LeftButton, Qt::NoButton);

  // Shift+click sounds the position's key; moving on sounds the next drum, nothing for an
  // unlinked position, and the sound stops over no item and at the release.
  Mouse(QEvent::MouseButtonPress, StaffAt(8), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  Mouse(QEvent::MouseMove, KeyAt(40), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
  Mouse(QEvent::MouseMove, StaffAt(6), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
  Mouse(QEvent::MouseMove, QPoint(130, 200), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
  Mouse(QEvent::MouseMove, KeyAt(81), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
  Mouse(QEvent::MouseButtonRelease, KeyAt(81), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
  EXPECT_EQ(m_sounds, (std::vector<std::pair<int, bool>>{
                          {46, true}, {46, false}, {40, true}, {40, false}, {81, true}, {81, false}}));
}

TEST_F(DrumSet, AMapNeverSetIsGeneralMidiAndOkAsksWhenAPositionIsUnlinked) {
  Map notSet{};
  notSet.fill(7);
  notSet[0] = kDrumMapNotSet;
  Open(notSet.data());
  EXPECT_EQ(Result(), kGeneralMidi);

  Map mine = kGeneralMidi;
  mine[3] = 0;
  mine[5] = 50;
  Open(mine.data());
  m_ui.Answer(kIdNo);
  m_dlg->Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{"Drum set is not completed.\nDo you want to finish assignment anyway?"});
  EXPECT_TRUE(m_dlg->isVisible()) << "No keeps the dialog open";
  m_ui.Answer(kIdYes);
  m_dlg->Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(m_dlg->result(), IDC_OK);
  EXPECT_EQ(Result(), mine) << "Yes closes with the position unlinked";

  // Default brings the General MIDI keys back; a complete map closes without a question.
  Open(mine.data());
  m_dlg->Item<QPushButton>(Dlg::IDC_DEFAULT)->click();
  EXPECT_EQ(Result(), kGeneralMidi);
  m_ui.Clear();
  m_dlg->Item<QPushButton>(IDC_OK)->click();
  EXPECT_TRUE(m_ui.Texts().empty());
  EXPECT_EQ(m_dlg->result(), IDC_OK);
}

}  // namespace
}  // namespace vuvoze::test
