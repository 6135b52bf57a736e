/*
 * Connects the score views to the rest of the program. The constructor fills an environment of
 * pointers and callbacks, through which a view asks for colours, fonts, the printer or a dialog
 * without knowing who answers. The same object owns the palette set and observes each score
 * document given to Attach. Palettes come in stages: CreatePalettes notes the frame, the first
 * Attach builds the windows, and OnUpdate sets the hand mode on opening and hides the palettes
 * with the last score. CreatePalettes has to come before Attach, because without a frame no
 * windows are made.
 */
#include "app/score_view_services.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>

#include "app/app.h"
#include "app/main_bars.h"
#include "app/mainframe.h"
#include "app/msgbox.h"
#include "app/settings.h"
#include "app/startup_checks.h"
#include "dialogs/text_style_dlg.h"
#include "document/emf_doc.h"
#include "imagewin/associate_images_dlg.h"
#include "imagewin/image_environment.h"
#include "imagewin/image_info_dlg.h"
#include "platform/core/document.h"
#include "platform/core/ui.h"
#include "platform/gfx/draw_context.h"
#include "platform/gui/frame.h"
#include "sequencer/staff_panes.h"
#include "structure/score_dialogs.h"
#include "view/palette_dialogs.h"
#include "view/palette_icons.h"

