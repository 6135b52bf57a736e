#pragma once
// The playback console: the mixing desk of one sequence. A header with the general volume
// of the output ports, the general transposition, the tempo, the song position and the
// transport buttons, and below it the track strip panel with a strip per channel slot.
// The sequence's engines tell it what changed through NotifyTransport.

#include <QPoint>
#include <functional>
#include <memory>

#include "platform/gui/dialog.h"
#include "playback/console_controls.h"

class QLabel;
class QScrollArea;

namespace vuvoze {

class CMidDoc;
class CTrackStripPanel;

class CPlaybackConsoleDlg : public CDialog {
 public:
  static constexpr int IDD = 20609;
  static constexpr int IDC_VOLUME = 20888;
  static constexpr int IDC_VOLUME_TEXT = 1118;
  static constexpr int IDC_PORT = 21131;
  static constexpr int IDC_TRANSPOSE = 21129;
  static constexpr int IDC_TEMPO = 20889;
  static constexpr int IDC_TEMPO_TEXT = 1125;
  static constexpr int IDC_POSITION = 21103;
  static constexpr int IDC_POSITION_TEXT = 1128;
  static constexpr int IDC_REWIND = 20983;
  static constexpr int IDC_STOP = 20984;
  static constexpr int IDC_PLAY = 20985;
  static constexpr int IDC_RECORD = 20986;
  static constexpr int IDC_CLOSE = 20991;
  static constexpr int IDC_DEFAULT = 20994;
  static constexpr int IDC_SET_INSTRUMENT = 21032;
  // The port item meaning every selected port.
  static constexpr int kAllPorts = 255;
  static constexpr int kTempoMin = 20;
  static constexpr int kTempoMax = 300;

  CPlaybackConsoleDlg(CMidDoc& doc, QWidget* parent);
  ~CPlaybackConsoleDlg() override;

  CMidDoc& Doc() const { return m_doc; }
  CTrackStripPanel* Panel() const { return m_pPanel; }

  // A notification of the sequence's engines (12 state, 14 tracks, 15/16 a strip added or
  // removed for track value >> 16 and slot value & 0xFFFF, 17 position and tempo, 24 score).
  void NotifyTransport(int code, uint32_t value);
  // The play position moved (skipped while the thumb is held, and twice after it).
  void UpdatePosition();
  // The tempo of the document's current time base, shown.
  void UpdateTempo();
  // Every strip's settings again (at starts and after Play).
  void RefreshStrips();
  // Everything as at opening, for the document as it stands now.
  void SyncWithDocument();

  // The tempo of a time base in beats a minute of the metre's beat (denominator code c).
  static double TempoOfTimeBase(uint32_t ticksPerWhole, uint32_t ticksPerSecond, int denominatorCode);
  // Microseconds a quarter for a tempo of beats a minute of the beat of code c.
  static uint32_t MicrosForTempo(double tempo, int denominatorCode);
  // Quarter notes a minute for microseconds a quarter, rounded (0 for 0).
  static uint32_t QuarterTempo(uint32_t micros);
  // 2 in 2/2 time of a sequence linked to a score (the half note is shown as two beats).
  int DisplayFactor() const;
  double Tempo() const { return m_dTempo; }

  // The controls' handlers (tests call them as the controls would).
  void OnVolumeScroll(int code, int pos);
  void OnPortChange();
  void OnTransposeChange();
  void OnTempoScroll(int code, int pos);
  void OnPositionScroll(int code, int pos);
  void OnTransport(int id);
  void OnDefault();
  void OnCloseButton();
  // Sets the tempo to value (beats a minute as shown), sending it to the timing library;
  // write also puts a tempo event into the song, and into a linked score (WriteTempo).
  void SetTempo(double shown, bool write);

  // Program hooks: the console is gone (closeConvert: the sequence has no open score, so it
  // becomes one); the console moved (its top-left corner is kept); instrument settings.
  std::function<void(bool closeConvert)> onClosed;
  std::function<void(QPoint)> onMoved;
  std::function<void()> onInstrumentSettings;

 protected:
  bool OnInitDialog() override;
  void OnCancel() override;
  void moveEvent(QMoveEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  void BuildHeader();
  // A tempo of micros a quarter from time on, kept: a tempo event in a sequence of its own;
  // for a score's sequence the score's tempo, when it may make the sequence again.
  void WriteTempo(uint32_t micros, int32_t time, bool scoreMayRebuild);
  void ShowVolume();
  void ShowPositionText(int32_t time);
  void RebuildPanel();
  void ApplyPosition(int32_t time);
  int32_t CurrentTime() const;

  CMidDoc& m_doc;
  CControlImageCache m_images;
  CTrackStripPanel* m_pPanel = nullptr;
  QScrollArea* m_pScroll = nullptr;
  CVQScrollBar* m_pVolume = nullptr;
  CVQScrollBar* m_pTempo = nullptr;
  CVQScaledScrollBar* m_pPosition = nullptr;
  CVQComboBox* m_pPort = nullptr;
  CVQComboBox* m_pTranspose = nullptr;
  QLabel* m_pVolumeText = nullptr;
  QLabel* m_pTempoText = nullptr;
  QLabel* m_pPositionText = nullptr;
  CVQBitmapButton* m_pTransport[4] = {};
  double m_dTempo = 120;
  int m_nDenominatorCode = 2;
  int m_nOpeningTempo = 0;
  int m_nVolume = 100;
  int m_nTranspose = 0;
  bool m_bRunning = false;
  bool m_bPaused = false;
  bool m_bRecordArmed = false;
  bool m_bDragging = false;
  int m_nSkip = 0;
  bool m_bInitialised = false;
  QPoint m_dragStart;
};

}  // namespace vuvoze
