#pragma once
// What the program gives its score views: the one palette set of the run (with its cursors
// and parameter dialogs), the settings blocks they read, and an observer on every score
// document that follows its typed changes for the palettes - the document itself never
// reaches the user interface.

#include <QPointer>
#include <memory>

#include <QPrinter>

#include "platform/core/document.h"
#include "view/palette_set.h"
#include "view/view_environment.h"
#include "view/zoom_wnd.h"

class QWidget;

namespace vuvoze {

class CEMFDoc;

class CScoreViewServices final : public IDocumentObserver {
 public:
  CScoreViewServices();
  ~CScoreViewServices() override;

  CPaletteSet& Palettes() { return m_palettes; }
  CScoreViewEnvironment& Environment() { return m_env; }
  // The printer of the run: Print Setup chooses its paper and orientation, printing uses it.
  QPrinter& Printer();
  // The palettes belong to the main frame, placed as the settings say. Their windows (and
  // the pictures of their buttons, drawn from the music font) are made when a score first
  // needs them, not while the program starts.
  void CreatePalettes(QWidget* frame);
  // Makes the palette windows when they are not made yet.
  void EnsurePalettes();
  // A new score document: the palettes come back where they were; its typed changes are
  // followed from now on.
  void Attach(CEMFDoc& doc);
  // kHintScoreOpened: editing starts with the hand. kHintScoreClosing: the last score to go
  // keeps the palettes' places and hides them.
  void OnUpdate(IDocumentObserver* sender, long hint, void* object) override;

 private:
  CPaletteSet m_palettes;
  CScoreViewEnvironment m_env;
  // The one Zoom Window of the program, made with the first score view.
  CZoomWnd m_zoomWnd;
  std::unique_ptr<QPrinter> m_pPrinter;
  QPointer<QWidget> m_pPaletteFrame;
};

}  // namespace vuvoze
