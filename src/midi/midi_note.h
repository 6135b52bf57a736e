#pragma once
// Notes: a note is two events of the class CMidiNote, a note-on and a note-off, each in its
// track's time-ordered list, linked as partners. Operations on one half act on the pair.
//
// The role is decided by flag bit 0, not by the status: a note-on message of velocity 0 read
// from a file keeps status 0x90 but plays the note-off role, and is written back as read.
// Tie links (bit 1) chain notes of one key and channel that sound as one; a tied half is not
// audible and is not written to files.

#include "midi/channel_events.h"

namespace vuvoze {

class CMidiNote : public CMidiChannelEvent {
 public:
  static constexpr uint8_t kFlagNoteOn = 0x01;
  static constexpr uint8_t kFlagTied = 0x02;
  static constexpr uint8_t kFlagScaled = 0x04;
  static constexpr uint8_t kFlagAccent = 0x08;
  static constexpr uint8_t kDefaultKey = 60;
  static constexpr uint8_t kDefaultVelocity = 120;
  static constexpr uint8_t kAccentVelocity = 110;
  static constexpr uint8_t kMaxVelocity = 127;

  // Status 0x90 with the role bit clear; the reader sets the role from the data it reads.
  CMidiNote();
  CMidiNote(bool noteOn, uint8_t voice);
  VUVOZE_MIDI_COPYABLE(CMidiNote)

  uint16_t GetPosition(int which) const override;
  MidiRect GetRect() const override { return GetDrawRect(nullptr); }
  int UndoInsertion(CUndoRecord& record) override;
  uint32_t GetShortMessage(int which) const override;
  int SetShortMessage(uint32_t message) override;
  MidiRect GetDrawRect(const IEventMapping* mapping) const override;
  uint8_t GetVoice() const override { return m_nVoice; }
  void Select(bool select, bool notify, IDocumentObserver* view) override;
  void ResetLinks() override;
  int DeleteFromTrack(CMidiTrack* track, bool notify, IDocumentObserver* view) override;
  int ReadFromFile(CMidiFile& file, uint8_t status, uint32_t delta) override;
  int WriteToFile(CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t offset, int pass) override;
  uint16_t InsertCopy(CMidiTrack& track, bool atHead, uint16_t position) override;
  uint16_t InsertIntoTrack(CMidiTrack& track, bool forward, bool replace, uint16_t start, int32_t length, bool select,
                           bool notify) override;
  uint8_t GetKey() const override { return m_nData1; }
  void SetKey(uint8_t key) override { m_nData1 = key; }
  uint8_t GetVelocity() const override { return m_nData2; }
  void SetVelocity(uint8_t velocity) override;
  uint8_t GetVelocity2() const override { return m_nVelocity2; }
  void SetVelocity2(uint8_t velocity) override { m_nVelocity2 = velocity; }
  int32_t GetLength() const override;
  int32_t GetDuration() const override;
  void SetDuration(int32_t length) override;
  uint8_t SetNoteOn(bool on) override;
  int IsAudible() const override { return !(m_bFlags & kFlagTied); }
  int IsNote() const override { return 1; }
  int IsNoteOn() const override { return (m_bFlags & kFlagNoteOn) != 0; }
  int IsNoteOff() const override { return !(m_bFlags & kFlagNoteOn); }
  // A note-off kept as the note-on message of velocity 0 it was read as: its velocity stays 0
  // whatever is set, or it would be played and written as a second note-on.
  bool KeepsZeroVelocity() const { return IsNoteOff() && m_bStatus == kStatusNoteOn; }
  void SetTied(bool tied) override;
  int IsTied() const override { return (m_bFlags & kFlagTied) != 0; }
  int IsVelocityScaled() const override { return (m_bFlags & kFlagScaled) != 0; }
  int PassesFilter(uint32_t mask) const override;
  CMidiEvent* GetNoteOff() const override { return IsNoteOn() ? m_pPartner : nullptr; }
  CMidiEvent* GetNoteOn() const override { return IsNoteOff() ? m_pPartner : nullptr; }
  CMidiEvent* GetPartner() const override { return m_pPartner; }
  void SetPartner(CMidiEvent* partner) override;
  void SetParent(CMidiEvent* parent, bool recordUndo, bool keepAbsolute) override;
  int32_t GetTime() const override;
  CMidiEvent* FindTieNext(int which, uint8_t key, uint8_t channel) const override;
  CMidiEvent* FindTiePrev(int which, uint8_t key, uint8_t channel) const override;
  CMidiEvent* FindTieNeighbour(int which, uint8_t key, uint8_t channel) const override;
  int GetDrawLayer() const override { return 1; }
  // The event list's columns of a note half (event_columns.cpp): a change of channel or key
  // goes to both halves, so that they stay a pair; a velocity only to the half edited (a
  // note-off's release velocity is its own); a change of time or duration unties the note
  // first.
  std::string GetTypeName() const override;
  std::string GetChannelText() const override;
  std::string GetDurationText() const override;
  std::string GetP1Text() const override;
  std::string GetP2Text() const override;
  std::string GetColumnTitle(int column) const override;
  int32_t GetValue(int column) const override;
  int IsValidText(int column, const std::string& text) const override;
  int IsValidValue(int column, int32_t value) const override;
  int IsEditableColumn(int column) const override;
  long SetText(int column, const std::string& text) override;
  long SetValue(int column, int32_t value) override;
  std::string GetEditText(int column) override;
  long ApplyColumnText(int column, const std::string& text, IDocumentObserver* view) override;
  int GetEditorKind(int column) const override;
  int GetEditorIndex(int column) const override;
  long ApplyEditorIndex(int column, int index, IDocumentObserver* view) override;

  void SetVelocityScale(bool on, uint8_t percent);
  void SetAccent(bool on);
  int IsAccent() const { return (m_bFlags & kFlagAccent) != 0; }
  // Merges the tie chain that starts at the partner into one plain note; returns the new
  // partner, or nullptr.
  CMidiEvent* Untie();
  // The partner as a note, nullptr when there is none or it is not a note.
  CMidiNote* PartnerNote() const;
  // The key and channel as files receive them: key plus the output transposition of the
  // channel, held inside 0-127.
  uint8_t GetOutputKey() const;

  uint8_t m_nVelocity2 = kDefaultVelocity;
  uint8_t m_bFlags = 0;
  CMidiNote* m_pPartner = nullptr;
  uint8_t m_nVoice = kNoVoice;
  uint8_t m_nScalePercent = 0;

 protected:
  void WriteData(CMidiFile& file) const override;
  void RestorePartner(CMidiEvent* partner) override;

 private:
  // Walks the track from this note, forward or backward, for the tie neighbour.
  CMidiEvent* WalkTie(bool forward, bool wantNoteOn, int which, uint8_t key, uint8_t channel) const;
};

// The event when its status lies in 0x80-0x9F, else nullptr.
CMidiNote* AsNoteEvent(CMidiEvent* event);
// From a note, follows the tie chain while the note is tied; returns the last note reached.
CMidiEvent* FollowTieChain(CMidiEvent* note);

}  // namespace vuvoze
