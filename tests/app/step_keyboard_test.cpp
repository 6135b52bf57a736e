// The picture notice window and the step-time recording keyboard built on it: hot areas that
// act as buttons only for a release on the key pressed, keys lit from the keyboard (the first
// matching area wins), the edges drawn raised and sunken, and a clicked key's command routed
// on to the program.

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/gui/notice_wnd.h"
#include "playback/step_keyboard_wnd.h"

namespace vuvoze::test {
namespace {

// Builds mouse and key events by hand and sends them straight to the widgets; delivery is
// synchronous, so their effect can be checked on the next line. The first tests drive a bare
// picture control, collecting its notifications in a vector and reading back its area indices and
// rendered pixels. The later ones use the same kind of control inside the notice window and the
// keypad, where keys and commands pass through a routing callback. Pressed, hovered and lit areas
// persist between events, so a press needs its release before the next step starts.
void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
void Press(QWidget* w, QPoint at) { Mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton); }
void Drag(QWidget* w, QPoint at) { Mouse(w, QEvent::MouseMove, at, Qt::LeftButton); }
// Differs from Drag only in the held buttons: with none down the move counts as hovering, with the
// left one down it belongs to the press.
void Hover(QWidget* w, QPoint at) { Mouse(w, QEvent::MouseMove, at, Qt::NoButton); }
// Qt reports the buttons still down after the event, so a release of the left button carries none.
void Release(QWidget* w, QPoint at) { Mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton); }

// A grey picture with two areas side by side and a third over the first (never reached by
// the mouse: the first area holding a point wins).
class TwoKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    QImage image(100, 40, QImage::Format_RGB32);
    image.fill(QColor(200, 200, 200));
    // The edge covers pixels 10 and 11, so 12 is the first one inside it; shifted to 13 when the
    // key sinks, the mark is still not hidden by the edge.
    image.setPixelColor(12, 12, Qt::black);  // a mark inside the first key
    picture.LoadPicture(image);
    // The arguments are left, top, right, bottom, the code sent, the key that lights the area and
    // whether that key needs Ctrl. Right and bottom are exclusive: this area ends at pixel (39,
    // 29).
    picture.AddArea(10, 10, 40, 30, 501, 65, false);
    picture.AddArea(50, 10, 80, 30, 502, 66, false);
    // Repeats the second area's key as well as the first one's rectangle, so index 2 should be
    // chosen by neither HitTest nor LightKey.
    picture.AddArea(10, 10, 40, 30, 503, 66, false);
    picture.SetNotify([this](int code) { sent.push_back(code); });
  }
  CHotSpotPicture picture;
  std::vector<int> sent;
};

