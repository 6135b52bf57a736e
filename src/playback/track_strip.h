#pragma once
// One row of the playback console: the controls of one channel slot of one track of a
// sequence (name, voice colour, channel, port, instrument, mute, solo, volume, pan,
// transposition and, with a score, the lock of the voice's channel). The values live in the
// document's channel state of the slot's port-and-channel key and in the song; the strip
// keeps copies to see what changed. ApplySetting carries a user's change to the document,
// the song (events at time 0), the timing library and the linked score.
//
// Kind k of a strip is its control's offset from the strip's first control id (template ids
// 21200 + k): 0 track number, 1 colour box, 2 hidden name, 3 name edit, 4 channel, 5 port,
// 6 lock, 7 instrument, 8 mute, 9 solo, 10 volume slider, 11 its value, 12 pan slider,
// 13 its value, 14 transposition.

#include <QRect>
#include <array>
#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QWidget;
class QColor;

namespace vuvoze {

class CMidDoc;
class CMidiTrack;
class CControlImageCache;
class CTrackStripPanel;
class CVQComboBox;
class CVQScrollBar;
class CVQToggleButton;
class CVQColorLabel;

enum StripKind : int {
  kStripTrack = 0,
  kStripColor = 1,
  kStripNameLabel = 2,
  kStripName = 3,
  kStripChannel = 4,
  kStripPort = 5,
  kStripLock = 6,
  kStripInstrument = 7,
  kStripMute = 8,
  kStripSolo = 9,
  kStripVolume = 10,
  kStripVolumeText = 11,
  kStripPan = 12,
  kStripPanText = 13,
  kStripTranspose = 14,
};
constexpr int kStripKinds = 15;
// The name edit's notice when it loses the keyboard focus (the name is then applied).
constexpr int kNameFocusLost = 0x200;

// Where a kind's control sits in a row: x offset from the row's left edge and width (pixels).
struct StripLayoutEntry {
  int kind = 0;
  int idOffset = 0;
  int x = 0;
  int width = 0;
  bool used = false;
};
using StripLayout = std::array<StripLayoutEntry, kStripKinds>;

// The private words of the timing library that the strips send (top byte the code).
uint32_t ChannelFlagsWord(uint16_t key, uint8_t flags);
uint32_t TransposeWord(uint16_t key, int8_t transposition);
uint32_t KeyChangeWord(uint16_t oldKey, uint16_t newKey);
uint32_t KeyMessage(uint16_t key, uint8_t status, uint8_t data1, uint8_t data2 = 0);

// A 0-127 slider's new value for a scroll code and thumb position.
uint8_t StepSettingValue(uint8_t value, int code, int position);

class CTrackStrip {
 public:
  CTrackStrip(CTrackStripPanel& panel, CMidDoc& doc, CControlImageCache& images);
  ~CTrackStrip();
  CTrackStrip(const CTrackStrip&) = delete;
  CTrackStrip& operator=(const CTrackStrip&) = delete;

  // Builds the controls of the layout's kinds in the row. False when the track is missing.
  bool Create(const QRect& row, int firstId, int track, int slot, const StripLayout& layout, bool useEvents);
  // Brings kinds first..last up to date from the document; false when the track is gone.
  bool Refresh(int first, int last);
  // Takes the slot's key from the track again (after the slot moved).
  void TakeSlotKey();
  // A document notification (9, 10: names; 13: the slot's key; 26: the slot's name).
  void OnNotify(int code);
  void FillInstrumentList();
  // Moves every control down by dy and renumbers them by idDelta.
  void Move(int dy, int idDelta);
  void DestroyControls();
  void SetBandColor(const QColor& color);
  void EnableTransposition(bool disable);

  // The user changed the control of kind: code is its notification (or scroll) code, value
  // the slider position; apply clear only when the panel resends volumes. Returns 1.
  int ApplySetting(int kind, int code, int value, bool apply);

