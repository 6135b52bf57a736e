// The Zoom Window: its option word and menu rows, its list of source views, its place on the
// screen, its updates, the View > Zoom Window commands that trade it for the image pane, and
// what it shows over the score and over the scanned page (golden images).

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QObject>
#include <QPainter>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/golden_image.h"
#include "common/test_env.h"
#include "document/emf_doc.h"
#include "platform/core/profile.h"
#include "store/staff_block.h"
#include "view/emf_frame.h"
#include "view/emf_view.h"
#include "view/view_fixture.h"
#include "view/view_scenes.h"
#include "view/zoom_wnd.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

// Each row of the menu clears its group and sets its bit; the other groups stay.
TEST(ZoomWindowOptions, EachRowIsARadioItemOfItsGroup) {
  struct Case {
    int row;
    uint32_t before;
    int result;
    uint32_t after;
  };
  const uint32_t start = kZoomImage | kZoom3x | kZoomMouseTrack;
  const Case cases[] = {
      {4, start, 4, kZoomImage | kZoom2x | kZoomMouseTrack},  // 2x while 3x is set
      {3, start, 3, kZoomImage | kZoomNormal | kZoomMouseTrack},
      {1, start, 1, kZoomVez | kZoom3x | kZoomMouseTrack},
      {0, kZoomVez | kZoom2x | kZoomMouseClick, 0, kZoomImage | kZoom2x | kZoomMouseClick},
      {8, start, 8, kZoomImage | kZoom3x | kZoomMouseClick},
      {7, kZoomImage | kZoom3x | kZoomMouseClick, 7, start},
      {2, start, 2, start},  // a separator changes nothing
      {-1, start, -1, start},
      {10, start, -1, start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    CZoomWnd zoom;
    zoom.SetOptions(c.before);
    EXPECT_EQ(zoom.SetOption(c.row), c.result);
    EXPECT_EQ(zoom.Options(), c.after);
  }
  CZoomWnd zoom;
  EXPECT_EQ(zoom.Options(), 65796u);
  EXPECT_EQ(zoom.Magnification(), 3);
  zoom.SetOption(4);
  EXPECT_EQ(zoom.Magnification(), 2);
  zoom.SetOption(3);
  EXPECT_EQ(zoom.Magnification(), 1);
  // The view's commands find their rows; only rows with their bit set are checked.
  const std::vector<std::pair<uint32_t, int>> rows = {{283, 0}, {284, 1},  {285, 3}, {286, 4},
                                                      {287, 5}, {282, -1}, {288, -1}};
  for (auto [command, row] : rows) EXPECT_EQ(CZoomWnd::FindMenuRow(command), row) << command;
  EXPECT_TRUE(zoom.IsRowChecked(0));
  EXPECT_FALSE(zoom.IsRowChecked(1));
  EXPECT_TRUE(zoom.IsRowChecked(3));
  EXPECT_FALSE(zoom.IsRowChecked(5));
  EXPECT_TRUE(zoom.IsRowChecked(7));
  EXPECT_FALSE(zoom.IsRowChecked(2));
  EXPECT_FALSE(zoom.IsRowChecked(12));
}

// Up to eight views, most recent first; a ninth pushes out the first one opened.
TEST(ZoomWindowSources, TheMostRecentViewComesFirstAndTheNinthPushesOutTheFirst) {
  CZoomWnd zoom;
  std::vector<std::unique_ptr<QObject>> views;
  for (int i = 0; i < 9; ++i) {
    views.push_back(std::make_unique<QObject>());
    EXPECT_EQ(zoom.AddSource(views.back().get()), std::min(i + 1, 8));
  }
  EXPECT_EQ(zoom.Source(0), views[8].get());
  EXPECT_EQ(zoom.Source(7), views[1].get());
  for (int i = 0; i < 8; ++i) EXPECT_NE(zoom.Source(i), views[0].get());
  EXPECT_EQ(zoom.AddSource(views[8].get()), 8) << "the first stays first";
  EXPECT_EQ(zoom.Source(1), views[7].get());
  zoom.MoveToFront(views[3].get());
  EXPECT_EQ(zoom.Source(0), views[3].get());
  EXPECT_EQ(zoom.Source(5), views[8].get()) << "the two swap places";
  zoom.MoveToFront(views[0].get());
  EXPECT_EQ(zoom.Source(0), views[3].get()) << "a view not in the list changes nothing";
  EXPECT_EQ(zoom.RemoveSource(views[7].get()), 7);
  EXPECT_EQ(zoom.Source(1), views[6].get()) << "the gap closes";
  EXPECT_EQ(zoom.Source(7), nullptr);
  views[6].reset();  // a view gone without a word
  EXPECT_EQ(zoom.FirstSource(), views[3].get());
  EXPECT_EQ(zoom.RemoveSource(views[3].get()), 5);
  EXPECT_EQ(zoom.FirstSource(), views[5].get());
}

TEST(ZoomWindowPlace, AStoredPlaceOffTheWorkAreaIsMovedBackUnchangedInSize) {
  const QRect work(0, 30, 1280, 994);
  struct Case {
    const char* name;
    QRect stored;
    QRect placed;
  };
  const Case cases[] = {
      {"inside", QRect(100, 200, 300, 250), QRect(100, 200, 300, 250)},
      {"off the right edge", QRect(1200, 100, 256, 256), QRect(1024, 100, 256, 256)},
      {"off the bottom", QRect(10, 900, 256, 300), QRect(10, 724, 256, 300)},
      {"off the top left", QRect(-50, 0, 256, 256), QRect(0, 30, 256, 256)},
      {"larger than the area: left and top win", QRect(-10, 0, 1400, 1100), QRect(0, 30, 1400, 1100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlaceInWorkArea(c.stored, work), c.placed);
  }
  QWidget owner;
  {
    profile::Remove("Settings", "ZoomWndRect");
    profile::WriteInt("Settings", "ZoomWndFlags", int(kZoomVez | kZoom2x | kZoomMouseClick));
    CZoomWnd zoom;
    ASSERT_TRUE(zoom.Create(&owner, work));
    EXPECT_EQ(zoom.Window()->geometry(), QRect(1024, 30, 256, 256)) << "the top-right corner by default";
    EXPECT_EQ(zoom.Options(), kZoomVez | kZoom2x | kZoomMouseClick);
    EXPECT_FALSE(zoom.IsVisible());
    zoom.Window()->setGeometry(QRect(1200, 100, 256, 256));
    zoom.SetOption(5);
  }
  // The window's place and options were kept when it went.
  {
    CZoomWnd again;
    ASSERT_TRUE(again.Create(&owner, work));
    EXPECT_EQ(again.Window()->geometry(), QRect(1024, 100, 256, 256));
    EXPECT_EQ(again.Options(), kZoomVez | kZoom3x | kZoomMouseClick);
  }
  profile::Remove("Settings", "ZoomWndRect");
  profile::Remove("Settings", "ZoomWndFlags");
}

TEST(ZoomWindowUpdates, AHiddenWindowOrTheSkipBitTakesNoUpdate) {
  QWidget owner;
  CZoomWnd zoom;
  ASSERT_TRUE(zoom.Create(&owner, QRect(0, 0, 800, 600)));
  const QPoint a(100, 200), b(300, 400);
  EXPECT_EQ(zoom.Update(&a, 1, false), 0) << "hidden";
  EXPECT_EQ(zoom.ZoomPoint(), QPoint());
  zoom.Show();
  EXPECT_EQ(zoom.Update(&a, 1, false), 1);
  EXPECT_EQ(zoom.ZoomPoint(), a);
  EXPECT_EQ(zoom.PaintValue(), 1);
  zoom.SetOptions(zoom.Options() | kZoomSkipUpdate);
  EXPECT_EQ(zoom.Update(&b, 1, false), 0);
  EXPECT_EQ(zoom.ZoomPoint(), a);
  EXPECT_FALSE(zoom.Options() & kZoomSkipUpdate) << "skipped once";
  EXPECT_EQ(zoom.Update(nullptr, 0, true), 1);
  EXPECT_EQ(zoom.ZoomPoint(), a) << "no point: it stays";
  EXPECT_EQ(zoom.PaintValue(), 0);
  zoom.Hide();
}

// A scanned score in a window of two panes, the program's Zoom Window beside it.
class ZoomWindowCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    profile::Remove("Settings", "ZoomWndRect");
    profile::Remove("Settings", "ZoomWndFlags");
    m_dir = MakeTempDir("zoom window");
    FixtureShape shape;
    const std::string folder = m_dir.string();
    shape.imageFolder = folder.c_str();
    ASSERT_TRUE(WriteFixtureScore(m_dir / "scanned.vez", shape));
    shape.imageFolder = nullptr;
    ASSERT_TRUE(WriteFixturePageImage(m_dir / "page1.tif", shape, 1));
    ASSERT_TRUE(WriteFixturePageImage(m_dir / "page2.tif", shape, 2));
    m_harness.Environment().zoomWnd = &m_zoom;
    m_view = m_harness.Open((m_dir / "scanned.vez").string());
    ASSERT_NE(m_view, nullptr);
    m_view->parentWidget()->resize(900, 700);
    ViewHarness::Pump();
  }
  void TearDown() override {
    profile::Remove("Settings", "ZoomWndRect");
    profile::Remove("Settings", "ZoomWndFlags");
  }
  CEMFSplitter* Splitter() { return dynamic_cast<CEMFSplitter*>(m_view->parentWidget()); }
  bool Route(uint32_t id) { return m_harness.Frame().route(id); }
  CCmdUI Update(uint32_t id) {
    CCmdUI ui(id);
    m_harness.Frame().RouteUpdate(id, ui);
    return ui;
  }

  fs::path m_dir;
  CZoomWnd m_zoom;
  ViewHarness m_harness;
  CEMFView* m_view = nullptr;
};

