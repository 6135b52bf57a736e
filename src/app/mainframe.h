#pragma once
// The main frame: the program's only top-level window. It hands a second start over to the
// running copy, creates and docks its nine bars, keeps five dock layouts (no view, score,
// sequencer, page image, print preview) and switches between them as the kind of active
// view changes, trims the Help menu by installation kind, and shows or hides bars on the
// View commands.

#include <QByteArray>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gui/frame.h"

namespace vuvoze {

class CImageToolBar;
class CInstanceChannel;
class CMainStatusBar;
class CMainToolBar;
class CToolBar;
class CSequenceCommands;
class CTransportBar;

// Resource ids of the bars.
constexpr uint32_t IDR_NAVIGATOR = 16395;
constexpr uint32_t IDR_MAINFRAME = 128;
constexpr uint32_t IDR_PRINT_PREVIEW = 901;
constexpr uint32_t IDR_VEZ_BAR = 134;
constexpr uint32_t IDR_TEXT_BAR = 131;
constexpr uint32_t IDR_IMAGE_BAR = 133;
constexpr uint32_t IDR_MINI_CONSOLE = 1170;
constexpr uint32_t IDR_MIDI_BAR = 244;
constexpr uint32_t IDR_STATUS_BAR = 59393;

// A second start's command line, handed over by the running copy's socket.
constexpr uint32_t WM_OPENFILEATOM = 0x801;
// Realtime > Thru (with Shift and Ctrl held: the MIDI input monitor).
constexpr uint32_t ID_MIDI_THRU = 22452;

enum DockLayout { kLayoutNoView = 0, kLayoutScore = 1, kLayoutSequencer = 2, kLayoutImage = 3, kLayoutPreview = 4 };
constexpr int kLayoutCount = 5;

class CMainFrame : public CMDIFrameWnd {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // Places the frame, checks for a running copy of instanceOwner (this user when not given),
  // handing commandLine over to it and failing when there is one, then creates menus, bars
  // and layouts. False ends start-up.
  bool LoadFrame(uint32_t resourceId, const std::string& commandLine,
                 std::optional<uint32_t> instanceOwner = std::nullopt);
  // True when LoadFrame failed because another copy runs (after handing over).
  bool HandedOver() const { return m_bHandedOver; }

  // The bar of resource id (128, 131, 133, 134, 244, 901, 1170, 16395, 59393), else null.
  QWidget* GetBar(uint32_t id) const;
  // The View commands that show or hide a bar, and the bar each shows.
  struct BarCommand {
    uint32_t command;
    uint32_t bar;
  };
  static std::span<const BarCommand> BarCommands();
  CMainToolBar* VezBar() const { return m_pVezBar; }
  CImageToolBar* ImageBar() const { return m_pImageBar; }
  CTransportBar* MiniConsole() const { return m_pMiniConsole; }
  CMainStatusBar* MainStatusBar() const { return m_pStatusBar; }
  CToolBar* MainBar() const { return m_pMainBar; }

  int CurrentLayout() const { return m_nLayout; }
  bool IsLayoutSaved(int layout) const { return m_aLayouts[size_t(layout)].saved; }
  void SwitchDockLayout(int layout, bool force);
  void CaptureDockLayout();
  // Switches the layout for a view kind (1 score, 30 sequencer, 32 image) and removes the
  // Help command that the installation kind leaves out, once per kind.
  void TrimMenu(uint32_t kind);
  void LoadDockLayouts();
  void SaveDockLayouts();

  // Reset of View > Palettes > Reset and View > Reset Tools and Palettes.
  void OnPalettesReset(uint32_t id = 0);
  void OnResetToolsAndPalettes(uint32_t id = 0);

  bool OnCmdMsg(uint32_t id, CCmdUI* ui) override;
  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

  // The work area with its left edge moved right to leave room for the palettes.
  static QRect FrameArea();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void OnMdiChildDestroyed() override;
  void OnMdiChildActivated(CMDIChildWnd* child) override;

 private:
  friend struct MainFrameCommands;
  bool CreateBars();
  void ApplyLayout(int layout);
  void ApplyDefaultVisibility(int layout);
  CToolBar* MakeToolBar(uint32_t id, CToolBar* bar, Qt::ToolBarArea area);
  void UpdateTitle();
  void OnDocumentRetitled() override { UpdateTitle(); }

  // Commands.
  void OnBarCheck(uint32_t id);
  void OnUpdateBarCheck(CCmdUI& ui);
  void OnUpdatePrintPreviewBar(CCmdUI& ui);
  void OnUpdatePane(CCmdUI& ui);
  void OnTransport(uint32_t id);
  void OnUpdateTransport(CCmdUI& ui);
  void OnRecycle(uint32_t id);
  void OnMidiThru(uint32_t id);
  void OnUpdateMidiThru(CCmdUI& ui);
  void OnUpdateRecycle(CCmdUI& ui);
  void OnPalette(uint32_t id);
  void OnUpdatePalette(CCmdUI& ui);
  // Standard buttons take the icon theme's pictures, music tools the music font's.
  void GiveBarsTheirIcons();

  CToolBar* m_pNavigator = nullptr;
  CToolBar* m_pMainBar = nullptr;
  CToolBar* m_pPrintPreview = nullptr;
  CMainToolBar* m_pVezBar = nullptr;
  CToolBar* m_pTextBar = nullptr;
  CImageToolBar* m_pImageBar = nullptr;
  CTransportBar* m_pMiniConsole = nullptr;
  CToolBar* m_pMidiBar = nullptr;
  CMainStatusBar* m_pStatusBar = nullptr;

  int m_nLayout = -1;
  struct Layout {
    bool saved = false;
    QByteArray state;
  };
  std::array<Layout, kLayoutCount> m_aLayouts;
  QByteArray m_defaultBarState;
  uint32_t m_trimmedKinds = 0;
  // The commands the active view left out of the menu bar as it stands.
  std::vector<uint32_t> m_menuLeftOut;
  bool m_bHandedOver = false;
  std::unique_ptr<CInstanceChannel> m_pChannel;
  std::unique_ptr<CSequenceCommands> m_pSequenceCommands;
};

}  // namespace vuvoze
