// Tempo marks drawn: nothing for a mark without a beat or a tempo, and the marks against
// their reviewed golden image.

#include <gtest/gtest.h>

#include "common/golden_image.h"

#include <QImage>
#include <QPainter>
#include <utility>

#include "editor/tempo_mark_drawing.h"
#include "platform/gfx/draw_context.h"
#include "store/store.h"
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

}  // namespace
}  // namespace vuvoze::test