TEST_F(ZoomWindowCommands, ShowingTheWindowRemovesTheImagePaneAndHidingItBringsItBack) {
  ASSERT_TRUE(m_zoom.Exists()) << "made with the first score view";
  EXPECT_FALSE(m_zoom.Window()->windowIcon().pixmap(32, 32).toImage().isNull()) << "the window has its icon";
  EXPECT_EQ(m_zoom.FirstSource(), m_view);
  ASSERT_EQ(Splitter()->count(), 2);
  EXPECT_EQ(Update(282).m_nCheck, 1);
  EXPECT_EQ(Update(288).m_nCheck, 0);
  // Window > Zoom Window: the window takes the image pane's place.
  ASSERT_TRUE(Route(288));
  ViewHarness::Pump();
  EXPECT_TRUE(m_zoom.IsVisible());
  EXPECT_EQ(Splitter()->count(), 1);
  EXPECT_EQ(Update(282).m_nCheck, 0);
  EXPECT_EQ(Update(288).m_nCheck, 1);
  EXPECT_EQ(Update(283).m_nCheck, 1) << "Image, checked while shown";
  EXPECT_EQ(Update(287).m_nCheck, 1);
  // Zoom 2x while shown: only the option changes.
  ASSERT_TRUE(Route(286));
  EXPECT_EQ(m_zoom.Magnification(), 2);
  EXPECT_TRUE(m_zoom.IsVisible());
  EXPECT_EQ(Update(287).m_nCheck, 0);
  // The close box: the view is asked, and the image pane comes back.
  m_zoom.Window()->close();
  ViewHarness::Pump();
  EXPECT_FALSE(m_zoom.IsVisible());
  ASSERT_EQ(Splitter()->count(), 2);
  EXPECT_TRUE(dynamic_cast<CEMFView*>(Splitter()->widget(0))->IsImagePane());
  EXPECT_EQ(Update(283).m_nCheck, 0) << "Image and VEZ are unchecked while hidden";
  EXPECT_EQ(Update(286).m_nCheck, 1);
  // VEZ while hidden: the option, then the window shows.
  ASSERT_TRUE(Route(284));
  ViewHarness::Pump();
  EXPECT_TRUE(m_zoom.IsVisible());
  EXPECT_TRUE(m_zoom.Options() & kZoomVez);
  EXPECT_EQ(Splitter()->count(), 1);
  // None: hidden, the image pane back.
  ASSERT_TRUE(Route(282));
  ViewHarness::Pump();
  EXPECT_FALSE(m_zoom.IsVisible());
  EXPECT_EQ(Splitter()->count(), 2);
}

