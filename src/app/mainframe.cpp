/*
 * Builds the main window with its bars, menu and floating palettes, keeps one arrangement of the
 * bars for each kind of view, and carries out the window's own commands. LoadFrame sets everything
 * up in an order that matters. Activating a document window then changes the menu and, through
 * TrimMenu, the layout. closeEvent stores the layouts and settings before documents close.
 * m_nLayout names the layout in use; its arrangement is captured before another one replaces it,
 * and the functions that read or write m_aLayouts rely on that.
 */
#include "app/mainframe.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>

#include "app/app.h"
#include "app/main_bars.h"
#include "app/placeholder_docs.h"
#include "app/program_playback.h"
#include "app/program_sequencer.h"
#include "app/sequence_commands.h"
#include "app/settings.h"
#include "app/single_instance.h"
#include "app/transport_bar.h"
#include "midi/mid_doc.h"
#include "platform/core/open_requests.h"
#include "platform/core/profile.h"
#include "platform/core/resources.h"
#include "platform/gui/doctemplate.h"
#include "playback/input_monitor_dlg.h"
#include "playback/sequence_playback.h"
#include "playback/sequence_transport.h"
#include "view/palette_icons.h"
#include "view/palette_set.h"

namespace vuvoze {
namespace {

// Longest text a second start's atom may carry.
constexpr size_t kMaxAtomText = 4096;

constexpr uint32_t kIdsDefaultBarState = 184;
constexpr uint32_t kIdsLayoutSection = 1010;  // 1010 + 2i: section; 1011 + 2i: saved flag
constexpr const char* kBarStateKey = "BarState";

// Pairs each menu command with the bar it shows or hides. The main tool bar has no entry, so
// OnBarCheck cannot hide it.
constexpr CMainFrame::BarCommand kBarCommands[] = {
    {32912, IDR_NAVIGATOR},    {32799, IDR_IMAGE_BAR}, {32838, IDR_VEZ_BAR},       {32930, IDR_TEXT_BAR},
    {32935, IDR_MINI_CONSOLE}, {32929, IDR_MIDI_BAR},  {34108, IDR_PRINT_PREVIEW}, {59393, IDR_STATUS_BAR}};

// The caption (string id) of each bar.
struct BarCaption {
  uint32_t bar;
  uint32_t caption;
};
constexpr BarCaption kBarCaptions[] = {{IDR_NAVIGATOR, 64},     {IDR_MAINFRAME, 65}, {IDR_PRINT_PREVIEW, 63029},
                                       {IDR_VEZ_BAR, 66},       {IDR_TEXT_BAR, 95},  {IDR_IMAGE_BAR, 67},
                                       {IDR_MINI_CONSOLE, 110}, {IDR_MIDI_BAR, 113}};

// Bars shown by default in each layout (no view, score, sequencer, page image, preview).
struct DefaultVisibility {
  uint32_t bar;
  // Indexed by layout number, so the columns below must keep the order of the layout constants.
  bool shown[kLayoutCount];
};
// The status bar is left out because ApplyDefaultVisibility shows it in every layout.
constexpr DefaultVisibility kDefaultVisibility[] = {
    {IDR_NAVIGATOR, {true, true, true, false, false}},   {IDR_MAINFRAME, {true, true, true, true, false}},
    {IDR_VEZ_BAR, {true, true, true, false, false}},     {IDR_TEXT_BAR, {false, true, false, false, false}},
    {IDR_IMAGE_BAR, {false, false, false, true, false}}, {IDR_MINI_CONSOLE, {true, true, true, false, false}},
    {IDR_MIDI_BAR, {false, false, true, false, false}},  {IDR_PRINT_PREVIEW, {false, false, false, false, true}},
};

// Status panes: their ids and the kinds of active view that enable them.
struct PaneRule {
  uint32_t pane;
  uint32_t mask;
};
// A pane added here also needs an id inside the update ranges 16 to 18 or 21 to 22 of the command
// table, or OnUpdatePane is not reached for it.
constexpr PaneRule kPaneRules[] = {{21, kMaskScoreOrSequencer},
                                   {22, kMaskAny},
                                   {16, kMaskScoreOrImage},
                                   {17, kMaskScoreOrImage},
                                   {18, kMaskScoreOrImage}};

// Help commands an installation kind leaves out: 1 the utilities download, 2 the manual.
constexpr uint32_t ID_HELP_DOWNLOAD_UTILITIES = 332;
constexpr uint32_t ID_HELP_MANUAL = 330;
constexpr uint32_t ID_FILE_PRINT = 57607;
constexpr uint32_t ID_EDIT_SELECT = 32855;
constexpr uint32_t ID_PALETTES_RESET = 32877;
constexpr uint32_t ID_RESET_TOOLS = 32928;
constexpr uint32_t ID_PALETTES_RECYCLE = 99;
constexpr uint32_t ID_PALETTES_SHOW_ALL = 32897;
constexpr uint32_t ID_PALETTES_HIDE_ALL = 32898;
constexpr uint32_t ID_OPEN_AT_STARTUP = 33172;

// Standard actions take their pictures from the desktop's icon theme.
struct ThemeIcon {
  uint32_t command;
  const char* name;
};
constexpr ThemeIcon kThemeIcons[] = {
    {57600, "document-new"},
    {57601, "document-open"},
    {57603, "document-save"},
    {57635, "edit-cut"},
    {57634, "edit-copy"},
    {57637, "edit-paste"},
    {57607, "document-print"},
    {57664, "help-about"},
    {32855, "edit-select-all"},
    {32915, "document-open"},
    {32863, "system-search"},
    {32867, "scanner"},
    {32868, "preferences-desktop-peripherals"},
    {272, "zoom-out"},
    {279, "zoom-original"},
    {281, "zoom-in"},
    {32807, "go-previous"},
    {32808, "go-next"},
    {32876, "go-jump"},
    {1171, "media-seek-backward"},
    {1172, "media-playback-stop"},
    {1173, "media-playback-start"},
    {1174, "media-record"},
    {58112, "document-print"},
    {58113, "go-next"},
    {58114, "go-previous"},
    {58116, "zoom-in"},
    {58117, "zoom-out"},
    {58118, "window-close"},
    {32836, "edit-delete"},
    {32835, "edit-find-replace"},
    {32923, "document-new"},
    {22452, "media-playlist-repeat"},
};
// Music tools on the bars take their pictures from the music font: the edit modes show the
// note they insert with.
struct MusicIcon {
  uint32_t command;
  int tool;
};
constexpr MusicIcon kMusicIcons[] = {{32834, kToolQuarter}, {16529, kToolText}, {16530, kToolLyric}};
// View > Palettes > Recycle: bit 4 of the VEZView block's first word.
constexpr uint16_t kRecyclePalettes = 0x10;

// Section names come from string resources with backslashes, which become slashes here. Reading
// and writing must both go through this, or a saved state is looked up under another name.
std::string SectionOf(uint32_t id) {
  std::string s = LoadString(id);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// Removes the separators of a bar that no longer separate visible buttons: walking from the
// last item to the first, a separator goes when it is the last visible item, the first item,
// or when no visible button stands between it and the kept separator to its right.
void RemoveOrphanSeparators(CToolBar& bar) {
  bool buttonSinceKept = false;  // a visible button right of here, up to the kept separator
  bool anyVisibleRight = false;
  // Going from right to left keeps the positions still to visit valid when an item is deleted.
  // Take separator, A, separator, hidden B, separator, C: the separator before C stays, the one
  // after A goes because only a hidden button follows it, and the first item goes because it is a
  // separator at the edge.
  for (int i = bar.GetButtonCount() - 1; i >= 0; --i) {
    if (bar.IsButtonHidden(i)) continue;
    if (!bar.IsSeparator(i)) {
      buttonSinceKept = true;
      anyVisibleRight = true;
      continue;
    }
    if (!anyVisibleRight || i == 0 || !buttonSinceKept) {
      bar.DeleteButton(i);
      continue;
    }
    buttonSinceKept = false;
  }
}

}  // namespace

// Each entry covers the ids from its first to its last value. A null first handler means the entry
// only updates state, as for the status panes; a null second one means it has no update handler.
struct MainFrameCommands {
  static constexpr CommandEntry<CMainFrame> kTable[] = {
      {32912, 32912, &CMainFrame::OnBarCheck, &CMainFrame::OnUpdateBarCheck},
      {32799, 32799, &CMainFrame::OnBarCheck, &CMainFrame::OnUpdateBarCheck},
      {32838, 32838, &CMainFrame::OnBarCheck, &CMainFrame::OnUpdateBarCheck},
      {32930, 32930, &CMainFrame::OnBarCheck, &CMainFrame::OnUpdateBarCheck},
      {32935, 32935, &CMainFrame::OnBarCheck, &CMainFrame::OnUpdateBarCheck},
      {32929, 32929, &CMainFrame::OnBarCheck, &CMainFrame::OnUpdateBarCheck},
      {59393, 59393, &CMainFrame::OnBarCheck, &CMainFrame::OnUpdateBarCheck},
      {34108, 34108, &CMainFrame::OnBarCheck, &CMainFrame::OnUpdatePrintPreviewBar},
      {ID_PALETTES_RESET, ID_PALETTES_RESET, &CMainFrame::OnPalettesReset, nullptr},
      {ID_RESET_TOOLS, ID_RESET_TOOLS, &CMainFrame::OnResetToolsAndPalettes, nullptr},
      {16, 18, nullptr, &CMainFrame::OnUpdatePane},
      {21, 22, nullptr, &CMainFrame::OnUpdatePane},
      {1171, 1174, &CMainFrame::OnTransport, &CMainFrame::OnUpdateTransport},
      {ID_MIDI_THRU, ID_MIDI_THRU, &CMainFrame::OnMidiThru, &CMainFrame::OnUpdateMidiThru},
      {ID_PALETTES_RECYCLE, ID_PALETTES_RECYCLE, &CMainFrame::OnRecycle, &CMainFrame::OnUpdateRecycle},
      {kFirstPaletteId, kLastPaletteId, &CMainFrame::OnPalette, &CMainFrame::OnUpdatePalette},
      {ID_PALETTES_SHOW_ALL, ID_PALETTES_HIDE_ALL, &CMainFrame::OnPalette, &CMainFrame::OnUpdatePalette},
      {ID_OPEN_AT_STARTUP, ID_OPEN_AT_STARTUP, &CMainFrame::OnPalette, &CMainFrame::OnUpdatePalette},
  };
};

CMainFrame::CMainFrame() : m_pSequenceCommands(std::make_unique<CSequenceCommands>(this)) {
  setObjectName("MainFrame");
  setAcceptDrops(true);
}

// Defined here, where the types behind the frame's owning pointers are complete.
CMainFrame::~CMainFrame() = default;

// The work area without a strip of kPaletteStrip pixels at the left. The width is kept at 1 or
// more even on a very narrow desktop.
QRect CMainFrame::FrameArea() {
  Rect work = GetDesktopWorkArea();
  return QRect(work.left + kPaletteStrip, work.top, std::max(1, work.Width() - kPaletteStrip), work.Height());
}

// A false result has two meanings: the command line went to a running copy, in which case
// m_bHandedOver is set, or the menu or a bar could not be made. The caller has to tell them apart,
// since only the second is a failed start.
bool CMainFrame::LoadFrame(uint32_t resourceId, const std::string& commandLine, std::optional<uint32_t> instanceOwner) {
  // Placement over the work area, right of the palettes' strip.
  setGeometry(FrameArea());

  // Another copy running takes this start's command line, comes forward, and this start
  // ends.
  m_pChannel = std::make_unique<CInstanceChannel>(instanceOwner);
  // Done before any menu or bar is made, so a start that hands over its command line does not
  // build a window first.
  if (m_pChannel->HandOver(commandLine)) {
    m_pChannel.reset();
    m_bHandedOver = true;
    return false;
  }
  // Reached only when no other copy took the command line, so this copy now listens for later
  // starts. An empty text just brings the window forward. Otherwise the text travels as an atom in
  // a posted message, and the file is opened by OnMessage from the message loop, not inside this
  // callback.
  m_pChannel->Listen([this](const std::string& text) {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    if (!text.empty()) PostMessage(this, WM_OPENFILEATOM, AddAtom(text), 0);
  });

  setWindowTitle(QString::fromStdString(LoadString(57344)));
  if (!LoadMenuResource(resourceId)) return false;
  LoadAccelTable(resourceId);
  RestoreWindowRect(kSetWindowRect, this);
  if (!CreateBars()) return false;
  // Taken before any stored layout is applied: this is the arrangement that
  // OnResetToolsAndPalettes goes back to.
  m_defaultBarState = saveState();
  profile::WriteBinary(SectionOf(kIdsDefaultBarState), kBarStateKey,
                       std::vector<uint8_t>(m_defaultBarState.begin(), m_defaultBarState.end()));
  GiveBarsTheirIcons();
  // The floating palettes, where the settings left them (hidden until a score opens).
  if (CNoteweaveApp* app = CNoteweaveApp::Get()) {
    CPaletteSet& palettes = app->ViewServices().Palettes();
    // A palette's command is posted, not run directly, so the palette can finish handling its
    // click first.
    palettes.SetCommandSink([this](int id) { PostCommand(uint32_t(id)); });
    app->ViewServices().CreatePalettes(this);
  }
  LoadDockLayouts();
  // With -1 the capture returns at once, so the arrangement left by CreateBars does not overwrite
  // a layout just loaded. m_nLayout must then be set before ApplyLayout, which may capture under
  // that number.
  m_nLayout = -1;
  CaptureDockLayout();
  m_nLayout = kLayoutNoView;
  ApplyLayout(kLayoutNoView);
  // The floating palettes come with the score view's tools; the frame has none to make yet.
  TrimMenu(0);
  return true;
}

// Takes over bar: it is deleted when its resource cannot be loaded, and the result is then null.
// On success the bar is a child of the frame and stays hidden until a layout or the caller shows
// it.
CToolBar* CMainFrame::MakeToolBar(uint32_t id, CToolBar* bar, Qt::ToolBarArea area) {
  if (!bar->LoadToolBar(id, *this)) {
    delete bar;
    return nullptr;
  }
  bar->hide();
  for (const BarCaption& c : kBarCaptions)
    if (c.bar == id) bar->setWindowTitle(QString::fromStdString(LoadString(c.caption)));
  bar->SetFlat(g_AppSettings.Dword(kAppShowBits) & kAppFlatToolBars);
  bar->setAllowedAreas(Qt::AllToolBarAreas);
  addToolBar(area, bar);
  RegisterToolBar(bar);
  return bar;
}

// The order of the calls sets the order on screen, because addToolBar puts each bar after those
// already in its area. A bar that cannot be made ends the start, since LoadFrame passes the
// failure on.
bool CMainFrame::CreateBars() {
  m_pMiniConsole = static_cast<CTransportBar*>(
      MakeToolBar(IDR_MINI_CONSOLE, new CTransportBar(IDR_MINI_CONSOLE, this), Qt::TopToolBarArea));
  if (!m_pMiniConsole) return false;
  m_pMiniConsole->EnableButtons(false);
  // The playback object is looked up for each message, as it may not exist yet or any more;
  // without it the message is dropped.
  m_pMiniConsole->SetMessageSink([](uint32_t word, uint32_t param) {
    CNoteweaveApp* app = CNoteweaveApp::Get();
    if (app && app->Playback()) app->Playback()->System().Timing().MidiMessage(word, param);
  });
  m_pMainBar = MakeToolBar(IDR_MAINFRAME, new CToolBar(IDR_MAINFRAME, this), Qt::TopToolBarArea);
  if (!m_pMainBar) return false;
  m_pMainBar->HideButton(ID_FILE_PRINT);
  m_pMainBar->HideButton(ID_EDIT_SELECT);
  // Must follow the two HideButton calls, whose hidden buttons can leave separators with nothing
  // between them.
  RemoveOrphanSeparators(*m_pMainBar);
  // Starts a new row, so the bars added to the top area from here on stand below the console and
  // the main bar.
  addToolBarBreak(Qt::TopToolBarArea);
  m_pVezBar =
      static_cast<CMainToolBar*>(MakeToolBar(IDR_VEZ_BAR, new CMainToolBar(IDR_VEZ_BAR, this), Qt::TopToolBarArea));
  if (!m_pVezBar) return false;
  // Starts with voice 1. Either of the two lowest bits of the view settings' first byte means that
  // other voices are shown.
  CMainToolBar::ShowVoiceState(*m_pVezBar, 1, (g_VezViewSettings.Byte(0) & 0x3) != 0);
  // MIDI and Text and Controllers sit just right of the VEZ bar.
  m_pMidiBar = MakeToolBar(IDR_MIDI_BAR, new CToolBar(IDR_MIDI_BAR, this), Qt::TopToolBarArea);
  if (!m_pMidiBar) return false;
  m_pTextBar = MakeToolBar(IDR_TEXT_BAR, new CToolBar(IDR_TEXT_BAR, this), Qt::TopToolBarArea);
  if (!m_pTextBar) return false;
  m_pImageBar = static_cast<CImageToolBar*>(
      MakeToolBar(IDR_IMAGE_BAR, new CImageToolBar(IDR_IMAGE_BAR, this), Qt::TopToolBarArea));
  if (!m_pImageBar || !m_pImageBar->CreateWidthBox()) return false;
  m_pNavigator = MakeToolBar(IDR_NAVIGATOR, new CToolBar(IDR_NAVIGATOR, this), Qt::LeftToolBarArea);
  if (!m_pNavigator) return false;
  // Shown this early so that, at a start count of 0, the default state captured by LoadFrame
  // records the navigator as visible.
  if (g_AppSettings.Word(kAppStartCount) == 0) m_pNavigator->show();
  m_pStatusBar = new CMainStatusBar(this);
  m_pStatusBar->setObjectName("bar59393");
  // Pane ids from left to right; pane 0 takes the message text set below.
  m_pStatusBar->SetIndicators({0, 21, 22, 17, 18, 16});
  m_pStatusBar->SetPaneText(0, QString::fromStdString(LoadString(57345)));
  SetFrameStatusBar(m_pStatusBar);
  m_pPrintPreview = MakeToolBar(IDR_PRINT_PREVIEW, new CToolBar(IDR_PRINT_PREVIEW, this), Qt::TopToolBarArea);
  return m_pPrintPreview != nullptr;
}

// Null for an unknown id and for a bar not made yet, so callers test the result.
QWidget* CMainFrame::GetBar(uint32_t id) const {
  switch (id) {
    case IDR_NAVIGATOR:
      return m_pNavigator;
    case IDR_MAINFRAME:
      return m_pMainBar;
    case IDR_PRINT_PREVIEW:
      return m_pPrintPreview;
    case IDR_VEZ_BAR:
      return m_pVezBar;
    case IDR_TEXT_BAR:
      return m_pTextBar;
    case IDR_IMAGE_BAR:
      return m_pImageBar;
    case IDR_MINI_CONSOLE:
      return m_pMiniConsole;
    case IDR_MIDI_BAR:
      return m_pMidiBar;
    case IDR_STATUS_BAR:
      return m_pStatusBar;
    default:
      return nullptr;
  }
}

// ---- dock layouts ----

void CMainFrame::CaptureDockLayout() {
  // Outside the valid range there is no layout to store under. LoadFrame and the reset command set
  // -1 to make use of this.
  if (m_nLayout < 0 || m_nLayout >= kLayoutCount) return;
  Layout& l = m_aLayouts[size_t(m_nLayout)];
  l.saved = true;
  l.state = saveState();
}

// The layout number indexes the table directly, so it must already be checked against
// kLayoutCount.
void CMainFrame::ApplyDefaultVisibility(int layout) {
  for (const DefaultVisibility& d : kDefaultVisibility)
    if (QWidget* bar = GetBar(d.bar)) bar->setVisible(d.shown[layout]);
  m_pStatusBar->show();
}

// m_nLayout must already equal layout: when the stored state is missing or refused, the default
// arrangement is captured under m_nLayout and would otherwise land in another layout's slot.
void CMainFrame::ApplyLayout(int layout) {
  Layout& l = m_aLayouts[size_t(layout)];
  if (l.saved && restoreState(l.state)) return;
  ApplyDefaultVisibility(layout);
  CaptureDockLayout();
}

void CMainFrame::SwitchDockLayout(int layout, bool force) {
  if (layout == m_nLayout) return;
  // Without force, a score view becoming active does not take the bars away from the print
  // preview.
  if (!force && m_nLayout == kLayoutPreview && layout == kLayoutScore) return;
  // The capture stores under the old number, so it has to come before m_nLayout changes. An
  // invalid new number still gets this far, and then leaves the current layout in place.
  CaptureDockLayout();
  if (layout < 0 || layout >= kLayoutCount) return;
  m_nLayout = layout;
  ApplyLayout(layout);
  // A page image gets its tool bar even if the stored arrangement had it hidden.
  if (layout == kLayoutImage) m_pImageBar->show();
}

void CMainFrame::LoadDockLayouts() {
  for (int i = 0; i < kLayoutCount; ++i) {
    Layout& l = m_aLayouts[size_t(i)];
    l = Layout{};
    // Flags and sections alternate: layout 2 has its flag at string id 1015 and its section at
    // 1014. A flag of 0 leaves the layout unsaved, so its first use takes the default visibility.
    if (!GetSettingInt(kIdsLayoutSection + 1 + 2 * uint32_t(i))) continue;
    std::optional<std::vector<uint8_t>> state =
        profile::GetBinary(SectionOf(kIdsLayoutSection + 2 * uint32_t(i)), kBarStateKey);
    if (!state) continue;  // an unreadable layout falls back to its default visibility
    l.saved = true;
    l.state = QByteArray(reinterpret_cast<const char*>(state->data()), qsizetype(state->size()));
  }
}

void CMainFrame::SaveDockLayouts() {
  for (int i = 0; i < kLayoutCount; ++i) {
    const Layout& l = m_aLayouts[size_t(i)];
    // The flag is written for unsaved layouts too. A 0 makes the next start ignore a state still
    // stored from earlier.
    WriteSettingInt(kIdsLayoutSection + 1 + 2 * uint32_t(i), l.saved ? 1 : 0);
    if (l.saved)
      profile::WriteBinary(SectionOf(kIdsLayoutSection + 2 * uint32_t(i)), kBarStateKey,
                           std::vector<uint8_t>(l.state.begin(), l.state.end()));
  }
}

// Switches to the layout for the kind of view, then removes the Help command that the installation
// kind leaves out. Kinds other than 1, 30 and 32 keep the current layout.
void CMainFrame::TrimMenu(uint32_t kind) {
  if (kind == 1)
    SwitchDockLayout(kLayoutScore, false);
  else if (kind == 30)
    SwitchDockLayout(kLayoutSequencer, false);
  else if (kind == 32)
    SwitchDockLayout(kLayoutImage, false);
  uint32_t flag = kind == 1 ? 1 : kind == 30 ? 2 : kind == 32 ? 4 : 8;
  // One bit for each group of kinds notes that the current menu has been trimmed. With
  // installation kind 1, kind 30 removes command 332 and sets bit 2, and a second call stops here.
  // The bit is set only if the removal succeeded.
  if (m_trimmedKinds & flag) return;
  uint32_t command = g_nInstallation == 1 ? ID_HELP_DOWNLOAD_UTILITIES : g_nInstallation == 2 ? ID_HELP_MANUAL : 0;
  if (command && RemoveMenuCommand(command)) m_trimmedKinds |= flag;
}

void CMainFrame::OnMdiChildDestroyed() {
  bool anyView = false;
  if (CNoteweaveApp* app = CNoteweaveApp::Get())
    for (const auto& t : app->Templates())
      for (const auto& d : t->Documents())
        if (CountViews(*d) > 0) anyView = true;
  // Views are counted, not documents, so a document still open without a view does not hold back
  // the switch to the empty layout.
  if (!anyView && m_nLayout != kLayoutNoView) {
    CaptureDockLayout();
    m_nLayout = kLayoutNoView;
    ApplyLayout(kLayoutNoView);
  }
  UpdateTitle();
}

void CMainFrame::OnMdiChildActivated(CMDIChildWnd* child) {
  CMDIFrameWnd::OnMdiChildActivated(child);
  // The menu of the active document's kind.
  const uint32_t menu = child ? child->GetTemplate().GetResourceId() : IDR_MAINFRAME;
  // Frames of several view kinds share a menu: the items of the commands the view cannot
  // carry out are left out, so the menu is built again when the view leaves out others.
  std::vector<uint32_t> leftOut;
  // The ids are copied, because they are compared again at the next activation, when this view may
  // be gone.
  if (CView* view = child ? child->GetActiveView() : nullptr) {
    const std::span<const uint32_t> ids = view->MenuCommandsLeftOut();
    leftOut.assign(ids.begin(), ids.end());
  }
  // The menu is rebuilt only when the resource or the list of left-out commands differs, so moving
  // between similar windows keeps it.
  if (menu != CurrentMenuId() || leftOut != m_menuLeftOut) {
    if (!LoadMenuResource(menu)) LoadMenuResource(IDR_MAINFRAME);
    m_trimmedKinds = 0;  // the menu built again has every item of its resource
    // A command can stand in the menu more than once, so removal repeats until none is found.
    for (uint32_t id : leftOut)
      while (RemoveMenuCommand(id)) {
      }
    m_menuLeftOut = std::move(leftOut);
  }
  // Has to follow the rebuild, because trimming works on the menu now in place and on the bits
  // just cleared.
  TrimMenu(child ? FrameMenuKind(child->GetTemplate().GetMaskBit()) : 0);
  UpdateTitle();
}

void CMainFrame::GiveBarsTheirIcons() {
  for (CToolBar* bar : ToolBars()) {
    for (int i = 0; i < bar->GetButtonCount(); ++i) {
      QAction* action = bar->ButtonAction(i);
      const uint32_t id = bar->GetItemID(i);
      if (!action || bar->IsSeparator(i)) continue;
      // Voice buttons are drawn with the voice colours; they keep their pictures.
      if (id == ID_VOICE_COLOR || id == ID_VOICE_VISIBILITY || id == ID_PEN_SWITCH) continue;
      for (const ThemeIcon& t : kThemeIcons)
        if (t.command == id) {
          // When the icon theme lacks the name, the button keeps the picture from the bar's
          // resource.
          QIcon icon = QIcon::fromTheme(t.name);
          if (!icon.isNull()) action->setIcon(icon);
        }
      for (const MusicIcon& m : kMusicIcons)
        if (m.command == id) {
          const QSize size = bar->iconSize();
          // Rendered at twice the icon size, which gives a screen of double density enough pixels;
          // QIcon scales it down elsewhere.
          QImage picture = RenderToolPicture(m.tool, size * 2);
          if (!picture.isNull()) action->setIcon(QIcon(QPixmap::fromImage(picture)));
        }
    }
  }
}

void CMainFrame::OnPalette(uint32_t id) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  if (!app) return;
  app->ViewServices().EnsurePalettes();
  CPaletteSet& palettes = app->ViewServices().Palettes();
  // TogglePalette takes the command id itself, while IsPaletteVisible in OnUpdatePalette takes an
  // index counted from kFirstPaletteId.
  if (id >= uint32_t(kFirstPaletteId) && id <= uint32_t(kLastPaletteId)) {
    palettes.TogglePalette(int(id));
  } else if (id == ID_OPEN_AT_STARTUP) {
    // The first argument selects the mode bit and the second gives its new value, so this flips
    // one bit.
    palettes.SetMode(kModeOpenAtStartup, palettes.HasMode(kModeOpenAtStartup) ? 0 : kModeOpenAtStartup);
  } else {
    palettes.SetReplacePalette(0);
    // Show All and Hide All have consecutive ids and share one table entry; what is not Show All
    // is Hide All.
    palettes.ShowAll(id == ID_PALETTES_SHOW_ALL);
  }
}

void CMainFrame::OnUpdatePalette(CCmdUI& ui) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  if (!app) return;
  // Unlike OnPalette, this does not call EnsurePalettes: an update only asks for the present
  // state.
  CPaletteSet& palettes = app->ViewServices().Palettes();
  const uint32_t id = ui.m_nID;
  if (id >= uint32_t(kFirstPaletteId) && id <= uint32_t(kLastPaletteId))
    ui.SetCheck(palettes.IsPaletteVisible(int(id) - kFirstPaletteId) ? 1 : 0);
  else if (id == ID_OPEN_AT_STARTUP)
    ui.SetCheck(palettes.HasMode(kModeOpenAtStartup) ? 1 : 0);
  // The palettes belong to the score views.
  ui.Enable(app->CountOpenDocuments(kMaskScore) > 0 || id == ID_OPEN_AT_STARTUP);
}

