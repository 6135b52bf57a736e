#pragma once
// The score-to-MIDI conversion as the program installs it (IScoreMidi): the one object that
// holds the conversion's state for the run (CConversion) and answers the modules below it.

#include <functional>

#include "convert/conversion.h"
#include "convert/midi_to_score.h"
#include "scoremidi/score_midi_api.h"

namespace vuvoze {

class CScoreMidiService final : public IScoreMidi {
 public:
  // `editor`: the score editor's services, through which the conversion lays out the beamed
  // stems it changes (null: it lays out nothing; see CConversion::m_pEditor).
  explicit CScoreMidiService(IScoreEditorBridge* editor = nullptr);
  ~CScoreMidiService() override;

  CConversion& Conversion() { return m_cv; }

  // ---- pairing ----
  CMidDoc* GetScoreMidDoc(CScoreStore* store, ScoreHeader* h, bool ensure) override;
  bool CreateScoreMidDoc(CScoreStore* store, ScoreHeader* h) override;
  bool RemoveScoreMidDoc(CScoreStore* store) override;
  void RefreshScoreMidiOutputs(CScoreStore* store, ScoreHeader* h) override;
  int EditScoreInstrumentSettings(CScoreStore* store, ScoreHeader* h) override;
  void SetScoreMidDocModified(CScoreStore* store, ScoreHeader* h, bool modified) override;
  void SetScoreMidDocTitle(CScoreStore* store, ScoreHeader* h, const std::string& path,
                           const std::string& title) override;
  bool OpenScoreMidiView(CScoreStore* store, ScoreHeader* h, int kind, int part, int staffNumber) override;
  bool SetScoreMidiTempo(CScoreStore* store, ScoreHeader* h, int bpm) override;

  // ---- a score made from a sequence ----
  // The sequence that the next new score from MIDI converts, how the conversion asks for its
  // options (without it nothing is converted), how it stops the sequence when it plays, and
  // how a sequence of drums alone is offered to the drum library (true when it was added;
  // without it nothing is asked, and the caller says why no score was made: a command-line
  // tool has nobody to answer). The caller clears the source
  // once the new score exists.
  using OfferDrumPattern = std::function<bool(CMidDoc&)>;
  void SetMidiToScoreSource(CMidDoc* doc, AskMidiToScoreOptions ask = {}, StopMidiSource stop = {},
                            OfferDrumPattern offerDrums = {});
  MidiToScoreResult LastMidiToScoreResult() const { return m_LastMidiResult; }
  bool ConvertMidiToScore(CScoreEditor& editor, CScoreStore* store) override;
  void MakeScorePathFromMidi(std::string& path, std::string& title) override;

  // ---- tables and options ----
  int GetTempoMarkBpm(int code) override;
  int GetDynamicsVelocity(int level) override;
  void SetDynamicsVelocity(int level, int velocity) override;
  void SetTempoMarkBpm(int code, int bpm) override;
  uint8_t GetStaccatoShortenPercent() override;
  uint8_t GetTenutoLengthenPercent() override;
  uint8_t GetFermataTempoPercent() override;
  uint8_t GetAccentVelocityPercent() override;
  uint8_t GetDefaultMarkingValue() override;
  bool GetPlaybackOption(uint32_t option) override;
  int SetPlaybackOption(uint32_t option, bool value, ScoreHeader* h, int row, int caption) override;

  // ---- keeping the sequence in step ----
  int UpdateMidiAtCursor(ScoreHeader* h, int row, int offset) override;
  int UpdateMidiForSymbol(const SymbolMidiUpdate& update) override;
  int UpdateMidiForStaff(ScoreHeader* h, int row, int staff, int system, int page, int part, int flags) override;
  int UpdateMidiForSystem(ScoreHeader* h, int row, int system, int page, int part) override;
  int UpdateMidiForPage(ScoreHeader* h, int row, int page, int part) override;
  int UpdateMidiForScorePart(ScoreHeader* h, int row, int part) override;
  int RebuildScoreMidi(ScoreHeader* h, int row, int progress) override;
  int BuildScoreMidiIfNeeded(CScoreStore* store, ScoreHeader* h) override;
  int ChangeStemVoiceAt(ScoreHeader* h, int x, int y, int voice) override;
  void SplitBeamsAtBarlines(ScoreHeader* h, int row) override;
  bool RenumberBeamGroups(ScoreHeader* h, int row) override;
  void RecomputeBeamedStems(ScoreHeader* h, int row) override;
  void SetBeamMarkMode(bool on) override;
  bool GetVoiceOverflowFlag() override;
  void ClearVoiceOverflowFlag() override;