TEST_F(ZoomWindowCommands, TheMouseSteersTheWindowAndTheLastViewGoneEmptiesIt) {
  ASSERT_TRUE(Route(288));
  ViewHarness::Pump();
  ASSERT_TRUE(m_zoom.IsVisible());
  // Mouse Track: a move over the page shows the region around the pointer's page point.
  const QPoint client(300, 200);
  QMouseEvent move(QEvent::MouseMove, QPointF(client), QPointF(m_view->mapToGlobal(client)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(m_view, &move);
  const int percent = m_view->ZoomPercent();
  const QPoint expected((client.x() + int(m_view->Scroll().TrueX())) * 100 / percent,
                        (client.y() + int(m_view->Scroll().TrueY())) * 100 / percent);
  EXPECT_LE((m_zoom.ZoomPoint() - expected).manhattanLength(), 2);
  EXPECT_EQ(m_zoom.PaintValue(), 1);
  EXPECT_TRUE(m_zoom.HasImageBits()) << "the page's image was loaded for the window";
  // A redraw of part of the score under Mouse Track: the next move leaves the window where it
  // is, the one after moves it again.
  ScoreRedrawArea area;
  area.m_rect = Rect(0, 0, 50, 50);
  m_harness.Document()->UpdateAllViews(nullptr, kHintRepaint, &area);
  EXPECT_TRUE(m_zoom.Options() & kZoomSkipUpdate);
  const QPoint tracked = m_zoom.ZoomPoint();
  const QPoint elsewhere(350, 260);
  QMouseEvent skipped(QEvent::MouseMove, QPointF(elsewhere), QPointF(m_view->mapToGlobal(elsewhere)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(m_view, &skipped);
  EXPECT_EQ(m_zoom.ZoomPoint(), tracked);
  EXPECT_FALSE(m_zoom.Options() & kZoomSkipUpdate);
  QApplication::sendEvent(m_view, &skipped);
  EXPECT_NE(m_zoom.ZoomPoint(), tracked);
  // Mouse Click: moves change nothing, and a redraw sets no skip.
  m_zoom.SetOption(8);
  m_harness.Document()->UpdateAllViews(nullptr, kHintRepaint, &area);
  EXPECT_FALSE(m_zoom.Options() & kZoomSkipUpdate);
  const QPoint before = m_zoom.ZoomPoint();
  const QPoint other(500, 400);
  QMouseEvent move2(QEvent::MouseMove, QPointF(other), QPointF(m_view->mapToGlobal(other)), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(m_view, &move2);
  EXPECT_EQ(m_zoom.ZoomPoint(), before);
  // The score closed: the window has no source and drops its image.
  m_harness.Template().CloseAllDocuments();
  ViewHarness::Pump();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(m_zoom.FirstSource(), nullptr);
  EXPECT_FALSE(m_zoom.HasImageBits());
}

// In Hand mode (the edit mode a score opens in) only a drag belongs to the hand: a move with
// no button held still steers the window under Mouse Track, a move with the left button held
// drags the page and leaves the window where it was.
TEST_F(ZoomWindowCommands, InHandModeAMoveWithoutAButtonStillSteersTheWindow) {
  ASSERT_TRUE(Route(288));
  ViewHarness::Pump();
  m_harness.Palettes().SetMode(kEditModeMask, kModeHand);
  auto move = [&](QPoint client, Qt::MouseButtons buttons) {
    QMouseEvent e(QEvent::MouseMove, QPointF(client), QPointF(m_view->mapToGlobal(client)), Qt::NoButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(m_view, &e);
  };
  move({200, 150}, Qt::NoButton);
  const QPoint first = m_zoom.ZoomPoint();
  move({320, 260}, Qt::NoButton);
  const QPoint second = m_zoom.ZoomPoint();
  const int percent = m_view->ZoomPercent();
  EXPECT_NEAR(second.x() - first.x(), 120 * 100 / percent, 2);
  EXPECT_NEAR(second.y() - first.y(), 110 * 100 / percent, 2);
  move({400, 300}, Qt::LeftButton);
  EXPECT_EQ(m_zoom.ZoomPoint(), second) << "a drag of the hand does not steer";
}

// Over the score the window shows the score under the pointer: in VEZ mode in the strips too,
// on the page the pointer is over, and in Image mode over a page whose scanned image is gone.
// It showed an empty grey area in both. Each picture equals the one the page layout gives for
// the same page and point in VEZ mode.
TEST_F(ZoomWindowCommands, OverTheScoreTheWindowShowsTheScoreUnderThePointer) {
  const struct {
    const char* what;
    uint32_t layout;  // the layout command, 0: the page layout
    uint32_t mode;    // ID_ZOOMWND_VEZ or ID_ZOOMWND_IMAGE
  } cases[] = {
      {"VEZ in the vertical strip", ID_VIEW_VERTICAL, ID_ZOOMWND_VEZ},
      {"VEZ in the horizontal strip", ID_VIEW_HORIZONTAL, ID_ZOOMWND_VEZ},
      {"Image over a page whose image is gone", 0, ID_ZOOMWND_IMAGE},
  };
  fs::remove(m_dir / "page2.tif");
  ScoreHeader* h = m_harness.Document()->GetEditorHeader();
  auto ink = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 80;
    return n;
  };
  auto grab = [&] { return m_zoom.Window()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_zoom.SetOption(CZoomWnd::FindMenuRow(c.mode));
    m_zoom.SetOption(CZoomWnd::FindMenuRow(ID_ZOOMWND_3X));
    if (!m_zoom.IsVisible()) {
      ASSERT_TRUE(Route(ID_ZOOMWND_TOGGLE));
    }
    m_zoom.Window()->resize(256, 256);
    if (c.layout) {
      ASSERT_TRUE(Route(c.layout));
    }
    ViewHarness::Pump();
    // The second page in view, the pointer over the middle of its first staff.
    ASSERT_TRUE(Route(ID_VIEW_NEXT_PAGE));
    ViewHarness::Pump();
    ASSERT_EQ(GetPageIndex(h, kEditRow), 1);
    ASSERT_TRUE(GoToSystem(h, kEditRow, 0) && GoToStaff(h, kEditRow, 0));
    Rect staff;
    ASSERT_TRUE(m_harness.Document()->m_pEditor->GetStaffRect(kEditRow, &staff));
    const int middle = (staff.top + staff.bottom) / 2;
    const QPoint client = m_view->PageToClient({staff.left + 200, middle, staff.left + 200, middle}).topLeft();
    ASSERT_TRUE(m_view->ClientRect().contains(client)) << client.x() << "," << client.y();
    QMouseEvent move(QEvent::MouseMove, QPointF(client), QPointF(m_view->mapToGlobal(client)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_view, &move);
    ViewHarness::Pump();
    const QPoint point = m_zoom.ZoomPoint();
    EXPECT_LE(std::abs(point.y() - (staff.top + staff.bottom) / 2), 2);
    const QImage shown = grab();
    EXPECT_GT(ink(shown), 200) << "the staff under the pointer";
    // The same page and point in the page layout, VEZ mode.
    if (c.layout) {
      ASSERT_TRUE(Route(ID_VIEW_TRUE_SCROLLING));
    }
    m_zoom.SetOption(CZoomWnd::FindMenuRow(ID_ZOOMWND_VEZ));
    ViewHarness::Pump();
    ASSERT_EQ(m_view->Layout(), kLayoutPage);
    m_zoom.Update(&point, 0, false);
    const QImage expected = grab();
    EXPECT_GT(ink(expected), 200);
    EXPECT_TRUE(shown == expected);
    // Back to the first page for the next case.
    ASSERT_TRUE(Route(ID_VIEW_PREVIOUS_PAGE));
  }
  m_zoom.Hide();
}

// What the window shows, against reviewed golden images: the scanned page and the score at
// 25% magnified twice and three times around one point.
constexpr int kMostDifferentPixels = 12;

QImage Golden(const QString& name) {
  return QImage(QString(VUVOZE_TEST_DATA_DIR "/golden/%1.png").arg(name)).convertToFormat(QImage::Format_RGB32);
}

// A score set to print in black (view option 0x200: lyrics and chord labels in black) still
// shows its colours in the Zoom Window, and keeps the option: the editing fixture's first chord
// selected, its lyric is drawn in the selection colour there, and the window's picture
// with the option on is the picture with it off.
TEST(ZoomWindowColours, PrintInBlackIsOffWhileTheWindowDrawsAndBackAfter) {
  constexpr uint32_t kPrintInBlack = 0x200;
  constexpr int kOptions = 0;
  const fs::path dir = MakeTempDir("zoom colours");
  std::string error;
  ASSERT_TRUE(WriteEditFixtureScore(dir / "edit.vez", &error)) << error;
  CZoomWnd zoom;
  ViewHarness harness;
  harness.Environment().zoomWnd = &zoom;
  CEMFView* view = harness.Open((dir / "edit.vez").string());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(zoom.Exists());
  view->parentWidget()->resize(800, 700);
  ViewHarness::Pump();
  zoom.SetOption(1);  // VEZ
  zoom.SetOption(3);  // Zoom Normal
  zoom.SetOption(8);  // Mouse Click: the selection's redraw sets no skip of the next update
  ASSERT_TRUE(harness.Frame().route(ID_ZOOMWND_TOGGLE));
  ASSERT_TRUE(zoom.IsVisible());
  zoom.Window()->resize(500, 400);
  ViewHarness::Pump();
  // A band over the first chord of the treble staff selects it, its lyric with it.
  ScoreHeader* h = harness.Document()->GetEditorHeader();
  LeaveToHeader(h, kEditRow);
  ASSERT_TRUE(GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 0) && GoToSystem(h, kEditRow, 0) &&
              GoToStaff(h, kEditRow, 0));
  view->SelectInRect({350, kEditTrebleTop - 40, 470, kEditTrebleTop + 100}, true);
  uint8_t* settings = view->ViewSettings();
  ASSERT_NE(settings, nullptr);
  // Around the first chord of the treble staff and its lyric.
  const QPoint point(500, kEditTrebleTop + 170);
  zoom.Update(&point, 0, false);
  auto draw = [&] {
    QImage image(zoom.Window()->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    EXPECT_TRUE(view->PaintZoom(p, 0));
    return image;
  };
  // The lyric's piece of the window: under the treble staff, above the bass staff.
  const QRect lyric(0, 120, 500, 130);
  auto magenta = [&](const QImage& image) {
    int n = 0;
    for (int y = lyric.top(); y <= lyric.bottom(); ++y)
      for (int x = lyric.left(); x <= lyric.right(); ++x) {
        const QRgb c = image.pixel(x, y);
        n += qRed(c) > 200 && qBlue(c) > 200 && qGreen(c) < 80;
      }
    return n;
  };
  SetRecU32(settings, kOptions, RecU32(settings, kOptions) & ~kPrintInBlack);
  const QImage coloured = draw();
  ASSERT_GT(magenta(coloured), 50) << "the selected lyric";
  SetRecU32(settings, kOptions, RecU32(settings, kOptions) | kPrintInBlack);
  const QImage printInBlack = draw();
  EXPECT_EQ(magenta(printInBlack), magenta(coloured)) << "the lyric keeps its colour in the window";
  EXPECT_TRUE(printInBlack == coloured);
  EXPECT_TRUE(RecU32(settings, kOptions) & kPrintInBlack) << "the option is back after the window drew";
  zoom.Hide();
}

TEST(ZoomWindowGoldens, TheWindowShowsThePageAndTheScoreAsReviewed) {
  for (const ZoomScene& scene : ZoomScenes()) {
    SCOPED_TRACE(scene.name);
    const QImage golden = Golden(scene.name);
    ASSERT_FALSE(golden.isNull());
    const QImage drawn = DrawZoomScene(scene);
    ASSERT_EQ(drawn.size(), golden.size());
    const GoldenComparison c = CompareWithGolden(drawn, golden);
    EXPECT_GT(c.ink, 200);
    EXPECT_TRUE(c.Matches());
    EXPECT_LE(c.different, kMostDifferentPixels);
    // One mark less on the page, one letter less of the title, is caught.
    ZoomScene changed = scene;
    if (scene.vez)
      changed.title = "Two Page";
    else
      changed.marks = 1;
    EXPECT_GT(CompareWithGolden(DrawZoomScene(changed), golden).different, kMostDifferentPixels);
  }
}

}  // namespace
}  // namespace vuvoze::test
