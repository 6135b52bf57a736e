// Which word each dynamic is drawn as, read back from the painter: the drawing goes to a
// device whose paint engine records the texts it is asked to draw, so the test sees the
// letters themselves rather than a picture of them.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

#include <string>
#include <vector>

#include "draw_fixture.h"
#include "editor/palette_symbols.h"
#include "store/record_tags.h"

namespace vuvoze::test {
namespace {

class TextRecordingEngine : public QPaintEngine {
 public:
  TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawTextItem(const QPointF&, const QTextItem& item) override { texts.push_back(item.text().toStdString()); }
  Type type() const override { return QPaintEngine::User; }
  std::vector<std::string> texts;
};

class TextRecordingDevice : public QPaintDevice {
 public:
  QPaintEngine* paintEngine() const override { return &m_engine; }
  std::vector<std::string>& Texts() { return m_engine.texts; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
      case PdmHeight:
        return 2000;
      case PdmWidthMM:
      case PdmHeightMM:
        return 529;
      case PdmNumColors:
        return 0xFFFFFF;
      case PdmDepth:
        return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  mutable TextRecordingEngine m_engine;
};

using DynamicGlyphs = DrawFixture;

// Regression: the sf that recognition writes (code 12) was drawn as "sfz" and the palette's
// sfz as "sf".
TEST_F(DynamicGlyphs, EachDynamicIsDrawnAsItsOwnWord) {
  const struct {
    int code;
    const char* word;
  } cases[] = {
      {13, "pppp"}, {3, "ppp"}, {4, "pp"}, {5, "p"},     {6, "mp"},   {15, "fp"}, {7, "mf"},
      {8, "f"},     {9, "ff"},  {10, "fff"}, {14, "ffff"}, {11, "sfz"}, {12, "sf"},
  };
  MakeStaves(1);
  Engraver e = Staff(0);
  const int at = e.Dynamic(300, 100, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    ASSERT_NE(FindInTable(g_DynamicSymbols, kTagDynamic, c.code), nullptr) << "a palette dynamic";
    SetRecU8(Record(at), 16, uint8_t(c.code));
    TextRecordingDevice device;
    {
      QPainter painter(&device);
      CDrawContext dc(&painter, false);
      CScoreDrawer drawer(*score.context, dc, DrawEditState{}, settings);
      const CZoomRatio zoom(1, 2);
      ASSERT_TRUE(score.Enter(1, 0, 0, 0));
      CStaffGeometry g;
      ASSERT_TRUE(score.context->GetStaffGeometry(1, &g, &zoom));
      drawer.DrawRecord(1, g);
    }
    EXPECT_EQ(device.Texts(), std::vector<std::string>{c.word});
  }
}

}  // namespace
}  // namespace vuvoze::test