  // Whether the key's channel plays drums on its port.
  bool IsDrumKey(uint16_t key) const;

  int Track() const { return m_nTrack; }
  int Slot() const { return m_nSlot; }
  uint16_t Key() const { return m_wKey; }
  int FirstId() const { return m_nFirstId; }
  QRect Row() const { return m_row; }
  QWidget* Control(int kind) const { return m_controls[size_t(kind)]; }
  uint8_t Volume() const { return m_nVolume; }
  uint8_t Pan() const { return m_nPan; }
  uint8_t Program() const { return m_nProgram; }
  int8_t Transposition() const { return m_nTranspose; }
  bool Muted() const { return m_bMute; }
  bool Soloed() const { return m_bSolo; }

  CVQComboBox* ChannelCombo() const { return m_pChannel; }
  CVQComboBox* InstrumentCombo() const { return m_pInstrument; }
  CVQToggleButton* LockButton() const { return m_pLock; }
  CVQToggleButton* MuteButton() const { return m_pMute; }
  CVQToggleButton* SoloButton() const { return m_pSolo; }
  CVQScrollBar* VolumeSlider() const { return m_pVolume; }
  CVQScrollBar* PanSlider() const { return m_pPan; }
  QLineEdit* NameEdit() const { return m_pNameEdit; }
  CVQColorLabel* ColorLabel() const { return m_pColor; }

 private:
  CMidiTrack* GetTrack() const;
  std::string SlotName(CMidiTrack& track) const;
  // The volume or pan a slot starts with: the event at time 0 unless the console holds one.
  uint8_t InitialController(CMidiTrack& track, uint8_t controller, uint8_t holdFlag, uint8_t stateValue,
                            uint8_t fallback, bool useEvents);
  // The linked score's settings call with one value changed.
  void ScoreCall(struct ScorePartSettings& settings);
  struct ScorePartSettings ScoreSettings() const;
  // Writes the setting into the song at time 0, or only marks it while playback holds the
  // song (no linked score).
  void SequenceUpdate(uint8_t holdFlag, bool program, uint8_t controller, uint8_t value,
                      struct ScorePartSettings* score);
  void MoveToKey(uint16_t newKey, bool portChange);
  void Send(uint32_t word);
  void SetVolumeShown(uint8_t volume);
  void SetPanShown(uint8_t pan);

  CTrackStripPanel& m_panel;
  CMidDoc& m_doc;
  CControlImageCache& m_images;
  int m_nTrack = -1;
  int m_nSlot = 0;
  uint8_t m_nScoreVoice = 0;
  uint16_t m_wKey = 0;
  QRect m_row;
  int m_nFirstId = 0;
  std::array<QWidget*, kStripKinds> m_controls{};
  StripLayout m_layout{};
  uint8_t m_nProgram = 0;
  bool m_bMute = false;
  bool m_bSolo = false;
  uint8_t m_nVolume = 100;
  uint8_t m_nPan = 64;
  int8_t m_nTranspose = 0;
  bool m_bLock = false;

  QLabel* m_pTrackText = nullptr;
  CVQColorLabel* m_pColor = nullptr;
  QLabel* m_pNameLabel = nullptr;
  QLineEdit* m_pNameEdit = nullptr;
  CVQComboBox* m_pChannel = nullptr;
  CVQComboBox* m_pPort = nullptr;
  CVQToggleButton* m_pLock = nullptr;
  CVQComboBox* m_pInstrument = nullptr;
  CVQToggleButton* m_pMute = nullptr;
  CVQToggleButton* m_pSolo = nullptr;
  CVQScrollBar* m_pVolume = nullptr;
  QLabel* m_pVolumeText = nullptr;
  CVQScrollBar* m_pPan = nullptr;
  QLabel* m_pPanText = nullptr;
  CVQComboBox* m_pTranspose = nullptr;
};

}  // namespace vuvoze
