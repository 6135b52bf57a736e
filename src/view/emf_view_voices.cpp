// The score view's voice commands: the Voice Color button (Voice Color mode and its menu of
// the four voices), the voice items that choose the voice of the Voice Color clicks or move
// the selected chords into a voice, and Voice Visibility. The VEZ tool bar's voice buttons
// are redrawn through the environment whenever the voice or the colour mode changes.

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include "document/emf_doc.h"
#include "platform/gfx/draw_context.h"
#include "platform/gui/bars.h"
#include "platform/gui/winapp.h"
#include "scoremidi/score_midi_api.h"
#include "store/selection.h"
#include "structure/score_dialogs.h"
#include "view/emf_view.h"
#include "view/palette_set.h"
#include "view/view_environment.h"

namespace vuvoze {
namespace {

constexpr uint32_t kVoiceItemFirst = 300, kVoiceItemLast = 304;  // voices 1 to 4, then all
constexpr uint32_t kCmdDefineVoiceColors = 32933;
// The dialogs' colours: VEZView bytes 60 (hidden symbols) to 103 (hidden notes of voice 4).
constexpr int kVoiceDialogColoursAt = 60, kVoiceDialogColoursBytes = 44;
constexpr int kDlgVoiceColors = 216, kDlgHiddenColors = 20781;
constexpr uint32_t kVezToolBar = 134;
// VEZView block: bits 0-1 of word 0 the colour mode (0 Part > Black, 1 Voice, 2 Part > Color);
// the voice colours from byte 68 (All), then 4 bytes a voice.
constexpr int kColourModeMask = 0x3, kColourModeVoice = 1;
constexpr int kVoiceColourAt = 68;
constexpr uint32_t kCmdColourBlack = 115, kCmdColourVoice = 116;

QString VoiceText(int voice) { return voice >= 1 && voice <= 4 ? QString("Voice %1").arg(voice) : QString("All"); }

// A square swatch of the voice's colour with a sunken edge, as the menu's items show it.
QIcon VoiceSwatch(const uint8_t* vezView, int voice) {
  const int size = 16;
  QPixmap pixmap(size, size);
  const int at = voice >= 1 && voice <= 4 ? kVoiceColourAt + 4 * voice : kVoiceColourAt;
  pixmap.fill(vezView ? ColorFromRef(BlockDword(vezView, at)) : QColor(Qt::black));
  QPainter p(&pixmap);
  p.setPen(QColor(Qt::darkGray));
  p.drawLine(0, 0, size - 1, 0);
  p.drawLine(0, 0, 0, size - 1);
  p.setPen(QColor(Qt::white));
  p.drawLine(1, size - 1, size - 1, size - 1);
  p.drawLine(size - 1, 1, size - 1, size - 1);
  return QIcon(pixmap);
}

}  // namespace

int CEMFView::ColourMode() const {
  const uint8_t* v = ViewSettings();
  return v ? BlockWord(v, 0) & kColourModeMask : 0;
}

void CEMFView::ShowVoiceState() {
  const CScoreEditor* ed = Editor();
  if (m_env.showVoiceState) m_env.showVoiceState(ed ? ed->m_nVoice : 1, ColourMode() != 0);
}

// With Ctrl held the button opens the voice colours' dialog. Otherwise, with nothing
// selected, it enters Voice Color mode; then the voice menu opens, once the button's own
// click has been handled.
void CEMFView::OnVoiceColor(uint32_t) {
  CScoreEditor* ed = Editor();
  if (!ed) return;
  if (m_env.ctrlHeld && m_env.ctrlHeld()) {
    OnDefineColors(kCmdDefineVoiceColors);
    return;
  }
  if (!HasSelectedChords(ed->GetScore()) && !m_palettes.HasMode(kModeVoiceColor)) {
    m_palettes.SetMode(kEditModeMask, kModeVoiceColor);
    m_palettes.RefreshCursor();
  }
  QPointer<CEMFView> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->m_voiceMenu = self->VoiceMenu().release();
    self->m_voiceMenu->setAttribute(Qt::WA_DeleteOnClose);
    self->m_voiceMenu->popup(self->VoiceMenuPosition(self->m_voiceMenu->sizeHint()));
  });
}