TEST_F(TwoKeys, AReleaseSendsTheCodeOnlyOnTheKeyPressed) {
  struct Case {
    const char* name;
    std::vector<std::pair<char, QPoint>> steps;  // p press, d drag, r release
    std::vector<int> sent;
  };
  // The gap between the keys runs from x = 40 to 49, so (45, 20) starts on no key and a later move
  // onto one cannot arm it. (60, 20) lies on the second key: releasing there sends neither code.
  const Case cases[] = {
      {"click", {{'p', {20, 20}}, {'r', {21, 21}}}, {501}},
      {"the last pixel inside", {{'p', {79, 29}}, {'r', {79, 29}}}, {502}},
      {"right and bottom are outside", {{'p', {80, 30}}, {'r', {80, 30}}}, {}},
      {"moved off and released", {{'p', {20, 20}}, {'d', {60, 20}}, {'r', {60, 20}}}, {}},
      {"moved off and back", {{'p', {20, 20}}, {'d', {90, 5}}, {'d', {30, 15}}, {'r', {30, 15}}}, {501}},
      {"pressed beside every key", {{'p', {45, 20}}, {'d', {20, 20}}, {'r', {20, 20}}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one picture and one vector, so earlier codes must go before the comparison;
    // the PressedArea check below shows that no press leaks into the next case either.
    sent.clear();
    for (const auto& [kind, at] : c.steps) {
      if (kind == 'p') Press(&picture, at);
      if (kind == 'd') Drag(&picture, at);
      if (kind == 'r') Release(&picture, at);
    }
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(picture.PressedArea(), -1) << "every release lets the key go";
  }
}

TEST_F(TwoKeys, PressedKeysSinkOnlyWhileTheMouseIsOnThem) {
  Press(&picture, {20, 20});
  // The pressed area is kept as an index while Inside follows the mouse, which is how a key can
  // spring up when left and sink again on return.
  EXPECT_EQ(picture.PressedArea(), 0);
  EXPECT_TRUE(picture.Inside());
  QImage sunk = picture.Render();
  EXPECT_EQ(sunk.pixelColor(10, 10), QColor(128, 128, 128)) << "sunken: top-left edge in shadow";
  EXPECT_EQ(sunk.pixelColor(39, 29), QColor(255, 255, 255)) << "bottom-right edge light";
  EXPECT_EQ(sunk.pixelColor(13, 13), Qt::black) << "the key's picture moved a pixel right and down";
  Drag(&picture, {60, 20});
  EXPECT_FALSE(picture.Inside());
  // Images of different formats compare unequal in Qt, so the picture is first converted to the
  // format Render returns.
  EXPECT_EQ(picture.Render(), picture.Picture().convertToFormat(picture.Render().format()))
      << "off the key nothing is sunk (and no hover while the button is held)";
  Release(&picture, {60, 20});
}

TEST_F(TwoKeys, AKeyLitFromTheKeyboardSinksWhileTheHoveredOneIsRaised) {
  Hover(&picture, {60, 20});
  EXPECT_EQ(picture.HoverArea(), 1);
  // The arguments are the key, the Ctrl state and down or up. Lighting is separate from hovering,
  // so both areas can be drawn in one rendering.
  picture.LightKey(65, false, true);
  EXPECT_EQ(picture.LitArea(), 0);
  const QImage drawn = picture.Render();
  EXPECT_EQ(drawn.pixelColor(10, 10), QColor(128, 128, 128)) << "the lit key sunken";
  EXPECT_EQ(drawn.pixelColor(50, 10), QColor(255, 255, 255)) << "the hovered key raised";
  EXPECT_EQ(drawn.pixelColor(79, 29), QColor(128, 128, 128));
  EXPECT_EQ(drawn.pixelColor(51, 11), QColor(255, 255, 255)) << "edges are two pixels wide";
  EXPECT_EQ(drawn.pixelColor(52, 12), QColor(200, 200, 200));

  // Key 66 belongs to the second area first: the third, under the first, is never lit.
  picture.LightKey(66, false, true);
  // Key 65 was not let go first: a single index is kept, so it moves from 0 to 1.
  EXPECT_EQ(picture.LitArea(), 1);
  picture.LightKey(66, true, true);
  EXPECT_EQ(picture.LitArea(), 1) << "no area of that key with Ctrl: nothing changes";
  picture.LightKey(66, false, false);
  EXPECT_EQ(picture.LitArea(), -1);
  // Outside every area, which clears the hover; with nothing lit either, Render must give back the
  // plain picture.
  Hover(&picture, {95, 35});
  EXPECT_EQ(picture.HoverArea(), -1);
  EXPECT_EQ(picture.Render(), picture.Picture());
}

TEST(NoticeWindow, IsMadeOnlyWithItsStringsAndPictureAndCloseOnlyHidesIt) {
  QImage image(50, 30, QImage::Format_RGB32);
  image.fill(Qt::white);
  // Create reports failure by returning false and leaves the window hidden, so the caller has to
  // check the result.
  CNoticeWnd missing(nullptr);
  EXPECT_FALSE(missing.Create(146, 5, image, true)) << "no string 5";
  EXPECT_FALSE(missing.Create(146, 145, QImage(), true)) << "no picture";
  EXPECT_FALSE(missing.isVisible());

  CNoticeWnd notice(nullptr);
  ASSERT_TRUE(notice.Create(146, 145, image, true));
  EXPECT_TRUE(notice.isVisible());
  EXPECT_EQ(notice.windowTitle(), "Step Time Recording Keyboard");
  EXPECT_EQ(notice.CheckBox()->text(), "Do not display this window in the future");
  EXPECT_EQ(notice.PictureControl()->size(), QSize(50, 30)) << "the picture control takes the picture's size";
  // Checked holds a value taken at closing, not the live state of the box, so it must be read
  // after the window has closed.
  notice.CheckBox()->setChecked(true);
  EXPECT_FALSE(notice.Checked()) << "read when the window closes";
  notice.CloseButton()->click();
  EXPECT_FALSE(notice.isVisible());
  EXPECT_TRUE(notice.Checked());

  // Escape closes it the same way; keys go to the owner's routing first.
  std::vector<int> routed;
  // Returning true means the key was taken and the window goes no further with it; Escape returns
  // false here and so reaches the window's own closing.
  notice.SetKeyRouting([&](QEvent* e) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    routed.push_back(key);
    return key != Qt::Key_Escape;
  });
  notice.show();
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  // Sent to the button rather than the window, so the routing has to see keys aimed at child
  // widgets too.
  QApplication::sendEvent(notice.CloseButton(), &space);
  EXPECT_TRUE(notice.isVisible()) << "the routing took the space bar: the button was not pressed";
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&notice, &escape);
  EXPECT_FALSE(notice.isVisible());
  // Escape is in the list although it was refused: the routing is asked before the window acts.
  EXPECT_EQ(routed, (std::vector<int>{Qt::Key_Space, Qt::Key_Escape}));
}

