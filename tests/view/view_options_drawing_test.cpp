// What the view options change in the drawn score, checked on the pixels of the score pane:
// each case draws the editing fixture with the option one way and the other, and the pixels
// that the option is about must differ (so the check fails when drawing ignores the option).

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "scorecontext/score_controllers.h"
#include "store/vez_doc_settings.h"
#include "view/tool_fixture.h"

namespace vuvoze::test {
namespace {

constexpr int kControllerByte = 104, kControllerSizes = 105;

class ViewOptionsDrawing : public ToolEditing {
 public:
  // The score pane as the window shows it now.
  QImage Picture() {
    const QRect client = m_view->ClientRect();
    QImage image(client.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    m_view->DrawScorePane(p, QRect(QPoint(0, 0), client.size()));
    return image;
  }
  // Pixels of colour in a client rectangle of picture.
  static int CountColour(const QImage& picture, const QRect& area, QRgb colour) {
    int n = 0;
    const QRect r = area.intersected(picture.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += (picture.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
  }
  uint8_t* ScoreView() { return ScoreViewSettings(StoreOf(H())); }
};

// The velocity graph behind the staves stretches over the band the pane size keeps around the
// staff's lines: with no band it stays between the lines, with one it reaches below the staff.
TEST_F(ViewOptionsDrawing, TheVelocityGraphBehindTheStavesTakesTheBandThePaneSizeKeeps) {
  ScoreView()[kControllerByte] = uint8_t(kPanesVelocity | kPanesBackground);
  const ControllerViewSettings s = ControllerViewSettings::FromBlock(ScoreView());
  const QRgb graph =
      qRgb(int(s.backgroundGraph & 0xFF), int(s.backgroundGraph >> 8 & 0xFF), int(s.backgroundGraph >> 16 & 0xFF));
  // Between the treble staff's bottom line and the bass staff's top line.
  const QRect below =
      m_view->PageToClient({kEditStaffLeft, kEditTrebleTop + 4 * kEditSpacing + 3, 2400, kEditBassTop - 3});
  int counts[2] = {};
  for (int i : {0, 1}) {
    ScoreView()[kControllerSizes] = i == 0 ? 0x00 : 0x44;  // no band; half the free band
    m_view->update();
    counts[i] = CountColour(Picture(), below, graph);
  }
  EXPECT_GT(counts[1], 10 * (counts[0] + 1)) << counts[0] << " " << counts[1];
}

}  // namespace
}  // namespace vuvoze::test
