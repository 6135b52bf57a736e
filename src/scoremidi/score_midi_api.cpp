/*
 * Answers the score's MIDI calls when no working implementation is installed. The method bodies of
 * IScoreMidi change no score or document and return a neutral or shipped value; g_InertScoreMidi
 * is an object of just these bodies, handed to the service slot when the slot is built. Callers
 * reach the current implementation through ScoreMidi(), and SetScoreMidi installs another. The two
 * GetDefault functions hold the shipped tables and can be called without going through the slot.
 */
#include "scoremidi/score_midi_api.h"

#include "platform/core/service_slot.h"

namespace vuvoze {
namespace {

// Velocities of dynamics levels 0-15 as the program ships them: levels 0-2 (no loudness, the
// crescendo and decrescendo words), ppp to fff, sforzato, sforzando, pppp, ffff, fortepiano.
constexpr uint8_t kBuiltInVelocity[16] = {0, 0, 0, 45, 55, 65, 75, 85, 95, 105, 115, 110, 110, 35, 125, 80};
// Tempo-word codes 1-8 (Lento ... Prestissimo) ship as this many beats a minute per code.
constexpr int kTempoWordStepBpm = 30;
// Codes count from 1, so the last one, 8, gives 30 * 8 = 240 beats a minute.
constexpr int kTempoWordCodes = 8;
// The general volume of a port that nothing set.
constexpr int kDefaultMasterLevel = 80;

// The interface itself is instantiated here, so none of its methods may be pure virtual: a new one
// needs a body as well.
IScoreMidi g_InertScoreMidi;
// Defined after the inert object whose address it takes. Statics of one file are destroyed in
// reverse order, so that object outlives the slot.
ServiceSlot<IScoreMidi> g_ScoreMidi("IScoreMidi", &g_InertScoreMidi);

}  // namespace

// Level 3 gives 45 and level 15 gives 80, while -1 or 16 gives the default velocity. Levels 0 to 2
// are inside the table and give 0, not the default. The sizeof counts entries only as long as an
// entry is one byte.
int GetDefaultDynamicsVelocity(int level) {
  if (level < 0 || level >= int(sizeof kBuiltInVelocity)) return kDefaultDynamicsVelocity;
  return kBuiltInVelocity[level];
}

// Code 4 gives 120; codes 0 and 9 fall outside the range and give the default.
int GetDefaultTempoMarkBpm(int code) {
  return code >= 1 && code <= kTempoWordCodes ? kTempoWordStepBpm * code : kDefaultTempoWordBpm;
}

// Null is a regular answer here, so callers have to test the pointer before using the document.
CMidDoc* IScoreMidi::GetScoreMidDoc(CScoreStore*, ScoreHeader*, bool) { return nullptr; }
bool IScoreMidi::CreateScoreMidDoc(CScoreStore*, ScoreHeader*) { return false; }
bool IScoreMidi::RemoveScoreMidDoc(CScoreStore*) { return false; }
void IScoreMidi::RefreshScoreMidiOutputs(CScoreStore*, ScoreHeader*) {}
int IScoreMidi::EditScoreInstrumentSettings(CScoreStore*, ScoreHeader*) { return 0; }
void IScoreMidi::SetScoreMidDocModified(CScoreStore*, ScoreHeader*, bool) {}
void IScoreMidi::SetScoreMidDocTitle(CScoreStore*, ScoreHeader*, const std::string&, const std::string&) {}
bool IScoreMidi::OpenScoreMidiView(CScoreStore*, ScoreHeader*, int, int, int) { return false; }
bool IScoreMidi::ConvertMidiToScore(CScoreEditor&, CScoreStore*) { return false; }
// Both strings are emptied, not left alone, so a caller cannot go on with what they held before.
void IScoreMidi::MakeScorePathFromMidi(std::string& path, std::string& title) {
  path.clear();
  title.clear();
}
bool IScoreMidi::SetScoreMidiTempo(CScoreStore*, ScoreHeader*, int) { return false; }

// The getters read the shipped tables and the setters below drop their values: after
// SetDynamicsVelocity(3, 90), level 3 still answers 45.
int IScoreMidi::GetTempoMarkBpm(int code) { return GetDefaultTempoMarkBpm(code); }
int IScoreMidi::GetDynamicsVelocity(int level) { return GetDefaultDynamicsVelocity(level); }
void IScoreMidi::SetDynamicsVelocity(int, int) {}
void IScoreMidi::SetTempoMarkBpm(int, int) {}
uint8_t IScoreMidi::GetStaccatoShortenPercent() { return kDefaultStaccatoPercent; }
uint8_t IScoreMidi::GetTenutoLengthenPercent() { return kDefaultTenutoPercent; }
uint8_t IScoreMidi::GetFermataTempoPercent() { return kDefaultFermataPercent; }
uint8_t IScoreMidi::GetAccentVelocityPercent() { return kDefaultAccentPercent; }
uint8_t IScoreMidi::GetDefaultMarkingValue() { return kDefaultMarkingValue; }

// True as soon as one bit of the option is among the shipped ones; an option of 0 is false.
// SetPlaybackOption does not alter this answer.
bool IScoreMidi::GetPlaybackOption(uint32_t option) { return (kShippedPlaybackOptions & option) != 0; }
int IScoreMidi::SetPlaybackOption(uint32_t, bool, ScoreHeader*, int, int) { return 0; }

int IScoreMidi::UpdateMidiAtCursor(ScoreHeader*, int, int) { return 0; }
int IScoreMidi::UpdateMidiForSymbol(const SymbolMidiUpdate&) { return 0; }
int IScoreMidi::UpdateMidiForStaff(ScoreHeader*, int, int, int, int, int, int) { return 0; }
int IScoreMidi::UpdateMidiForSystem(ScoreHeader*, int, int, int, int) { return 0; }
int IScoreMidi::UpdateMidiForPage(ScoreHeader*, int, int, int) { return 0; }
int IScoreMidi::UpdateMidiForScorePart(ScoreHeader*, int, int) { return 0; }
int IScoreMidi::RebuildScoreMidi(ScoreHeader*, int, int) { return 0; }
int IScoreMidi::BuildScoreMidiIfNeeded(CScoreStore*, ScoreHeader*) { return 0; }
// Answers -1 where the updates above answer 0, so the result must not be used as an index
// untested.
int IScoreMidi::ChangeStemVoiceAt(ScoreHeader*, int, int, int) { return -1; }
void IScoreMidi::SplitBeamsAtBarlines(ScoreHeader*, int) {}
bool IScoreMidi::RenumberBeamGroups(ScoreHeader*, int) { return false; }
void IScoreMidi::RecomputeBeamedStems(ScoreHeader*, int) {}
void IScoreMidi::SetBeamMarkMode(bool) {}
bool IScoreMidi::GetVoiceOverflowFlag() { return false; }
void IScoreMidi::ClearVoiceOverflowFlag() {}

void IScoreMidi::EnsureScoreVoiceTrack(CScoreStore*, ScoreHeader*, int, int) {}
uint16_t IScoreMidi::InsertNoteMidiEvents(const BarlineMidiEvent&) { return 0; }
void IScoreMidi::SetNoteMidiFlags(const BarlineMidiEvent&) {}
void IScoreMidi::RemoveScoreNoteEvents(CScoreStore*, ScoreHeader*, int, int, uint16_t, int) {}
// A time of 0 could be a real one, so the answer for no note is -1.
int32_t IScoreMidi::GetScoreNoteEndTime(CScoreStore*, ScoreHeader*, int, int, uint16_t) { return -1; }
void IScoreMidi::UpdateScoreMidiRepeats(CScoreStore*, ScoreHeader*) {}

int IScoreMidi::ResetVoicePlayback(ScoreHeader*) { return 0; }
int IScoreMidi::ClearVoiceChannels(ScoreHeader*) { return 0; }
int IScoreMidi::InitPartVoiceSettings(ScoreHeader*, int) { return 0; }
// For a file of version 270, VezReader::Load calls this and then AssignVoiceChannels. With the
// inert object both return 0 and the voice settings stay as the file gave them.
int IScoreMidi::InitAllVoiceSettings(ScoreHeader*) { return 0; }
int IScoreMidi::AssignVoiceChannels(ScoreHeader*) { return 0; }
// The two int pointers are not written, here and in GetVoiceChannel, so callers must set their
// variables beforehand.
int IScoreMidi::FindFreeChannel(ScoreHeader*, int*, int*) { return 0; }
int IScoreMidi::GetVoiceChannel(ScoreHeader*, int, int, int, int*, int*) { return 0; }
int IScoreMidi::SetVoiceChannel(ScoreHeader*, int, int, int, int, int, bool) { return 0; }
int IScoreMidi::SetVoiceProgram(ScoreHeader*, int, int, int, int) { return 0; }
int IScoreMidi::SetVoiceMute(ScoreHeader*, int, int, int, bool) { return 0; }
int IScoreMidi::SetVoiceSolo(ScoreHeader*, int, int, int, bool) { return 0; }
int IScoreMidi::SetVoiceVolume(ScoreHeader*, int, int, int, int) { return 0; }
int IScoreMidi::SetVoicePan(ScoreHeader*, int, int, int, int) { return 0; }
int IScoreMidi::SetVoiceTranspose(ScoreHeader*, int, int, int, int) { return 0; }
int IScoreMidi::SetVoiceLock(ScoreHeader*, int, int, int, bool) { return 0; }
// Unlike the channel queries, this one fills its output, with 255, which lies outside the voices 0
// to 3 that the reader counts. A null pointer is allowed.
int IScoreMidi::FindStaffAssignedVoice(ScoreHeader*, int, int, int* voice) {
  if (voice) *voice = 255;
  return 0;
}
// Every port reports 80, also after SetScoreMasterLevel, which stores nothing. The query by
// document, ScoreMasterLevel, answers 0 instead.
int IScoreMidi::GetScoreMasterLevel(ScoreHeader*, int) { return kDefaultMasterLevel; }
int IScoreMidi::SetScoreMasterLevel(ScoreHeader*, int, int) { return 0; }
int IScoreMidi::GetScoreGeneralValue(ScoreHeader*) { return 0; }
int IScoreMidi::SetScoreGeneralValue(ScoreHeader*, int) { return 0; }
int IScoreMidi::SetStaffNames(ScoreHeader*, int, int, const char*, const char*) { return 0; }
int IScoreMidi::SetStaffInstrument(ScoreHeader*, int, int, int) { return 0; }

void IScoreMidi::TrackRenamedInScore(CMidDoc&, int, const std::string&) {}
int IScoreMidi::ScoreInstrumentCount(CMidDoc&) { return 0; }
int32_t IScoreMidi::ScoreInstrumentColor(CMidDoc&, int) { return -1; }
uint8_t IScoreMidi::ScoreInstrumentByte(CMidDoc&, int) { return 0; }
bool IScoreMidi::ApplyScorePartSettings(CMidDoc&, const ScorePartSettings&) { return false; }
bool IScoreMidi::ScoreVoiceLocked(CMidDoc&, const ScorePartSettings&) { return false; }
uint8_t IScoreMidi::ScoreMasterLevel(CMidDoc&, int) { return 0; }
void IScoreMidi::WriteScoreMasterLevel(CMidDoc&, int, uint8_t) {}
uint8_t IScoreMidi::ScoreGeneralValue(CMidDoc&) { return 0; }
void IScoreMidi::WriteScoreGeneralValue(CMidDoc&, uint8_t) {}
std::vector<uint8_t> IScoreMidi::ScoreTempoCurve(CMidDoc&) { return {}; }
bool IScoreMidi::WriteTempoToScore(CMidDoc&) { return false; }
bool IScoreMidi::RestoreScoreTempoCurve(CMidDoc&, const std::vector<uint8_t>&) { return false; }
bool IScoreMidi::ResetScoreVoices(CMidDoc&) { return false; }
void IScoreMidi::WriteScoreNoteVelocity(CMidDoc&, const CMidiEvent&) {}
// Voices count from 0, so 0 would name one; -1 does not.
int IScoreMidi::ScoreVoiceOfTrack(CMidDoc&, int, int) { return -1; }
// Callers that divide by the tempo must expect this 0.
int IScoreMidi::ScoreTempo(CMidDoc&) { return 0; }
void IScoreMidi::SetScoreTempo(CMidDoc&, int) {}
bool IScoreMidi::RebuildFromScore(CMidDoc&) { return false; }

// The slot is asked on each call. A reference kept across SetScoreMidi may still name the earlier
// implementation, so fetch it anew for each use.
IScoreMidi& ScoreMidi() { return g_ScoreMidi.Get(); }

IScoreMidi* SetScoreMidi(IScoreMidi* midi) { return g_ScoreMidi.Install(midi); }

}  // namespace vuvoze