  // ---- measure events ----
  void EnsureScoreVoiceTrack(CScoreStore* store, ScoreHeader* h, int part, int staffNumber) override;
  uint16_t InsertNoteMidiEvents(const BarlineMidiEvent& event) override;
  void SetNoteMidiFlags(const BarlineMidiEvent& event) override;
  void RemoveScoreNoteEvents(CScoreStore* store, ScoreHeader* h, int part, int staffNumber, uint16_t link,
                             int staffIndex) override;
  int32_t GetScoreNoteEndTime(CScoreStore* store, ScoreHeader* h, int part, int staffNumber, uint16_t link) override;
  void UpdateScoreMidiRepeats(CScoreStore* store, ScoreHeader* h) override;

  // ---- voices and staves ----
  int ResetVoicePlayback(ScoreHeader* h) override;
  int ClearVoiceChannels(ScoreHeader* h) override;
  int InitPartVoiceSettings(ScoreHeader* h, int row) override;
  int InitAllVoiceSettings(ScoreHeader* h) override;
  int AssignVoiceChannels(ScoreHeader* h) override;
  int FindFreeChannel(ScoreHeader* h, int* port, int* channel) override;
  int GetVoiceChannel(ScoreHeader* h, int row, int staff, int voice, int* device, int* channel) override;
  int SetVoiceChannel(ScoreHeader* h, int row, int staff, int voice, int portOrDevice, int channel,
                      bool isPort) override;
  int SetVoiceProgram(ScoreHeader* h, int row, int staff, int voice, int program) override;
  int SetVoiceMute(ScoreHeader* h, int row, int staff, int voice, bool mute) override;
  int SetVoiceSolo(ScoreHeader* h, int row, int staff, int voice, bool solo) override;
  int SetVoiceVolume(ScoreHeader* h, int row, int staff, int voice, int volume) override;
  int SetVoicePan(ScoreHeader* h, int row, int staff, int voice, int pan) override;
  int SetVoiceTranspose(ScoreHeader* h, int row, int staff, int voice, int halftones) override;
  int SetVoiceLock(ScoreHeader* h, int row, int staff, int voice, bool lock) override;
  int FindStaffAssignedVoice(ScoreHeader* h, int row, int staff, int* voice) override;
  int GetScoreMasterLevel(ScoreHeader* h, int port) override;
  int SetScoreMasterLevel(ScoreHeader* h, int port, int volume) override;
  int GetScoreGeneralValue(ScoreHeader* h) override;
  int SetScoreGeneralValue(ScoreHeader* h, int halftones) override;
  int SetStaffNames(ScoreHeader* h, int row, int staff, const char* name, const char* shortName) override;
  int SetStaffInstrument(ScoreHeader* h, int row, int staff, int instrument) override;

  // ---- what a score's sequence asks ----
  void TrackRenamedInScore(CMidDoc& doc, int track, const std::string& name) override;
  int ScoreInstrumentCount(CMidDoc& doc) override;
  int32_t ScoreInstrumentColor(CMidDoc& doc, int index) override;
  uint8_t ScoreInstrumentByte(CMidDoc& doc, int index) override;
  bool ApplyScorePartSettings(CMidDoc& doc, const ScorePartSettings& settings) override;
  bool ScoreVoiceLocked(CMidDoc& doc, const ScorePartSettings& voice) override;
  uint8_t ScoreMasterLevel(CMidDoc& doc, int index) override;
  void WriteScoreMasterLevel(CMidDoc& doc, int index, uint8_t level) override;
  uint8_t ScoreGeneralValue(CMidDoc& doc) override;
  void WriteScoreGeneralValue(CMidDoc& doc, uint8_t value) override;
  void WriteScoreNoteVelocity(CMidDoc& doc, const CMidiEvent& note) override;
  int ScoreVoiceOfTrack(CMidDoc& doc, int part, int staff) override;
  int ScoreTempo(CMidDoc& doc) override;
  void SetScoreTempo(CMidDoc& doc, int tempo) override;
  bool RebuildFromScore(CMidDoc& doc) override;
  std::vector<uint8_t> ScoreTempoCurve(CMidDoc& doc) override;
  bool WriteTempoToScore(CMidDoc& doc) override;
  bool RestoreScoreTempoCurve(CMidDoc& doc, const std::vector<uint8_t>& curve) override;
  bool ResetScoreVoices(CMidDoc& doc) override;

 private:
  // The header of the score a sequence is paired with, its store made current; null for a
  // sequence of no score.
  ScoreHeader* ScoreOf(const CMidDoc& doc);

  CConversion m_cv;
  CMidDoc* m_pMidiSource = nullptr;
  AskMidiToScoreOptions m_AskMidiOptions;
  StopMidiSource m_StopMidiSource;
  OfferDrumPattern m_OfferDrumPattern;
  MidiToScoreResult m_LastMidiResult = MidiToScoreResult::Cancelled;
};

}  // namespace vuvoze
