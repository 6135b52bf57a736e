// Score view: repainting the whole client area of the page layout at 100% while the view
// scrolls one screen down each frame, in milliseconds a frame.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "view/emf_view.h"
#include "view/scroll_units.h"
#include "view/view_fixture.h"

namespace {

// The screen the view fills (its client area, in pixels).
constexpr int kClientWidth = 1600;
constexpr int kClientHeight = 1000;

QApplication& App() {
  static int argc = 1;
  static char name[] = "vuvoze_benchmarks";
  static char* argv[] = {name, nullptr};
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Never destroyed: the glyph caches of the drawing outlive the benchmarks and must not meet a
  // gone application at exit.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

void BM_ScoreViewRepaintWhileScrolling(benchmark::State& state) {
  App();
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "vuvoze-view-bench.vez";
  vuvoze::test::FixtureShape shape;
  shape.pages = 4;
  shape.systems = 4;
  if (!vuvoze::test::WriteFixtureScore(path, shape)) {
    state.SkipWithError("cannot write the score");
    return;
  }
  auto harness = std::make_unique<vuvoze::test::ViewHarness>();
  harness->imageView[1] = vuvoze::kZoom100;
  vuvoze::CEMFView* view = harness->Open(path.string());
  if (!view) {
    state.SkipWithError("cannot open the score");
    return;
  }
  const QRect c = view->ClientRect();
  view->resize(kClientWidth + view->width() - c.width(), kClientHeight + view->height() - c.height());
  vuvoze::test::ViewHarness::Pump();
  QImage screen(kClientWidth, kClientHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    // One screen down (back to the top at the end of the page), then the whole client anew.
    if (!view->OnScroll(vuvoze::kScrollEnd | vuvoze::kScrollPageDown << 8, 0))
      view->OnScroll(vuvoze::kScrollEnd | vuvoze::kScrollTop << 8, 0);
    QPainter p(&screen);
    view->DrawScorePane(p, QRect(0, 0, kClientWidth, kClientHeight));
    p.end();
    benchmark::DoNotOptimize(screen.constBits());
  }
  harness.reset();
  std::filesystem::remove(path);
}
BENCHMARK(BM_ScoreViewRepaintWhileScrolling)->Unit(benchmark::kMillisecond);

}  // namespace
