#include "convert/score_midi_service.h"

#include "convert/beam_groups.h"
#include "convert/conversion_drivers.h"
#include "convert/playback_tables.h"
#include "convert/sequence_bridge.h"
#include "convert/staff_order.h"
#include "convert/voice_settings.h"
#include "midi/mid_doc.h"
#include "store/store.h"

namespace vuvoze {
namespace {

constexpr int kPartCountLimit = 32;

// The score-part and staff a track of a score's sequence plays (-1 for a track of no staff).
bool StaffOfTrack(const CMidDoc& doc, int track, int* part, int* staff) {
  int first = 1;
  for (int p = 0; p < kPartCountLimit; ++p) {
    const int count = doc.m_RowTrackCount[p];
    if (track >= first && track < first + count) {
      *part = p;
      *staff = track - first;
      return true;
    }
    first += count;
  }
  return false;
}

}  // namespace

CScoreMidiService::CScoreMidiService() = default;
CScoreMidiService::~CScoreMidiService() = default;

// ---- pairing ----

CMidDoc* CScoreMidiService::GetScoreMidDoc(CScoreStore* store, ScoreHeader* h, bool ensure) {
  return ensure ? m_cv.m_Links.Ensure(store, h) : m_cv.m_Links.Find(store, h);
}

bool CScoreMidiService::CreateScoreMidDoc(CScoreStore* store, ScoreHeader* h) { return m_cv.m_Links.Create(store, h); }

bool CScoreMidiService::RemoveScoreMidDoc(CScoreStore* store) { return m_cv.m_Links.Remove(store); }

void CScoreMidiService::RefreshScoreMidiOutputs(CScoreStore* store, ScoreHeader* h) {
  // Every voice's channel slot names its own output device (SetupVoiceSlot); nothing is
  // routed per track beyond that.
  FindSeq(m_cv, store, h, true);
}

void CScoreMidiService::SetScoreMidDocModified(CScoreStore* store, ScoreHeader* h, bool modified) {
  ScoreSeq s = FindSeq(m_cv, store, h);
  if (s) s.doc->SetModifiedFlag(modified);
}

void CScoreMidiService::SetScoreMidDocTitle(CScoreStore* store, ScoreHeader* h, const std::string& path,
                                            const std::string& title) {
  ScoreSeq s = FindSeq(m_cv, store, h);
  if (!s) return;
  if (!path.empty()) s.doc->SetPathName(SequencePathOfScore(path));
  s.doc->SetTitle(SequencePathOfScore(title));
}

bool CScoreMidiService::SetScoreMidiTempo(CScoreStore* store, ScoreHeader* h, int bpm) {
  ScoreSeq s = FindSeq(m_cv, store, h);
  return s && vuvoze::SetScoreMidiTempo(s, false, 0, 0, 0, bpm, 0, 0) != 0;
}

// ---- tables and options ----

int CScoreMidiService::GetTempoMarkBpm(int code) { return vuvoze::GetTempoMarkBpm(code); }
int CScoreMidiService::GetDynamicsVelocity(int level) { return vuvoze::GetDynamicsVelocity(level); }
void CScoreMidiService::SetDynamicsVelocity(int level, int velocity) { vuvoze::SetDynamicsVelocity(level, velocity); }
void CScoreMidiService::SetTempoMarkBpm(int code, int bpm) { vuvoze::SetTempoMarkBpm(code, bpm); }
uint8_t CScoreMidiService::GetStaccatoShortenPercent() { return vuvoze::GetStaccatoShortenPercent(); }
uint8_t CScoreMidiService::GetTenutoLengthenPercent() { return vuvoze::GetTenutoLengthenPercent(); }
uint8_t CScoreMidiService::GetFermataTempoPercent() { return vuvoze::GetFermataTempoPercent(); }
uint8_t CScoreMidiService::GetAccentVelocityPercent() { return vuvoze::GetAccentVelocityPercent(); }
uint8_t CScoreMidiService::GetDefaultMarkingValue() { return vuvoze::GetDefaultMarkingValue(); }
bool CScoreMidiService::GetPlaybackOption(uint32_t option) { return vuvoze::GetPlaybackOption(option); }

int CScoreMidiService::SetPlaybackOption(uint32_t option, bool value, ScoreHeader* h, int row, int caption) {
  if (!StorePlaybackOption(option, value) || !h) return 0;
  return vuvoze::RebuildScoreMidi(m_cv, h, row, caption);
}

// ---- keeping the sequence in step ----

bool CScoreMidiService::EnableMidiSync(bool on) { return vuvoze::EnableMidiSync(m_cv, on); }
bool CScoreMidiService::IsMidiSyncEnabled() { return !m_cv.m_bSyncDisabled; }

int CScoreMidiService::UpdateMidiAtCursor(ScoreHeader* h, int row, int offset) {
  return vuvoze::UpdateMidiAtCursor(m_cv, h, row, offset);
}

int CScoreMidiService::UpdateMidiForSymbol(const SymbolMidiUpdate& update) {
  return vuvoze::UpdateMidiForSymbol(m_cv, update);
}

int CScoreMidiService::UpdateMidiForStaff(ScoreHeader* h, int row, int staff, int system, int page, int part,
                                          int flags) {
  return vuvoze::UpdateMidiForStaff(m_cv, h, row, staff, system, page, part, flags != 0);
}

int CScoreMidiService::UpdateMidiForSystem(ScoreHeader* h, int row, int system, int page, int part) {
  return vuvoze::UpdateMidiForSystem(m_cv, h, row, system, page, part);
}

int CScoreMidiService::UpdateMidiForPage(ScoreHeader* h, int row, int page, int part) {
  return vuvoze::UpdateMidiForPage(m_cv, h, row, page, part);
}

int CScoreMidiService::UpdateMidiForScorePart(ScoreHeader* h, int row, int part) {
  return vuvoze::UpdateMidiForScorePart(m_cv, h, row, part);
}

int CScoreMidiService::RebuildScoreMidi(ScoreHeader* h, int row, int progress) {
  return vuvoze::RebuildScoreMidi(m_cv, h, row, progress);
}

int CScoreMidiService::BuildScoreMidiIfNeeded(CScoreStore* store, ScoreHeader* h) {
  return vuvoze::BuildScoreMidiIfNeeded(m_cv, store, h);
}

int CScoreMidiService::ChangeStemVoiceAt(ScoreHeader* h, int x, int y, int voice) {
  return vuvoze::ChangeStemVoiceAt(m_cv, h, x, y, voice);
}

void CScoreMidiService::SplitBeamsAtBarlines(ScoreHeader* h, int row) { vuvoze::SplitBeamsAtBarlines(h, row); }
bool CScoreMidiService::RenumberBeamGroups(ScoreHeader* h, int row) { return vuvoze::RenumberBeamGroups(h, row); }
void CScoreMidiService::RecomputeBeamedStems(ScoreHeader* h, int row) {
  vuvoze::RecomputeBeamedStems(ScoreEditorBridge().FindContext(h), h, row);
}
void CScoreMidiService::SetBeamMarkMode(bool on) {
  m_cv.m_bBeamMarkMode = on;
  if (!on) m_cv.m_nMarkedStems = 0;
}
bool CScoreMidiService::GetVoiceOverflowFlag() { return m_cv.m_bVoiceOverflow; }
void CScoreMidiService::ClearVoiceOverflowFlag() { m_cv.m_bVoiceOverflow = false; }

// ---- measure events ----

void CScoreMidiService::EnsureScoreVoiceTrack(CScoreStore* store, ScoreHeader* h, int part, int staffNumber) {
  ScoreSeq s = FindSeq(m_cv, store, h, true);
  if (s) vuvoze::EnsureScoreVoiceTrack(s, part, staffNumber);
}

uint16_t CScoreMidiService::InsertNoteMidiEvents(const BarlineMidiEvent& e) {
  ScoreSeq s = FindSeq(m_cv, e.store, e.header);
  if (!s) return 0;
  MeasureRepeat r;
  r.start = e.dotsAfter;
  r.end = e.dotsBefore;
  r.endingStart = e.lowNibble24;
  r.endingEnd = e.highNibble24;
  r.passes = e.byte25;
  return InsertMeasureEvents(s, r, e.part, e.page, e.system, e.offset, e.staffNumber, e.time, 0, e.staffIndex);
}

void CScoreMidiService::SetNoteMidiFlags(const BarlineMidiEvent& e) {
  ScoreSeq s = FindSeq(m_cv, e.store, e.header);
  if (!s) return;
  MeasureRepeat r;
  r.start = e.dotsAfter;
  r.end = e.dotsBefore;
  r.endingStart = e.lowNibble24;
  r.endingEnd = e.highNibble24;
  r.passes = e.byte25;
  SetMeasureRepeats(s, r, e.part, e.staffNumber, e.oldLink);
}

void CScoreMidiService::RemoveScoreNoteEvents(CScoreStore* store, ScoreHeader* h, int part, int staffNumber,
                                              uint16_t link, int staffIndex) {
  ScoreSeq s = FindSeq(m_cv, store, h);
  CMidiTrack* t = s ? FindStaffTrack(s, part, staffNumber) : nullptr;
  CMidiScoreNote* a = t && link ? AsScoreNoteEvent(t->EventAt(link)) : nullptr;
  if (!a) return;
  CUpdateDepth depth(s.doc);
  if (staffIndex == 0) {
    if (CMidiScoreMirrorNote* m = GetMeasureMirror(s, part, staffNumber, link)) {
      CMidiTrack* pt = PartTrack(s, part, false);
      if (pt) m->DeleteFromTrack(pt, false, nullptr);
    }
  }
  a->DeleteFromTrack(t, false, nullptr);
}

int32_t CScoreMidiService::GetScoreNoteEndTime(CScoreStore* store, ScoreHeader* h, int part, int staffNumber,
                                               uint16_t link) {
  ScoreSeq s = FindSeq(m_cv, store, h);
  return s ? GetMeasureEventTime(s, part, staffNumber, link) : -1;
}

void CScoreMidiService::UpdateScoreMidiRepeats(CScoreStore* store, ScoreHeader* h) {
  ScoreSeq s = FindSeq(m_cv, store, h);
  if (s) vuvoze::UpdateScoreMidiRepeats(s);
}

// ---- voices and staves ----

int CScoreMidiService::ResetVoicePlayback(ScoreHeader* h) { return vuvoze::ResetVoicePlayback(h); }
int CScoreMidiService::ClearVoiceChannels(ScoreHeader* h) { return vuvoze::ClearVoiceChannels(h); }
int CScoreMidiService::InitPartVoiceSettings(ScoreHeader* h, int row) { return vuvoze::InitPartVoiceSettings(h, row); }
int CScoreMidiService::InitAllVoiceSettings(ScoreHeader* h) { return vuvoze::InitAllVoiceSettings(h); }
int CScoreMidiService::AssignVoiceChannels(ScoreHeader* h) { return vuvoze::AssignVoiceChannels(h); }
int CScoreMidiService::GetVoiceChannel(ScoreHeader* h, int row, int staff, int voice, int* device, int* channel) {
  return vuvoze::GetVoiceChannel(h, row, staff, voice, device, channel);
}
int CScoreMidiService::SetVoiceChannel(ScoreHeader* h, int row, int staff, int voice, int portOrDevice, int channel,
                                       bool isPort) {
  return vuvoze::SetVoiceChannel(h, row, staff, voice, portOrDevice, channel, isPort);
}
int CScoreMidiService::SetVoiceProgram(ScoreHeader* h, int row, int staff, int voice, int program) {
  return vuvoze::SetVoiceProgram(h, row, staff, voice, program);
}
int CScoreMidiService::SetVoiceMute(ScoreHeader* h, int row, int staff, int voice, bool mute) {
  return vuvoze::SetVoiceMute(h, row, staff, voice, mute);
}
int CScoreMidiService::SetVoiceSolo(ScoreHeader* h, int row, int staff, int voice, bool solo) {
  return vuvoze::SetVoiceSolo(h, row, staff, voice, solo);
}
int CScoreMidiService::SetVoiceVolume(ScoreHeader* h, int row, int staff, int voice, int volume) {
  return vuvoze::SetVoiceVolume(h, row, staff, voice, volume);
}
int CScoreMidiService::SetVoicePan(ScoreHeader* h, int row, int staff, int voice, int pan) {
  return vuvoze::SetVoicePan(h, row, staff, voice, pan);
}
int CScoreMidiService::SetVoiceTranspose(ScoreHeader* h, int row, int staff, int voice, int halftones) {
  return vuvoze::SetVoiceTranspose(h, row, staff, voice, halftones);
}
int CScoreMidiService::SetVoiceLock(ScoreHeader* h, int row, int staff, int voice, bool lock) {
  return vuvoze::SetVoiceLock(h, row, staff, voice, lock);
}
int CScoreMidiService::FindStaffAssignedVoice(ScoreHeader* h, int row, int staff, int* voice) {
  return vuvoze::FindStaffAssignedVoice(h, row, staff, voice);
}
int CScoreMidiService::GetScoreMasterLevel(ScoreHeader* h, int port) { return vuvoze::GetScoreMasterLevel(h, port); }
int CScoreMidiService::SetScoreMasterLevel(ScoreHeader* h, int port, int volume) {
  return vuvoze::SetScoreMasterLevel(h, port, volume);
}
int CScoreMidiService::GetScoreGeneralValue(ScoreHeader* h) { return vuvoze::GetScoreGeneralValue(h); }
int CScoreMidiService::SetScoreGeneralValue(ScoreHeader* h, int halftones) {
  return vuvoze::SetScoreGeneralValue(h, halftones);
}
int CScoreMidiService::SetStaffNames(ScoreHeader* h, int row, int staff, const char* name, const char* shortName) {
  return vuvoze::SetStaffNames(h, row, staff, name, shortName);
}
int CScoreMidiService::SetStaffInstrument(ScoreHeader* h, int row, int staff, int instrument) {
  return vuvoze::SetStaffInstrument(h, row, staff, instrument);
}

void CScoreMidiService::TrackRenamedInScore(CMidDoc& doc, int track, const std::string& name) {
  ScoreMidiLink* link = m_cv.m_Links.LinkOf(&doc);
  int part = 0, staff = 0;
  if (!link || !link->pHeader || !StaffOfTrack(doc, track, &part, &staff)) return;
  SetCurrentStore(link->pStore);
  SetStaffNameFromTrack(link->pHeader, kWalkRow, part, staff, name.c_str());
}

}  // namespace vuvoze
