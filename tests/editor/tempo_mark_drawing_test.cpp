// Tempo marks drawn: nothing for a mark without a beat or a tempo, and the marks against
// their reviewed golden image.

#include <gtest/gtest.h>

#include "common/golden_image.h"

#include <QImage>
#include <QPainter>
#include <utility>

#include "editor/tempo_mark_drawing.h"
#include "music_font.h"
#include "platform/gfx/draw_context.h"
#include "store/store.h"
#include "store/store_fixture.h"
#include "tempo_scene.h"

namespace vuvoze::test {
namespace {

TEST(TempoMarkDrawing, NothingIsDrawnForAMarkWithoutBeatOrBpm) {
  QImage image(100, 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  CDrawContext dc(&painter);
  EXPECT_FALSE(DrawTempoMarkRecord(dc, nullptr, {0, 0, 80, 40}, 0, false)) << "no record";
  uint8_t record[kTempoMarkBytes] = {'t', 'e', 'm', 'k', kTempoMarkBytes};
  EXPECT_FALSE(DrawTempoMarkRecord(dc, reinterpret_cast<const SymbolRecord*>(record), {0, 0, 80, 40}, 0, false));
  for (const auto& [value, bpm] : {std::pair{0, 100}, std::pair{4, 0}}) {
    SetRecU16(record, kTempoBeatOffset, uint16_t(value));
    SetRecU16(record, kTempoBpmOffset, uint16_t(bpm));
    EXPECT_FALSE(DrawTempoMarkRecord(dc, reinterpret_cast<const SymbolRecord*>(record), {0, 0, 80, 40}, 0, false));
  }
  record[4] = kTempoMarkBytes - 1;  // a record too short to hold its fields
  SetRecU16(record, kTempoBeatOffset, 4);
  SetRecU16(record, kTempoBpmOffset, 100);
  EXPECT_FALSE(DrawTempoMarkRecord(dc, reinterpret_cast<const SymbolRecord*>(record), {0, 0, 80, 40}, 0, false));
  painter.end();
  EXPECT_EQ(image.pixel(40, 30), QColor(Qt::white).rgb());
}

TEST(TempoMarkDrawing, MarksMatchTheReviewedImage) {
  const QImage golden(QStringLiteral(VUVOZE_TEST_DATA_DIR "/golden/tempo_marks.png"));
  ASSERT_FALSE(golden.isNull());
  const QImage scene = DrawTempoMarkScene();
  ASSERT_FALSE(scene.isNull()) << "the music font is fetched by scripts/setup";
  ASSERT_EQ(scene.size(), golden.size());
  const GoldenComparison c = CompareWithGolden(scene, golden);
  EXPECT_GT(c.ink, 300);  // the golden shows the marks, not a blank image
  EXPECT_TRUE(c.MatchesEverywhere()) << c.different
                                     << " pixels differ; run editor_goldens to look at the marks as drawn now";
}

// An opaque mark covers what lies under its ink with the given background, and only there: a
// painter that brings its own background (a widget's gives its palette's) must not paint the
// music font's whole line, which reaches staff spaces below the mark and cuts the staff lines.
TEST(TempoMarkDrawing, AnOpaqueMarkCoversOnlyItsInk) {
  ASSERT_FALSE(LoadMusicFont().isEmpty()) << "the music font is fetched by scripts/setup";
  TestScore score;
  ASSERT_TRUE(EnterStaff(score.header, kEditRow, 0, 0, 0, 0));
  CStoreContext context(score.store, score.header);
  CTemkCursor mark(&context, kEditRow, -1);
  ASSERT_GE(mark.Insert({0, 0, 120, 40}, 4, 120), 0);
  const QColor under(0x80, 0x80, 0x80), paper(Qt::white), widgetBackground(Qt::red);
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(under);
  {
    QPainter painter(&image);
    painter.setBackground(widgetBackground);
    CDrawContext dc(&painter);
    ASSERT_TRUE(DrawTempoMarkRecord(dc, mark.GetRecord(), {10, 60, 130, 100}, 0, true, paper));
  }
  int covered = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      ASSERT_NE(c, widgetBackground) << "at " << x << ", " << y;
      covered += c == paper;
    }
  EXPECT_GT(covered, 50) << "the ink's box is covered with the background";
  // A staff space is a quarter of the rectangle (10 pixels): two spaces under the baseline
  // nothing is drawn.
  for (int x = 0; x < image.width(); ++x) EXPECT_EQ(image.pixelColor(x, 100 + 20), under) << "at x " << x;
}

}  // namespace
}  // namespace vuvoze::test