namespace vuvoze {
namespace {

// The score's menu and the first command of its View > Palettes popup.
constexpr uint32_t kScoreMenu = 129;
constexpr uint32_t kPalettesFirstCommand = 16384;
// Tool cursors not in the cursor bundle are drawn from the tool's picture.
constexpr int kCursorPictureSize = 32;

// Tries the bundle, then a standard shape, then a rendered picture; an empty result means that
// none of them gave a cursor.
std::optional<QCursor> LoadCursor(int id) {
  if (std::optional<QCursor> bundled = LoadToolCursor(id)) return bundled;
  // The standard shapes of the modes.
  switch (id) {
    case kCursorHand:
      return QCursor(Qt::OpenHandCursor);
    case kCursorHandDown:
      return QCursor(Qt::ClosedHandCursor);
    case kCursorSelect:
      return QCursor(Qt::CrossCursor);
    case kCursorZoom:
      return QCursor(Qt::SizeAllCursor);
    case kCursorPaste:
      return QCursor(Qt::DragCopyCursor);
    case kCursorDeleteAny:
      return QCursor(Qt::ForbiddenCursor);
    case kCursorEditShape:
      return QCursor(Qt::PointingHandCursor);
    case kCursorShift:
      return QCursor(Qt::UpArrowCursor);
    case kCursorHidden:
      return QCursor(Qt::WhatsThisCursor);
    default:
      break;
  }
  // A tool: its picture with the mode's and options' marks, the hot spot in the middle.
  const QImage image = RenderToolCursor(id, QSize(kCursorPictureSize, kCursorPictureSize));
  if (image.isNull()) return std::nullopt;
  // The hot spot is 32 / 2 = 16 pixels from the left and from the top.
  return QCursor(QPixmap::fromImage(image), kCursorPictureSize / 2, kCursorPictureSize / 2);
}

}  // namespace

// The environment borrows members by address, so it must not be used after this object is gone.
// The callbacks look up the program and the active window at each call, so they can be set before
// either exists.
CScoreViewServices::CScoreViewServices() {
  m_env.palettes = &m_palettes;
  m_env.zoomWnd = &m_zoomWnd;
  m_env.vezView = g_VezViewSettings.Data();
  m_env.imageView = g_ImageViewSettings.Data();
  m_env.appSettings = g_AppSettings.Data();
  m_env.appFlags = [] {
    CNoteweaveApp* app = CNoteweaveApp::Get();
    return app ? app->m_dwFlags : 0u;
  };
  // Bits set in the argument are cleared and the others stay: flags 0x7 with bits 0x2 become 0x5.
  m_env.clearAppFlags = [](uint32_t bits) {
    if (CNoteweaveApp* app = CNoteweaveApp::Get()) app->m_dwFlags &= ~bits;
  };
  m_env.chooseColor = [](QColor start) -> std::optional<QColor> {
    // Red goes into the low byte and blue into the third, so red 255, green 128, blue 0 becomes
    // 0x0080FF. Alpha is dropped.
    const uint32_t ref = uint32_t(start.red()) | uint32_t(start.green()) << 8 | uint32_t(start.blue()) << 16;
    const std::optional<uint32_t> c = ScoreDialogs().ChooseColor(ref);
    if (!c) return std::nullopt;
    return ColorFromRef(*c);
  };
  m_env.shiftCtrlHeld = [] {
    // Asks the window system for the keys held now; keyboardModifiers() would only give the state
    // at the last event Qt handled.
    Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    return (m & Qt::ShiftModifier) && (m & Qt::ControlModifier);
  };
  m_env.ctrlHeld = [] { return bool(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier); };
  m_env.printer = [this] { return &Printer(); };
  m_env.associateImages = [](std::vector<CEMFDoc::PageImageEntry>& pages, int parts) {
    constexpr int kPreviewByte = 42;  // VEZDocument block: bit 0 the dialog's Preview box
    CAssociateImagesDlg dlg(pages, parts, g_VezDocSettings.Data() + kPreviewByte, QApplication::activeWindow());
    return dlg.DoModal() == IDC_OK;
  };
  m_env.showPageImageInfo = [](const CPageImage& image, const std::string& file, int number) {
    ShowPageImageInfo(image, file, uint32_t(number), QApplication::activeWindow(),
                      g_ImageDocSettings.Data() + kImageDocInfoUnit);
  };
  m_env.chooseFont = [](LogFont* font, uint32_t* colour) {
    return DefaultTextStyleQuestions().chooseFont(QApplication::activeWindow(), font, colour);
  };
  // A missing program, frame or bar, or a bar of another class, ends in null and nothing is shown.
  m_env.showVoiceState = [](int voice, bool othersVisible) {
    CNoteweaveApp* app = CNoteweaveApp::Get();
    CMainFrame* frame = app ? app->m_pMainFrame : nullptr;
    if (auto* bar = frame ? dynamic_cast<CToolBar*>(frame->GetBar(IDR_VEZ_BAR)) : nullptr)
      CMainToolBar::ShowVoiceState(*bar, voice, othersVisible);
  };
  m_env.showControllerBar = [] {
    CNoteweaveApp* app = CNoteweaveApp::Get();
    if (QWidget* bar = app ? app->GetBar(IDR_TEXT_BAR) : nullptr; bar && bar->isHidden()) bar->show();
  };
  m_env.makeControllerPane = [](QWidget* view, CScoreContext& editor, uint32_t key, int kind, bool lineView,
                                std::function<void(CGrCtPane&)> edited) -> std::unique_ptr<CGrCtPane> {
    // Only velocity and tempo panes are made here, so the caller must be ready for null with other
    // kinds.
    if (kind != kPanesVelocity && kind != kPanesTempo) return nullptr;
    auto pane = std::make_unique<CGrCtStaffPane>(view, editor, key, kind, lineView);
    // The handler takes the base class, so a small lambda adapts it. It moves into the pane and
    // must not be empty when an edit is reported.
    pane->onEdited = [edited = std::move(edited)](CGrCtStaffPane& p) { edited(p); };
    return pane;
  };
  m_palettes.SetCursorLoader(LoadCursor);
  m_palettes.SetToolDialogRunner(
      [](int id, PaletteParams& params) { RunPaletteToolDialog(id, params, QApplication::activeWindow()); });
  m_palettes.SetRecycleSource([] { return (g_VezViewSettings.Word(0) & 0x10) != 0; });
  // Has to follow the assignment of shiftCtrlHeld above, or an empty function would be passed.
  m_palettes.SetShiftCtrlSource(m_env.shiftCtrlHeld);
}

CScoreViewServices::~CScoreViewServices() {
  // Documents that outlive the services must not call back.
  for (CDocumentBase* d : documents::All()) d->RemoveView(this);
}

QPrinter& CScoreViewServices::Printer() {
  // Made when first asked: finding the system's printers takes a while.
  if (!m_pPrinter) m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *m_pPrinter;
}

void CScoreViewServices::CreatePalettes(QWidget* frame) {
  m_pPaletteFrame = frame;
  m_palettes.SerializeSettings(false);
}

void CScoreViewServices::EnsurePalettes() {
  QWidget* frame = m_pPaletteFrame.data();
  // Later calls stop here once the windows exist. The frame is null before CreatePalettes, and
  // again after the frame is destroyed, since a QPointer clears itself.
  if (m_palettes.HasPalettes() || !frame) return;
  m_palettes.SetRehearsalLetters(g_VezViewSettings.Byte(174) & 1);
  m_palettes.CreatePalettes(frame);
  // A palette's right-click menu is the View menu's Palettes popup, updated as the menu bar's.
  if (auto* main = dynamic_cast<CMDIFrameWnd*>(frame)) {
    // The callbacks are kept by the palette set and may be called after the frame has gone; the
    // guarded pointer then reads null instead of dangling.
    QPointer<CMDIFrameWnd> guarded(main);
    m_palettes.SetPaletteMenuSource([guarded]() -> std::unique_ptr<QMenu> {
      return guarded ? guarded->BuildPopupWithCommand(kScoreMenu, kPalettesFirstCommand) : nullptr;
    });
    m_palettes.SetFocusReturn([guarded] {
      if (!guarded) return;
      if (CView* view = guarded->GetActiveView()) view->setFocus();
    });
  }
}

void CScoreViewServices::Attach(CEMFDoc& doc) {
  doc.AddView(this);
  // The windows must exist before the next line can put them back in their places.
  EnsurePalettes();
  m_palettes.SyncLayout(false);
}

void CScoreViewServices::OnUpdate(IDocumentObserver*, long hint, void*) {
  if (hint == kHintScoreOpened) {
    m_palettes.SetMode(kEditModeMask, kModeHand);
    m_palettes.RefreshCursor();
  } else if (hint == kHintScoreClosing && documents::Count(kScoreDocumentKind) == 1) {
    // Places are kept before the palettes are hidden, while the layout is still the one the user
    // sees.
    m_palettes.SyncLayout(true);
    m_palettes.ShowAll(false);
  }
}

}  // namespace vuvoze