void CMainFrame::UpdateTitle() {
  QString title = QString::fromStdString(LoadString(57344));
  // Gives "document - program" while a view with a document is active, and the program's name
  // alone otherwise.
  if (CView* v = GetActiveView(); v && v->GetDocument())
    title = QString::fromStdString(v->GetDocument()->GetTitle()) + " - " + title;
  setWindowTitle(title);
}

// ---- commands ----

bool CMainFrame::OnCmdMsg(uint32_t id, CCmdUI* ui) {
  // A score window's Rewind and Midi Devices act on the score's sequence, not on the one
  // the transport bar drives.
  CNoteweaveApp* app = CNoteweaveApp::Get();
  // The order is the precedence, because the first handler that takes the id ends the search. The
  // same path serves execution, with ui null, and state updates.
  return DispatchCommand<CMainFrame>(this, MainFrameCommands::kTable, id, ui) ||
         (app && app->OnScoreSequenceCmdMsg(id, ui)) || m_pSequenceCommands->OnCmdMsg(id, ui) ||
         CMDIFrameWnd::OnCmdMsg(id, ui);
}

std::span<const CMainFrame::BarCommand> CMainFrame::BarCommands() { return kBarCommands; }

// isHidden tells the bar's own setting; isVisible would also be false while the whole window is
// not shown, and the toggle would then go the wrong way.
void CMainFrame::OnBarCheck(uint32_t id) {
  for (const BarCommand& b : kBarCommands)
    if (b.command == id)
      if (QWidget* bar = GetBar(b.bar)) bar->setVisible(bar->isHidden());
}

