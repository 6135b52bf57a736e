#pragma once
// The score events that shape the velocities of the notes under a dynamics marking of a score.
// They are made by the score conversion, never played and never written to files.
//
//   CMidiHairpinEvent   one end of a hairpin (status 4 the start, 5 the end): between its two
//                       ends the velocities of one voice's notes move from the start level to
//                       the end level
//   CMidiDynamicsRamp   a crescendo or decrescendo word (status 6): the velocities of every
//                       note of its track in its span move from its start level to its end level
//
// Shaping is relative to the neutral level 85: a note's velocity changes by the shaped level
// minus 85, held within 0-127. A hairpin starts from each note's conversion velocity (its
// second velocity byte), so applying it twice changes nothing; a ramp starts from the present
// velocity. ShapeTrackVelocities gives every note its conversion velocity back and applies
// each hairpin and ramp of a track once, so the result never depends on the order in which
// a track's measures were written.

#include "midi/midi_event.h"

namespace vuvoze {

constexpr uint8_t kStatusHairpinStart = 4;
constexpr uint8_t kStatusHairpinEnd = 5;
constexpr uint8_t kStatusDynamicsRamp = 6;
constexpr int kNeutralLevel = 85;

class CMidiHairpinEvent : public CMidiEvent {
 public:
  CMidiHairpinEvent(bool start = true, uint8_t voice = 0, int16_t linkId = 0, uint8_t level = 0);
  VUVOZE_MIDI_COPYABLE(CMidiHairpinEvent)

  uint8_t GetVoice() const override { return m_nVoice; }
  int IsAudible() const override { return 0; }
  int PassesFilter(uint32_t) const override { return 0; }
  int WriteToFile(CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t offset, int pass) override;
  int32_t GetLength() const override;
  uint8_t SetNoteOn(bool start) override;
  int ApplyToNotes(uint8_t voiceBit, int remove) override;
  uint16_t GetLinkId() const override { return uint16_t(m_nLinkId); }
  void SetLinkId(uint16_t id) override { m_nLinkId = int16_t(id); }
  int IsScoreMark() const override { return 1; }
  int IsMarkStart() const override { return m_bStart; }
  int IsMarkEnd() const override { return !m_bStart; }
  CMidiEvent* GetPartner() const override { return m_pPartner; }
  CMidiEvent* GetNoteOff() const override { return m_bStart ? m_pPartner : nullptr; }
  CMidiEvent* GetNoteOn() const override { return m_bStart ? nullptr : m_pPartner; }
  void SetPartner(CMidiEvent* partner) override;
  // Moves the partner to this end's time plus (start) or minus (end) the length, recorded.
  void SetDuration(int32_t length) override;
  int Matches(const CMidiEvent& other) const override;
  void ResetLinks() override;
  // Takes the hairpin's shaping off its notes first (at either end), and leaves the partner
  // without a link to it.
  int DeleteFromTrack(CMidiTrack* track, bool notify, IDocumentObserver* view) override;

  CMidiHairpinEvent* m_pPartner = nullptr;
  uint8_t m_nLevel = 0;  // the velocity level at this end
  bool m_bStart = true;
  int16_t m_nLinkId = 0;  // 0 matches any, -1 none
  uint8_t m_nVoice = 0;
};

class CMidiDynamicsRamp : public CMidiEvent {
 public:
  CMidiDynamicsRamp(uint8_t startLevel = kNeutralLevel, uint8_t endLevel = kNeutralLevel, int32_t length = 0)
      : CMidiEvent(kStatusDynamicsRamp), m_nStartLevel(startLevel), m_nEndLevel(endLevel), m_nLength(length) {}
  VUVOZE_MIDI_COPYABLE(CMidiDynamicsRamp)

  int IsAudible() const override { return 0; }
  int PassesFilter(uint32_t) const override { return 0; }
  int WriteToFile(CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t offset, int pass) override;
  int32_t GetLength() const override { return m_nLength; }
  void SetDuration(int32_t length) override { m_nLength = length; }
  int ApplyToNotes(uint8_t voiceBit, int remove) override;
  int IsScoreMark() const override { return 1; }
  // A ramp stands for a hairpin start that names no end (link id -1).
  int Matches(const CMidiEvent& other) const override;
  // Takes the ramp's shaping off its notes first.
  int DeleteFromTrack(CMidiTrack* track, bool notify, IDocumentObserver* view) override;

  uint8_t m_nStartLevel;
  uint8_t m_nEndLevel;
  int32_t m_nLength;
};

CMidiHairpinEvent* AsHairpinEvent(CMidiEvent* event);
CMidiDynamicsRamp* AsDynamicsRamp(CMidiEvent* event);

// Gives every note-on of the track its conversion velocity again, then applies every paired
// hairpin and every ramp of the track once, in track order.
void ShapeTrackVelocities(CMidiTrack& track);

}  // namespace vuvoze
