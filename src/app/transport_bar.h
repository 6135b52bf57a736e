#pragma once
// The Mini Console: the main frame's transport bar for the current sequence. Four buttons
// (jump to the beginning 1171, stop 1172, play/pause 1173, record 1174) whose commands the
// frame routes to the sequence's transport, and a spring-loaded tempo slider (1175) that
// speeds playback up or slows it down while it is held away from its centre.

#include <cstdint>
#include <functional>

#include "platform/gui/bars.h"

class QSlider;

namespace vuvoze {

constexpr uint32_t ID_TRANSPORT_REWIND = 1171;
constexpr uint32_t ID_TRANSPORT_STOP = 1172;
constexpr uint32_t ID_TRANSPORT_PLAY = 1173;
constexpr uint32_t ID_TRANSPORT_RECORD = 1174;
constexpr uint32_t ID_TRANSPORT_TEMPO = 1175;

class CTransportBar : public CToolBar {
 public:
  // The slider's range and its resting place, where playback keeps its written tempo.
  static constexpr int kSliderMax = 100;
  static constexpr int kSliderCentre = 50;

  CTransportBar(uint32_t id, QWidget* parent);
  // The buttons of the resource, then the tempo slider.
  bool LoadToolBar(uint32_t id, CMDIFrameWnd& frame) override;
  // Enables or disables the buttons and the slider; disabled until a sequence shows the bar.
  void EnableButtons(bool enable);
  bool ButtonsEnabled() const { return m_bEnabled; }
  QSlider* Slider() const { return m_pSlider; }

  // The timing library's tempo-scale command for a slider position: numerator in bits
  // 12-23, denominator in bits 0-11. From a third of the speed (0) to three times it (100).
  static uint32_t TempoScaleMessage(int position);
  // The thumb dragged to position, or released (it springs back to the centre). The tempo
  // scale is sent when the thumb's place changes.
  void OnTempoSlider(bool released, int position);
  // Where the tempo scale goes (the timing library, set by the frame).
  using MessageSink = std::function<void(uint32_t word, uint32_t param)>;
  void SetMessageSink(MessageSink sink) { m_sink = std::move(sink); }

  // The buttons' looks: play 2 while running, 1 while paused, else 0; stop 1 while running or
  // paused; record 1 while record mode is on.
  void ShowTransportState(int play, int stop, int record);
  // The look of button id (0 for any other id).
  int ButtonState(uint32_t id) const;

 private:
  // Puts the looks on the actions again (a click must not leave a look the state denies).
  void ApplyStates();
  // The slider lies along the bar: horizontal, or upright when the bar is docked on a side.
  void FitSlider(Qt::Orientation orientation);

  bool m_bEnabled = false;
  QSlider* m_pSlider;
  int m_nPosition = kSliderCentre;
  int m_nPlayState = 0;
  int m_nStopState = 0;
  int m_nRecordState = 0;
  MessageSink m_sink;
};

}  // namespace vuvoze