void CMainFrame::OnUpdateBarCheck(CCmdUI& ui) {
  for (const BarCommand& b : kBarCommands)
    if (b.command == ui.m_nID)
      if (QWidget* bar = GetBar(b.bar)) ui.SetCheck(bar->isHidden() ? 0 : 1);
  ui.Enable(true);
}

void CMainFrame::OnUpdatePrintPreviewBar(CCmdUI& ui) {
  OnUpdateBarCheck(ui);
  // Comes after OnUpdateBarCheck, which enables the item without condition; this call replaces
  // that result.
  ui.Enable(m_nLayout == kLayoutPreview);
}

void CMainFrame::OnUpdatePane(CCmdUI& ui) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  // Without an application object the panes are disabled.
  for (const PaneRule& r : kPaneRules)
    if (r.pane == ui.m_nID) ui.Enable(app && app->IsActiveViewOf(r.mask) != 0);
}

namespace {

// The sequence the transport bar drives and its playback; null when there is none.
CSequencePlayback* TransportSequence() {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  CMidDoc* doc = app ? app->Services().Sequencer().TransportDocument() : nullptr;
  return doc ? CSequencePlayback::Of(*doc) : nullptr;
}

// What a sequencer view does for each transport button, when one is active.
struct TransportViewCommand {
  uint32_t button;
  uint32_t viewCommand;
};
constexpr TransportViewCommand kTransportViewCommands[] = {
    {ID_TRANSPORT_REWIND, 22441}, {ID_TRANSPORT_STOP, 22440}, {ID_TRANSPORT_PLAY, 22439}, {ID_TRANSPORT_RECORD, 22442}};

}  // namespace

