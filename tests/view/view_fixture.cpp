#include "store/record_walk.h"
#include <cstring>
#include "view/view_fixture.h"

#include "editor/music_font.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <cstring>
#include <fstream>

#include <QPainter>
#include "document/emf_doc.h"
#include "editor/score_layout.h"
#include "editor/store_services.h"
#include "editor/tie_insertion.h"
#include "editor/view_settings.h"
#include "images/image_files.h"
#include "images/page_image.h"
#include "midi/drum_tracks.h"
#include "platform/core/resources.h"
#include "scorecontext/score_context.h"
#include "scorefile/vez_file.h"
#include "store/record_tags.h"
#include "store/store.h"
#include "view/emf_frame.h"
#include "view/emf_view.h"

namespace vuvoze::test {
namespace {

// A letter page at 300 dots per inch, as the page setup makes it.
constexpr int kLeft = 150;
constexpr int kFirstSystemTop = 450;
constexpr int kStaffHeight = 80;     // five lines, four spaces of 20
constexpr int kStaffSpacing = 240;   // from one staff's top to the next
constexpr int kSystemSpacing = 800;  // from one system's top to the next
constexpr int kStaffWidth = 2250;
constexpr int kHeadingTop = 200;
constexpr uint8_t kHeadingTitleAndComposer = 0x03;
constexpr int kSingleBarline = 129;
constexpr int kBarlinesOfScore = 16;

bool Build(ScoreHeader* h, CScoreStore* store, const FixtureShape& shape) {
  h->m_PageFormat.SetDefaults();
  std::strncpy(h->m_szTitle, shape.title, sizeof h->m_szTitle - 1);
  std::strncpy(h->m_szComposer, "A. Fixture", sizeof h->m_szComposer - 1);
  if (h->m_StaveTemplates.Add(5, kStaffHeight, 0) != 0) return false;
  for (int p = 0; p < shape.parts; ++p) {
    if (!InsertPart(store, h, p == 0 ? 0 : 1, "Piano", "Pno.")) return false;
    // The heading shows the title and the composer, the title's line this far down.
    StoreCursor* row = GetStoreCursor(h, kEditRow);
    ScorePart* part = row && row->m_nDepth >= kDepthPart ? row->m_pPart : nullptr;
    if (!part) return false;
    part->m_nSetting = kHeadingTop;
    part->m_aSettingBytes[0] = kHeadingTitleAndComposer;
    StaffList* list = GetOwnStaffList(h, kEditRow);
    list->m_nSystemsPerPage = int16_t(shape.systems);
    for (int t = 0; t < shape.staves; ++t) {
      const int i = list->Append(t, false);
      if (i < 0) return false;
      list->m_aEntry[i].m_nPartStaff = uint8_t(t);
      list->m_aEntry[i].m_nSpacing = int16_t(kStaffSpacing);
    }
    for (int g = 0; g < shape.pages; ++g) {
      if (!InsertPage(store, h, g == 0 ? 0 : 1)) return false;
      if (shape.imageFolder) {
        const std::string image =
            (std::filesystem::path(shape.imageFolder) / ("page" + std::to_string(p * shape.pages + g + 1) + ".tif"))
                .string();
        std::strncpy(GetPageImageName(h, kEditRow), image.c_str(), sizeof(ScorePage::m_szImageFile) - 1);
      }
      for (int s = 0; s < shape.systems; ++s) {
        const int top = kFirstSystemTop + s * kSystemSpacing;
        const int bottom = top + (shape.staves - 1) * kStaffSpacing + kStaffHeight;
        if (!InsertSystem(store, h, s == 0 ? 0 : 1, Rect16(kLeft, top, kLeft + kStaffWidth, bottom))) return false;
        for (int t = 0; t < shape.staves; ++t) {
          const int y = top + t * kStaffSpacing;
          if (!InsertStaffBlock(h, t == 0 ? 0 : 1, Rect16(kLeft, y, kLeft + kStaffWidth, y + kStaffHeight)))
            return false;
        }
        for (int m = 1; m <= shape.measures; ++m)
          if (InsertBarline(h, Point{kLeft + m * kStaffWidth / shape.measures - 10, top + 10}, kSingleBarline) < 0)
            return false;
      }
    }
  }
  // Measures numbered through the score.
  return shape.measures == 0 || UpdateBarlines(h, kBarlinesOfScore, false) == 0;
}

// The music of the editing fixture, written through the store's operations and laid out.
bool AddEditMusic(ScoreHeader* h, CScoreStore* store, std::string* error) {
  auto fail = [&](const char* step) {
    if (error) *error = step;
    return false;
  };
  // The program's editor measures texts and places records through the score's context.
  CScoreContext context(store, h, &EditorStoreServices());
  // The music is entered as a bare store enters it, nothing laid out, and laid out once below.
  CStoreContext entry(store, h, kWithoutEditor);
  auto enter = [&](int staff) { return LeaveToHeader(h, kEditRow) && GoToPart(h, kEditRow, 0) &&
                                       GoToPage(h, kEditRow, 0) && GoToSystem(h, kEditRow, 0) &&
                                       GoToStaff(h, kEditRow, staff); };
  constexpr int kQuarter = 4, kEighth = 5, kHalf = 3;
  constexpr uint8_t kUp = 0x08, kDown = 0x04, kBeamed = 0x02;
  // beamCode: the beams of a beamed stem, to the right in the low nibble (a group begins),
  // to the left in the high nibble (it joins the group before it).
  auto note = [&](int top, int x, int step, int value, int dots, uint8_t flags, int beamCode = 0) {
    return InsertChord(entry, {x, EditStepY(top, step)}, value, dots, flags, true, beamCode, kAnyVoice, true) >= 0;
  };
  // The treble staff.
  if (!enter(0)) return fail("step 1");
  const int t = kEditTrebleTop;
  if (InsertClef(entry, {170, t + 60}, 1) < 0) return fail("step 2");
  // A key signature goes across the system: every staff needs its clef first.
  if (!enter(1) || InsertClef(entry, {170, kEditBassTop + 20}, 2) < 0 || !enter(0)) return fail("step 2b");
  if (InsertKeySignature(entry, {230, t + 40}, 16, 1) < 0) return fail("step 3");
  if (InsertTimeSignature(entry, {290, t + 40}, 4, 4, 0) < 0) return fail("step 4");
  if (!note(t, 400, 137, kQuarter, 0, kDown) || !note(t, 550, 134, kEighth, 0, kUp | kBeamed, 0x01) ||
      !note(t, 640, 133, kEighth, 0, kUp | kBeamed, 0x10) || !note(t, 760, 131, kQuarter, 1, kUp))
    return fail("step 5");
  if (InsertChord(entry, {950, t + 40}, kEighth, 0, 0, false, 0, kAnyVoice, false) < 0) return fail("step 6");
  if (!note(t, 1100, 132, kQuarter, 0, kUp) || !note(t, 1350, 132, kQuarter, 0, kUp) ||
      !note(t, 1550, 131, kQuarter, 0, kUp) || !note(t, 1750, 133, kQuarter, 0, kUp) ||
      !note(t, 2000, 130, kHalf, 0, kUp))
    return fail("step 7");
  // The first chord's note carries a natural (the layout below places it).
  {
    bool marked = false;
    WalkRecords(GetStoreCursor(h, kEditRow)->m_pStaff, 0, [&](int, SymbolRecord* r) {
      if (r->m_dwTag != kTagNote) return true;
      SetRecU8(r, 12, 0x08);  // the accidental byte of a note
      marked = true;
      return false;
    });
    if (!marked) return fail("step 8");
  }
  // The bass staff.
  if (!enter(1)) return fail("step 9");
  const int b = kEditBassTop;
  for (int x : {400, 760, 1350, 1750})
    if (!note(b, x, 131, kQuarter, 0, kDown)) return fail("step 11");
  if (LayoutScoreChords(context) < 0) return fail("step 12");
  // The tie over the barline, the slur, the text and the lyric on the treble staff.
  if (!enter(0)) return fail("step 13");
  CNoteLocator first, second;
  if (!first.InitAtPoint(&context, kEditRow, 1100, EditStepY(t, 132)) ||
      !second.InitAtPoint(&context, kEditRow, 1350, EditStepY(t, 132)))
    return fail("step 14");
  if (InsertTie(context, first, second, -1, nullptr, false) != 1) return fail("step 15");
  StaffBlock* staff = GetStoreCursor(h, kEditRow)->m_pStaff;
  SelectColumnsInRange(staff, Rect16(1530, t, 1770, t + 80));
  const int slur = InsertMarking(entry, Rect16(1530, t - 60, 1790, t), SK_SLUR, 0, false, true, true);
  if (slur < 0) return fail("step 16");
  LayoutStaffChords(context, kEditRow, true, kChordModeAuto, 0);
  SetLevelSelection(h, kDepthPart, false);
  CTextCursor text(&context, kEditRow, -1);
  if (text.Insert({600, t - 150, 900, t - 100}, "dolce") < 0) return fail("step 17");
  CVrteCursor column(&context, kEditRow, -1);
  if (column.FindColumnAt(400 - kEditStaffLeft + 5, EditStepY(t, 137) - t) < 0 || !column.SetLyric("la")) return fail("step 18");
  return true;
}

}  // namespace

// Builds a score with build(header, store) and writes it to path as a VEZ file.
template <typename F>
bool WriteBuiltScore(const std::filesystem::path& path, F build) {
  CScoreStore* store = CreateScoreStore();
  ScoreHeader* h = store ? InitScoreStore(store) : nullptr;
  bool ok = false;
  if (h && build(h, store)) {
    for (int r = 0; r < kCursorRows; ++r) LeaveToHeader(h, r);
    CScoreContext context(store, h);
    std::string bytes;
    ok = EncodeVEZ(context, DrumTrackList(), bytes);
    if (ok) ok = bool(std::ofstream(path, std::ios::binary) << bytes);
  }
  if (store) DestroyScoreStore(store);
  return ok;
}

bool WriteEditFixtureScore(const std::filesystem::path& path, std::string* error) {
  const FixtureShape shape{1, 1, 1, 2, 2, "Edit Fixture"};
  return WriteBuiltScore(path, [&](ScoreHeader* h, CScoreStore* store) {
    return Build(h, store, shape) && AddEditMusic(h, store, error);
  });
}

bool WriteFixturePageImage(const std::filesystem::path& path, const FixtureShape& shape, int mark, bool append,
                           int dpi) {
  PageFormat format;
  format.SetDefaults();
  CPageImage page;
  if (page.CreateBlank(format.m_nWidth, format.m_nHeight, 1) != 0) return false;
  CPageImageDC dc;
  if (!dc.Attach(&page, nullptr)) return false;
  QPainter* p = dc.Painter();
  for (int s = 0; s < shape.systems; ++s) {
    const int top = kFirstSystemTop + s * kSystemSpacing;
    p->fillRect(QRect(kLeft, top, kStaffWidth, (shape.staves - 1) * kStaffSpacing + kStaffHeight), Qt::black);
  }
  for (int i = 0; i < mark; ++i) p->fillRect(QRect(60 + 120 * i, 60, 80, 80), Qt::black);
  dc.Release();
  if (SetPageDpi(page.PageHandle(), uint32_t(dpi), uint32_t(dpi)) != 0) return false;
  // A page added to a file names its compression: CCITT Group 4, as a single page is written.
  return page.SaveToFile(path, append ? kFormatTiffG4 : 0, append ? 1 : 0) == 0;
}

bool WriteFixtureScore(const std::filesystem::path& path, const FixtureShape& shape) {
  return WriteBuiltScore(path, [&](ScoreHeader* h, CScoreStore* store) { return Build(h, store, shape); });
}

ViewHarness::ViewHarness() : m_pScopedUi(std::make_unique<ScopedUserInterface>(m_ui)) {
  // The music font, registered as the program registers it at start-up: without it the views
  // draw no note heads, clefs, signatures or rests.
  LoadMusicFont();
  CResourceData().Load(14, vezView, sizeof vezView);
  // Drawing reads the same view options as the views.
  m_options.viewSettings = vezView;
  m_env.palettes = &m_palettes;
  m_env.vezView = vezView;
  m_env.imageView = imageView;
  m_env.appSettings = appSettings;
  imageView[1] = kZoom100;
  m_env.appFlags = [this] { return appFlags; };
  m_pPreviousPaneImageDocs = g_PaneImageDocs.Install(&m_paneImageDocs);
  m_pFrame = new CMDIFrameWnd;
  m_pFrame->resize(1000, 800);
  m_pStatus = new CStatusBar(m_pFrame);
  m_pStatus->SetIndicators({0, 21, 22, 17, 18, 16});
  m_pFrame->SetFrameStatusBar(m_pStatus);
  m_app.m_pMainWnd = m_pFrame;
  m_app.Attach();
  auto tmpl = std::make_unique<CDocTemplate>(
      129, [] { return std::unique_ptr<CDocumentBase>(CEMFDoc::CreateObject()); },
      [](CDocTemplate& t, CDocumentBase&) -> CMDIChildWnd* { return new CEMFFrame(t); },
      [this](CDocTemplate& t, CDocumentBase& d) -> CView* { return new CEMFView(t, static_cast<CEMFDoc&>(d), m_env); });
  m_pTemplate = m_app.AddDocTemplate(std::move(tmpl));
  m_pFrame->show();
}

ViewHarness::~ViewHarness() {
  m_app.RemoveAllTemplates();
  delete m_pFrame;
  m_app.m_pMainWnd = nullptr;
  Pump();
  g_PaneImageDocs.Install(m_pPreviousPaneImageDocs);
}

CEMFView* ViewHarness::Open(const std::string& path) {
  CDocumentBase* doc = m_pTemplate->OpenDocumentFile(path);
  Pump();
  return doc ? dynamic_cast<CEMFView*>(m_pFrame->GetActiveView()) : nullptr;
}

CEMFDoc* ViewHarness::Document() const {
  return m_pTemplate->Documents().empty() ? nullptr : static_cast<CEMFDoc*>(m_pTemplate->Documents().front().get());
}

std::string ViewHarness::Pane(uint32_t id) const {
  const int i = m_pStatus->CommandToIndex(id);
  return i < 0 ? std::string() : m_pStatus->GetPaneText(i).toStdString();
}

void ViewHarness::Pump() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace vuvoze::test
