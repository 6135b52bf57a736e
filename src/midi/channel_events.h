#pragma once
// The five channel messages: polyphonic pressure, control change, program change, channel
// pressure and pitch bend, on a common channel-message level that notes share.
//
// A channel event keeps its status without the channel (0xA0 ... 0xE0) and a channel slot
// 0-15 of its track; the track's slot key maps the slot to an output port and MIDI channel,
// and it is that MIDI channel that files receive.

#include "midi/midi_event.h"

namespace vuvoze {

class CMidiChannelEvent : public CMidiEvent {
 public:
  explicit CMidiChannelEvent(uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0)
      : CMidiEvent(status), m_nData1(data1), m_nData2(data2) {}
  VUVOZE_MIDI_COPYABLE(CMidiChannelEvent)

  int ReadFromFile(CMidiFile& file, uint8_t status, uint32_t delta) override;
  int WriteToFile(CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t offset, int pass) override;
  uint32_t GetShortMessage(int which) const override;
  int SetShortMessage(uint32_t message) override;
  void AttachToTrack(CMidiTrack* track) override;
  void DetachFromTrack(CMidiTrack* track) override;
  uint8_t GetChannel() const override { return m_nChannel; }
  uint16_t GetPortChannelKey() const override;
  void SetChannel(uint8_t channel) override;
  int PassesFilter(uint32_t mask) const override;
  // The channel column and the columns of the five messages (event_columns.cpp).
  std::string GetTypeName() const override;
  std::string GetChannelText() const override;
  std::string GetP1Text() const override;
  std::string GetP2Text() const override;
  std::string GetColumnTitle(int column) const override;
  int32_t GetValue(int column) const override;
  int IsValidText(int column, const std::string& text) const override;
  int IsValidValue(int column, int32_t value) const override;
  long SetText(int column, const std::string& text) override;
  long SetValue(int column, int32_t value) override;
  int GetEditorKind(int column) const override;
  int GetEditorIndex(int column) const override;
  long ApplyEditorIndex(int column, int index, IDocumentObserver* view) override;
  // The naming system of the keys of the event's channel (0 outside a track).
  int GetKeyNaming() const;

  // The MIDI channel the event is written and played on: the low four bits of its slot's key
  // in its track, or its own channel outside a track.
  uint8_t GetOutputChannel() const { return uint8_t(GetPortChannelKey() & 0x0F); }
  // Number of data bytes of the message (1 for program change and channel pressure).
  int DataByteCount() const;

  uint8_t m_nChannel = 0;
  uint8_t m_nData1 = 0;  // key, controller, program, pressure, or the low 7 bits of a bend
  uint8_t m_nData2 = 0;  // pressure, value, or the high 7 bits of a bend

 protected:
  // Writes the data bytes after the head (notes write their own).
  virtual void WriteData(CMidiFile& file) const;
};

class CMidiPolyPressure : public CMidiChannelEvent {
 public:
  CMidiPolyPressure() : CMidiChannelEvent(kStatusPolyPressure, kDefaultKey, 0) {}
  VUVOZE_MIDI_COPYABLE(CMidiPolyPressure)
  static constexpr uint8_t kDefaultKey = 60;
  // The key column: a note-name list (event_editors.cpp).
  int GetEditorKind(int column) const override;
  int GetEditorIndex(int column) const override;
  long ApplyEditorIndex(int column, int index, IDocumentObserver* view) override;
};

class CMidiControlChange : public CMidiChannelEvent {
 public:
  CMidiControlChange() : CMidiChannelEvent(kStatusControl) {}
  CMidiControlChange(uint8_t channel, uint8_t controller, uint8_t value)
      : CMidiChannelEvent(kStatusControl, controller, value) {
    m_nChannel = channel;
  }
  VUVOZE_MIDI_COPYABLE(CMidiControlChange)
  int IsController(uint8_t controller) const override { return m_nData1 == controller; }
  int Matches(const CMidiEvent& other) const override;
};

class CMidiProgramChange : public CMidiChannelEvent {
 public:
  CMidiProgramChange() : CMidiChannelEvent(kStatusProgram) {}
  VUVOZE_MIDI_COPYABLE(CMidiProgramChange)
  int Matches(const CMidiEvent& other) const override;
  // The marker's box: centred on the event's time, from the middle of the view's marker band
  // down to its bottom, as wide in pixels as it is high (at least 2, an even number). Without
  // a view's mapping the box is the event's time alone.
  MidiRect GetDrawRect(const IEventMapping* mapping) const override;
  int GetDrawLayer() const override { return 1; }
  // The program column: a program list (event_editors.cpp).
  int GetEditorKind(int column) const override;
  int GetEditorIndex(int column) const override;
  long ApplyEditorIndex(int column, int index, IDocumentObserver* view) override;
  // The marker dragged in the piano roll to a time (rounded to the grid), or with copy a new
  // program change put there, as one undo step; the time range collapses to its start. The
  // event moved or the copy; nullptr when nothing was done.
  CMidiEvent* MoveMarker(int32_t time, bool copy, IDocumentObserver* view);
  // The marker's Program Change dialog (a double click): program, voice and time, as one
  // undo step. 1 when something changed.
  int EditMarker();
};

class CMidiChannelPressure : public CMidiChannelEvent {
 public:
  CMidiChannelPressure() : CMidiChannelEvent(kStatusChannelPressure) {}
  VUVOZE_MIDI_COPYABLE(CMidiChannelPressure)
};

class CMidiPitchBend : public CMidiChannelEvent {
 public:
  CMidiPitchBend() : CMidiChannelEvent(kStatusPitchBend) {}
  VUVOZE_MIDI_COPYABLE(CMidiPitchBend)
  // low + 128 x high, 0 to 0x3FFF.
  int GetBend() const { return m_nData1 + 128 * m_nData2; }
};

// The event when its status is a control change / program change, else nullptr.
CMidiControlChange* AsControlChangeEvent(CMidiEvent* event);
CMidiProgramChange* AsProgramChangeEvent(CMidiEvent* event);

}  // namespace vuvoze