// Offers the button to three takers in turn: the score in front, a sequencer view, and the
// transport of the sequence that the bar drives. OnUpdateTransport follows the same first step, so
// a change to which score commands apply must suit both.
void CMainFrame::OnTransport(uint32_t id) {
  // A score in front that the console does not drive yet: its own Playback commands.
  CNoteweaveApp* app = CNoteweaveApp::Get();
  // A command of 0 means that no score claims the button. Any other value ends the handling here,
  // even if route finds no taker.
  if (const uint32_t command = app ? app->ScoreCommandForTransport(id) : 0) {
    route(command);
    return;
  }
  CSequencePlayback* sequence = TransportSequence();
  if (!sequence) return;
  CMidDoc& doc = sequence->Doc();
  // A sequencer view on a sequence of its own handles the buttons as its own commands.
  ISequenceView* view = doc.GetActiveMidiView();
  // A sequence linked to a score, or one shown in the overview, skips the view and goes to the
  // transport. So does a button that the view does not accept.
  if (!doc.m_pLinkedScore && view && view->GetViewKind() != kViewOverview)
    if (auto* target = dynamic_cast<CCmdTarget*>(view))
      for (const TransportViewCommand& c : kTransportViewCommands)
        if (c.button == id && target->OnCmdMsg(c.viewCommand, nullptr)) return;
  // Built anew for each click, so it cannot carry anything from one button press to the next; what
  // lasts has to live in the sequence.
  CSequenceTransport transport(*sequence);
  switch (id) {
    case ID_TRANSPORT_REWIND:
      transport.Rewind();
      break;
    case ID_TRANSPORT_STOP:
      transport.Stop();
      break;
    case ID_TRANSPORT_PLAY:
      transport.OnPlayFromScore();
      break;
    case ID_TRANSPORT_RECORD:
      transport.ToggleRecord(kCurrentTrack);
      break;
    default:
      break;
  }
}

