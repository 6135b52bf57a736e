#pragma once
// The track area of the playback console: one strip per channel slot in use of every track,
// in track and slot order, on bands that alternate per track. Strip i's controls have the
// ids 21200 + 15 i + kind; a control's notice goes to its strip's ApplySetting. Space plays
// or pauses (except while a strip's name is typed), Escape closes the console.

#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "playback/track_strip.h"

namespace vuvoze {

class CMidDoc;
class CControlImageCache;

class CTrackStripPanel : public QWidget {
 public:
  static constexpr int kFirstId = 21200;
  static constexpr int kIdsPerStrip = kStripKinds;

  CTrackStripPanel(CMidDoc& doc, CControlImageCache& images, QWidget* parent);
  ~CTrackStripPanel() override;

  // Measures the model row and makes a strip for every used slot of every track.
  void Build();
  // A strip for the track's slot at its sorted place; false when one is shown already.
  bool AddStrip(int track, int slot);
  bool RemoveStrip(int track, int slot);
  // Every strip of the track (slot -1: of every slot); false when none matched.
  bool RemoveTrackStrips(int track, int slot = -1);
  // While recording: the transposition of the strips that receive input is locked.
  void EnableStrips(bool disabled);
  // Sends every strip's volume, pan, transposition and program again.
  void ResendSettings();

  // A control's notice: id, notification or scroll code, slider position.
  void OnControl(int id, int code, int value);
  // Strips on key (0xFFF: all) refresh kinds first..last.
  void RefreshStrips(uint16_t key, int first, int last);
  // Strips of the track's slot take the slot's key again and refresh.
  void RefreshStrip(int track, int slot, int first, int last);
  // Strips of a track (127 any) and slot (255 any) hear a document notification.
  void NotifyStrips(int code, int track, int slot);
  // Every strip's mute (mutes) or solo (else) goes to the linked score's voice.
  void PushToScore(bool mutes);

  int StripCount() const { return int(m_strips.size()); }
  CTrackStrip* Strip(int index) const { return m_strips[size_t(index)].get(); }
  CTrackStrip* FindStrip(int track, int slot) const;
  int Pitch() const { return m_nPitch; }
  int IdLimit() const { return m_nIdLimit; }
  const StripLayout& Layout() const { return m_layout; }
  // The height that shows every strip.
  int ContentHeight() const;

  // The console closes (Escape) and the sequence plays or pauses (Space).
  std::function<void()> onEscape;
  std::function<void()> onTogglePlay;
  // The console grows (positive) or shrinks by a number of pixels.
  std::function<void(int)> onHeightChange;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  std::unique_ptr<CTrackStrip> MakeStrip(int index, int track, int slot);
  QRect RowAt(int index) const;

  CMidDoc& m_doc;
  CControlImageCache& m_images;
  std::vector<std::unique_ptr<CTrackStrip>> m_strips;
  StripLayout m_layout{};
  QRect m_firstRow;
  int m_nPitch = 30;
  int m_nIdLimit = kFirstId;
  bool m_bDisabled = false;
  QColor m_bands[2];
  QColor m_valueText;
};

}  // namespace vuvoze
