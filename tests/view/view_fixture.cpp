#include "view/view_fixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <cstring>
#include <fstream>

#include "document/emf_doc.h"
#include "document/score_context.h"
#include "document/vez_file.h"
#include "editor/view_settings.h"
#include "midi/drum_tracks.h"
#include "platform/core/resources.h"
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

}  // namespace

bool WriteFixtureScore(const std::filesystem::path& path, const FixtureShape& shape) {
  CScoreStore* store = CreateScoreStore();
  ScoreHeader* h = store ? InitScoreStore(store) : nullptr;
  bool ok = false;
  if (h && Build(h, store, shape)) {
    for (int r = 0; r < kCursorRows; ++r) LeaveToHeader(h, r);
    CScoreContext context(store, h);
    std::string bytes;
    ok = EncodeVEZ(context, DrumTrackList(), bytes);
    if (ok) ok = bool(std::ofstream(path, std::ios::binary) << bytes);
  }
  if (store) DestroyScoreStore(store);
  return ok;
}

ViewHarness::ViewHarness() : m_pScopedUi(std::make_unique<ScopedUserInterface>(m_ui)) {
  CResourceData().Load(14, vezView, sizeof vezView);
  // Drawing reads the same view options as the views.
  m_options.viewSettings = vezView;
  m_env.palettes = &m_palettes;
  m_env.vezView = vezView;
  m_env.imageView = imageView;
  m_env.appSettings = appSettings;
  imageView[1] = kZoom100;
  m_env.appFlags = [this] { return appFlags; };
  m_env.showSilenceableHint = [](uint32_t) { return false; };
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