void CMainFrame::OnRecycle(uint32_t) {
  // The exclusive or flips bit 4 and leaves the rest of the word alone: 0x0003 becomes 0x0013 and
  // then 0x0003 again.
  g_VezViewSettings.SetWord(0, g_VezViewSettings.Word(0) ^ kRecyclePalettes);
  if (CNoteweaveApp* app = CNoteweaveApp::Get()) app->ViewServices().Palettes().SetReplacePalette(0);
}

void CMainFrame::OnUpdateRecycle(CCmdUI& ui) { ui.SetCheck((g_VezViewSettings.Word(0) & kRecyclePalettes) ? 1 : 0); }

void CMainFrame::OnUpdateTransport(CCmdUI& ui) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  if (const uint32_t command = app ? app->ScoreCommandForTransport(ui.m_nID) : 0) {
    // The score's command is queried through an object of its own, so ui keeps the button's id.
    // The button is enabled only if the query found a handler and that handler left the command
    // enabled.
    CCmdUI score(command);
    ui.Enable(RouteUpdate(command, score) && score.m_bEnabled);
    return;
  }
  // While the console's buttons are switched off, the sequence is not even looked up and the
  // transport commands stay disabled.
  CSequencePlayback* sequence = m_pMiniConsole && m_pMiniConsole->ButtonsEnabled() ? TransportSequence() : nullptr;
  bool enable = sequence != nullptr;
  // Recording needs input devices and nothing running.
  if (enable && ui.m_nID == ID_TRANSPORT_RECORD) enable = CSequenceTransport(*sequence).CanRecord();
  ui.Enable(enable);
}

