/*
 * Replaces the program's user interface with a scripted one for the lifetime of each test fixture,
 * and makes the page images and TIFF files the tests work on. The page generators feed WriteTiff,
 * which saves into the fixture's folder. WhenModal must be called before the code that opens a
 * dialog, because a modal dialog blocks its caller.
 */
#include "image_views/image_views_fixture.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "common/test_env.h"
#include "images/image_files.h"
#include "images/image_test_util.h"
#include "platform/core/resources.h"

namespace vuvoze::test {

std::string ScriptedDialogs::AskSaveFileName(FileRequest& request) {
  // Recorded before the filter changes, so tests see the request as it was asked.
  m_requests.push_back(request);
  if (m_saves.empty()) return {};
  Save s = m_saves.front();
  m_saves.pop_front();
  if (s.filter >= 0) request.filterIndex = s.filter;
  return s.path;
}

ImageViewsTest::ImageViewsTest() : m_dir(MakeTempDir("img")) {
  m_env.docSettings = m_docSettings;
  m_env.viewSettings = m_viewSettings;
  m_env.saveFolder = &m_saveFolder;
  m_previousUi = SetUserInterface(&m_ui);
}

ImageViewsTest::~ImageViewsTest() { SetUserInterface(m_previousUi); }

std::filesystem::path ImageViewsTest::WriteTiff(const std::string& name, const std::vector<const EngineImage*>& pages) {
  bool bilevel = true;
  // A single page deeper than 1 bit moves the whole file to PackBits, as Group 4 codes only
  // bilevel images.
  for (const EngineImage* p : pages) bilevel = bilevel && GetImageBitCount(p) == 1;
  const std::filesystem::path path = m_dir / name;
  EXPECT_EQ(SaveImages(path, pages, bilevel ? kFormatTiffG4 : kFormatTiffPackBits), kImgOk);
  return path;
}

std::filesystem::path ImageViewsTest::WriteTiff(const std::string& name, int pageCount, int width, int height) {
  std::vector<ImagePtr> pages;
  std::vector<const EngineImage*> raw;
  for (int i = 0; i < pageCount; ++i) {
    pages.push_back(SamplePage(width, height, i));
    raw.push_back(pages.back().get());
  }
  return WriteTiff(name, raw);
}

std::string ImageViewsTest::Message(uint32_t id) const { return LoadString(id); }

ImagePtr SamplePage(int width, int height, int seed) {
  return MakeBilevel(width, height, [=](int x, int y) {
    // With seed 1, row 5 has ink at x = 4, 17 and so on; seeds 13 apart give equal pages.
    return x == 0 || y == 0 || x == width - 1 || y == height - 1 || (x + seed) % 13 == y % 13;
  });
}

ImagePtr GreyPage(int width, int height) {
  // At height 40, rows 13 to 19 are dark.
  return MakeGrey(width, height, [=](int, int y) { return y >= height / 3 && y < height / 2 ? 40 : 210; });
}

void WhenModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(1);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    // Stopped first, since act may process events and would otherwise be run again.
    timer->stop();
    timer->deleteLater();
    act(w);
  });
  timer->start();
}

}  // namespace vuvoze::test
