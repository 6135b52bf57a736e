/*
 * Inserts three tempo marks in turn into the edit row of a scratch score and paints each from its
 * stored record onto one white image, giving a null image as soon as a step fails.
 */
#include "tempo_scene.h"

#include <QPainter>

#include "editor/tempo_mark_drawing.h"
#include "music_font.h"
#include "platform/gfx/draw_context.h"
#include "store/store.h"
#include "store/store_fixture.h"

namespace vuvoze::test {

QImage DrawTempoMarkScene() {
  if (LoadMusicFont().isEmpty()) return {};
  TestScore score;
  if (!EnterStaff(score.header, kEditRow, 0, 0, 0, 0)) return {};
  CStoreContext context(score.store, score.header);
  QImage image(420, 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  CDrawContext dc(&painter);
  const struct { int value, bpm; } marks[] = {{4, 120}, {5, 96}, {0x104, 60}};
  int left = 10;
  for (const auto& m : marks) {
    CTemkCursor mark(&context, kEditRow, -1);
    if (mark.Insert({left, 0, left + 120, 40}, m.value, m.bpm) < 0 ||
        !DrawTempoMarkRecord(dc, mark.GetRecord(), {left, 10, left + 120, 50}, 0, false))
      return {};
    // A step of 135 leaves 15 pixels between marks: they start at 10, 145 and 280, and the last
    // ends at 400 of 420.
    left += 135;
  }
  return image;
}

}  // namespace vuvoze::test