void CMainFrame::OnPalettesReset(uint32_t) {
  // The window leaves the maximized or minimized state first, so that the new geometry applies to
  // a normal window.
  if (isMaximized() || isMinimized()) showNormal();
  setGeometry(FrameArea());
  CNoteweaveApp* app = CNoteweaveApp::Get();
  if (!app) return;
  CPaletteSet& palettes = app->ViewServices().Palettes();
  palettes.SetReplacePalette(0);
  // The default palette layout is loaded only while a score is open, since the palettes belong to
  // the score views.
  if (app->CountOpenDocuments(kMaskScore) > 0) {
    palettes.LoadDefaultLayout();
    palettes.SyncLayout(false);
  }
}

void CMainFrame::OnResetToolsAndPalettes(uint32_t) {
  OnPalettesReset();
  restoreState(m_defaultBarState);
  // Without saved states, each layout falls back to its default visibility the next time it is
  // applied.
  for (Layout& l : m_aLayouts) l.saved = false;
  int current = m_nLayout;
  // SwitchDockLayout returns at once when asked for the layout in use. With -1 it goes through,
  // captures nothing from before the reset, and its preview check does not apply either.
  m_nLayout = -1;
  SwitchDockLayout(current, false);
}

void CMainFrame::OnMidiThru(uint32_t) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  if (!app || !app->Playback()) return;
  CProgramPlayback* playback = app->Playback();
  // With Shift and Ctrl held the command opens the input monitor instead.
  if ((QGuiApplication::queryKeyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) ==
      (Qt::ShiftModifier | Qt::ControlModifier)) {
    QApplication::beep();
    // The dialog is modal, so the playback pointer held by the callback is used only while this
    // function runs. The function then returns without switching MIDI thru itself.
    CMidiMonitorDlg monitor(
        playback->System().Inputs(), [playback](bool on) { playback->SetMidiThru(on); }, this);
    monitor.DoModal();
    return;
  }
  playback->SetMidiThru(!playback->IsMidiThruOn());
}

