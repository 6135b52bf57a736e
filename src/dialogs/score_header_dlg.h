#pragma once
// The Score Header dialog (170): title, composer and part name, which of them the first page
// shows, and the fonts and colours of title and composer. Typing the first character into an
// empty text ticks its show box; clearing the text leaves the box as it is.

#include <functional>

#include "platform/gfx/font_faces.h"
#include "platform/gui/dialog.h"
#include "structure/score_dialogs.h"

class QWidget;

namespace vuvoze {

// Control ids of the Score Header dialog.
constexpr int kHeaderTitleEdit = 1152, kHeaderComposerEdit = 1153, kHeaderPartNameEdit = 1154;
constexpr int kHeaderShowTitle = 1040, kHeaderShowComposer = 1041, kHeaderShowPartName = 1042;
constexpr int kHeaderTitleFont = 2012, kHeaderComposerFont = 2016;
constexpr int kMaxHeaderTitle = 47, kMaxHeaderPartName = 127;

class CScoreHeaderDlg : public CDialog {
 public:
  // Works on data (kept by the caller), which changes only on OK, fonts included.
  explicit CScoreHeaderDlg(ScoreHeaderData& data, QWidget* parent = nullptr);

  // A text of edit id changed: its first character ticks the show box beside it.
  void OnTextChanged(int id);
  // "Set Font..." of the title (kHeaderTitleFont) or the composer (kHeaderComposerFont).
  void OnSetFont(int id);
  // The fonts and colours as chosen so far.
  const LogFont& TitleFont() const { return m_lfTitle; }
  const LogFont& ComposerFont() const { return m_lfComposer; }

  // The font dialog on a font and its colour: true on OK, both changed. Tests answer it.
  std::function<bool(QWidget* parent, LogFont* font, uint32_t* colour)> m_chooseFont;

 protected:
  void OnOK() override;

 private:
  ScoreHeaderData& m_data;
  LogFont m_lfTitle, m_lfComposer;
  uint32_t m_crTitle, m_crComposer;
};

}  // namespace vuvoze