void CEMFView::OnUpdateVoiceColor(CCmdUI& ui) {
  ui.Enable(ColourMode() == kColourModeVoice);
  ui.SetCheck(m_palettes.HasMode(kModeVoiceColor) ? 1 : 0);
}

std::unique_ptr<QMenu> CEMFView::VoiceMenu() {
  auto menu = std::make_unique<QMenu>(this);
  const CScoreEditor* ed = Editor();
  for (uint32_t id = kVoiceItemFirst; id < kVoiceItemLast; ++id) {
    const int voice = int(id - kVoiceItemFirst) + 1;
    QAction* a = menu->addAction(VoiceSwatch(ViewSettings(), voice), VoiceText(voice));
    a->setData(id);
    a->setCheckable(true);
    a->setChecked(ed && ed->m_nVoice == voice);
    QPointer<CEMFView> self(this);
    QObject::connect(a, &QAction::triggered, this, [self, id] {
      if (self) self->OnVoiceItem(id);
    });
  }
  return menu;
}

// Right-aligned at the bottom-right corner of the VEZ tool bar; under the view's top-right
// corner when the frame has no such bar.
QPoint CEMFView::VoiceMenuPosition(const QSize& menu) const {
  CWinApp* app = CWinApp::Current();
  if (app && app->m_pMainWnd)
    for (CToolBar* bar : app->m_pMainWnd->ToolBars())
      if (bar->GetBarId() == kVezToolBar && bar->isVisible())
        return bar->mapToGlobal(QPoint(bar->width() - menu.width(), bar->height()));
  return mapToGlobal(QPoint(width() - menu.width(), 0));
}

// The document chooses the voice or moves the selected chords into it; the bar's buttons
// follow the voice.
void CEMFView::OnVoiceItem(uint32_t id) {
  m_docCommands.OnCmdMsg(id, nullptr);
  ShowVoiceState();
}

void CEMFView::OnUpdateVoiceItem(CCmdUI& ui) { m_docCommands.OnCmdMsg(ui.m_nID, &ui); }

// Voice colours off (Part > Black) while any colour mode is on, else the Voice colour mode.
void CEMFView::OnVoiceVisibility(uint32_t) { OnViewOption(ColourMode() != 0 ? kCmdColourBlack : kCmdColourVoice); }

void CEMFView::OnDefineColors(uint32_t id) {
  uint8_t* v = ViewSettings();
  if (!v) return;
  const bool voices = id == kCmdDefineVoiceColors;
  if (!ScoreDialogs().RunVoiceColors(voices ? kDlgVoiceColors : kDlgHiddenColors, v)) return;
  ViewSettingsChanged(kVoiceDialogColoursAt, kVoiceDialogColoursBytes);
  if (voices) ShowVoiceState();
  RedrawAll(false);
}

namespace {
// A voice's port or channel not set (the settings' 255).
constexpr int kNoVoiceOutput = 255;
}  // namespace

void CEMFView::HandStaffToThru() {
  CScoreEditor* ed = Editor();
  if (!ed || !m_env.hoverStaff) return;
  ScoreHeader* h = ed->GetScore();
  const StaffList* list = ed->GetRowStaffList(kEditRow);
  const int index = GetStaffIndex(h, kEditRow);
  if (index < 0) return;
  const int partStaff = list && index < list->Count() ? list->m_aEntry[index].m_nPartStaff : index;
  int device = kNoVoiceOutput, channel = kNoVoiceOutput;
  ScoreMidi().GetVoiceChannel(h, kEditRow, partStaff, 0, &device, &channel);
  // A voice without its own port or channel: the score's defaults stand (the program knows
  // them), never a channel the staff does not play on.
  if (device < 0 || device >= kNoVoiceOutput || channel < 0 || channel >= kNoVoiceOutput)
    device = channel = kNoVoiceOutput;
  m_env.hoverStaff(m_doc, device, channel);
}

}  // namespace vuvoze