void CMainFrame::OnUpdateMidiThru(CCmdUI& ui) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  CProgramPlayback* playback = app ? app->Playback() : nullptr;
  // The command needs a MIDI input; without a playback object it is both disabled and unchecked.
  ui.Enable(playback && playback->System().Inputs().HasMidiInputs());
  ui.SetCheck(playback && playback->IsMidiThruOn() ? 1 : 0);
}

intptr_t CMainFrame::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // The timing library's messages go to the playback of the sequence that plays.
  if (message >= WM_PERIOD && message <= WM_EVENTCHANNEL) {
    CNoteweaveApp* app = CNoteweaveApp::Get();
    return app && app->Playback() ? app->Playback()->OnFrameTimerMessage(message, wParam, lParam) : 0;
  }
  if (message != WM_OPENFILEATOM) return CMDIFrameWnd::OnMessage(message, wParam, lParam);
  auto atom = uint16_t(wParam);
  // The text has to be read before the atom is deleted. The listener in LoadFrame adds an atom for
  // each posted message and this is where it is released, so a return placed before the deletion
  // would leave it behind.
  const std::string text = HandOverFileName(GetAtomName(atom, kMaxAtomText), kMaxAtomText);
  DeleteAtom(atom);
  if (!text.empty())
    if (CNoteweaveApp* app = CNoteweaveApp::Get()) app->OpenDocumentFile(text);
  return 0;
}