TEST(StepKeyboard, KeysAreFoundInTheirOrderAndAClickGivesTheKeysCommand) {
  CStepKeyboardWnd keypad(nullptr);
  CHotSpotPicture* picture = keypad.PictureControl();
  EXPECT_EQ(picture->size(), QSize(300, 235));
  ASSERT_EQ(picture->Areas().size(), 20u);

  struct Key {
    QPoint at;  // a point of the picture
    int command;
    int vk;
    bool ctrl;
  };
  // Numpad 0 is tried at two distant points because the key is wide. Commands 325 and 327 each
  // appear twice, for an arrow and for another key, so the key and Ctrl flag are checked beside
  // the command.
  const Key keys[] = {
      {{150, 14}, 310, kVkDivide, false},  {{297, 48}, 312, kVkSubtract, false}, {{175, 120}, 321, kVkNumpad0 + 5, false},
      {{101, 200}, 316, kVkNumpad0, false}, {{198, 233}, 316, kVkNumpad0, false}, {{225, 220}, 323, kVkDecimal, false},
      {{20, 60}, 324, kVkLeft, false},      {{70, 60}, 325, kVkRight, false},     {{270, 200}, 325, kVkReturn, false},
      {{20, 160}, 326, kVkLeft, true},      {{70, 160}, 327, kVkRight, true},     {{270, 100}, 327, kVkAdd, false},
  };
  std::vector<int> routed;
  keypad.SetCommandRouting([&](int command) {
    routed.push_back(command);
    return true;
  });
  for (const Key& k : keys) {
    const int area = picture->HitTest(k.at);
    // Must stop the test on a miss: -1 cast to size_t would index far beyond the areas.
    ASSERT_GE(area, 0) << k.command;
    EXPECT_EQ(picture->Areas()[size_t(area)].code, k.command);
    EXPECT_EQ(picture->Areas()[size_t(area)].key, k.vk) << k.command;
    EXPECT_EQ(picture->Areas()[size_t(area)].ctrl, k.ctrl) << k.command;
    routed.clear();
    Press(picture, k.at);
    Release(picture, k.at);
    EXPECT_EQ(routed, std::vector<int>{k.command});
  }
  EXPECT_EQ(picture->HitTest({299, 100}), -1) << "right edge outside every key";
  EXPECT_EQ(picture->HitTest({50, 60}), -1) << "between the arrows";
  // The routing set above accepts whatever it is given, so false comes from the window's own range
  // check; 309 and 328 lie just outside 310 to 327.
  EXPECT_FALSE(keypad.OnNotify(309)) << "not a step-time command";
  EXPECT_FALSE(keypad.OnNotify(328));

  // The right arrow lights its own key, never Enter's; with Ctrl the Ctrl arrow.
  keypad.LightVirtualKey(kVkRight, false, true);
  // Compared through a point of the picture, so the check does not depend on the order of the
  // areas.
  EXPECT_EQ(picture->LitArea(), picture->HitTest({70, 60}));
  keypad.LightVirtualKey(kVkRight, false, false);
  keypad.LightVirtualKey(kVkReturn, false, true);
  EXPECT_EQ(picture->LitArea(), picture->HitTest({270, 200}));
  keypad.LightVirtualKey(kVkReturn, false, false);
  // Here the key is named by its command, and Ctrl decides between the two areas sharing 327: with
  // it the Ctrl arrow, without it the plus key.
  keypad.LightKey(327, true, true);
  EXPECT_EQ(picture->LitArea(), picture->HitTest({70, 160}));
  keypad.LightKey(327, true, false);
  keypad.LightKey(327, false, true);
  EXPECT_EQ(picture->LitArea(), picture->HitTest({270, 100}));
}

}  // namespace
}  // namespace vuvoze::test
