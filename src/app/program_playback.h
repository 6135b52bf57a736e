#pragma once
// The program's playback: the playback system over the program's timing library, with the
// library's messages posted to the main frame (which hands them back to the system as Qt
// events), the note in the status bar when there is no audio device, and MIDI input and thru
// kept in step with the Application settings.

#include <memory>
#include <string>

#include "platform/timing/timing_library.h"
#include "playback/playback_system.h"

namespace vuvoze {

class CMainFrame;
class CMidDoc;
class CModalPause;

class CProgramPlayback final : public ITimingListener, public ITimingNotice, public IStepTimeWindowHost {
 public:
  explicit CProgramPlayback(CTimingLibrary& timing);
  ~CProgramPlayback() override;

  CPlaybackSystem& System() { return m_system; }
  // The frame that receives the library's messages (null: none, they are handled at once).
  void SetFrame(CMainFrame* frame);
  // Gives a new sequence document its playback.
  void AttachTo(CMidDoc& doc);

  // MIDI thru: bit 0x400 of the Application settings' first word.
  void SetMidiThru(bool on);
  bool IsMidiThruOn() const;

  void OnTimingMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  void OnSilentPlayback(const std::string& reason) override;
  // A timing library's message as the frame receives it: handed to the playback system; once
  // nothing plays or records any more, the status bar's note that playback was silent gives
  // way to the idle text.
  intptr_t OnFrameTimerMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // The step-time keypad window, shown while bit 0x80 of the Application settings' first
  // word is set; its check box clears the bit.
  std::unique_ptr<IStepTimeWindow> CreateStepTimeWindow() override;
  // A step-time command given by a click on the keypad window: routed through the frame
  // (the active sequence window first) while the current sequence records in step time;
  // true when a handler took it.
  bool RouteStepCommand(int command);
  void SilenceStepTimeWindow() override;
  // What the status bar was told, and how many times (tests).
  const std::string& SilentNote() const { return m_silentNote; }
  int SilentNotes() const { return m_nSilentNotes; }

 private:
  CTimingLibrary& m_timing;
  CPlaybackSystem m_system;
  CMainFrame* m_pFrame = nullptr;
  // Pauses what plays while a modal window is up.
  std::unique_ptr<CModalPause> m_pModalPause;
  std::string m_silentNote;
  int m_nSilentNotes = 0;
};

}  // namespace vuvoze