void CMainFrame::closeEvent(QCloseEvent* e) {
  // Has to happen while the documents are open: closing the last view switches to the empty
  // layout, and the arrangement in use would no longer be the one the user left. The layouts and
  // the window position are stored even if the close is then refused.
  CaptureDockLayout();
  SaveDockLayouts();
  SaveWindowRect(kSetWindowRect, this);
  if (CNoteweaveApp* app = CNoteweaveApp::Get()) {
    CPaletteSet& palettes = app->ViewServices().Palettes();
    // Also needs the documents open, because the count would be 0 after they close.
    if (app->CountOpenDocuments(kMaskScore) > 0) palettes.SyncLayout(true);
    // Every template is asked to save before any document is closed, so a refusal leaves all of
    // them open and the window in use.
    for (const auto& t : app->Templates())
      if (!t->SaveAllModified()) {
        e->ignore();
        return;
      }
    for (const auto& t : app->Templates()) t->CloseAllDocuments();
    palettes.SerializeSettings(true);
  }
  // Closed only once nothing can refuse the close any more; until then later starts can still hand
  // over their files.
  if (m_pChannel) m_pChannel->Close();
  CMDIFrameWnd::closeEvent(e);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e) {
  // Drags without URLs are not accepted, so dropEvent gets only data that can name files.
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* e) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  if (!app) return;
  // Dropped files are opened one after the other, and a result is not checked, so one that fails
  // does not stop the rest.
  for (const std::string& file : DroppedFiles(*e->mimeData())) app->OpenDocumentFile(file);
  e->acceptProposedAction();
}

}  // namespace vuvoze
