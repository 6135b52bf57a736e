/*
 * Answers the program's score-to-MIDI interface by passing nearly every call to free functions of
 * the conversion, handing many of them the one CConversion in m_cv. Calls that come from the score
 * side carry a store and a header, and FindSeq turns these into the paired sequence. Calls that
 * come from a sequence take the opposite way: ScoreOf looks up the header through m_cv.m_Links,
 * and the score's records are then reached by walking kWalkRow. Making a score from a sequence
 * needs SetMidiToScoreSource first, since ConvertMidiToScore and MakeScorePathFromMidi work on the
 * source it leaves behind.
 */
#include "convert/score_midi_service.h"

#include "convert/beam_groups.h"
#include "convert/conversion_drivers.h"
#include "convert/measure_reader.h"
#include "convert/midi_to_score.h"
#include "convert/playback_tables.h"
#include "convert/record_walk.h"
#include "convert/saved_row.h"
#include "convert/sequence_bridge.h"
#include "convert/staff_order.h"
#include "convert/voice_settings.h"
#include "editor/score_editor.h"
#include "midi/mid_doc.h"
#include "midi/midi_text.h"
#include "midi/sequence_views.h"
#include "platform/core/file_kinds.h"
#include "platform/core/ui.h"
#include "scorecontext/score_lookup.h"
#include "scorecontext/tempo_buffer.h"
#include "store/store.h"

namespace vuvoze {
namespace {

// StaffOfTrack reads this many entries of m_RowTrackCount, so the value must not exceed the length
// of that array.
constexpr int kPartCountLimit = 32;

// The score-part and staff a track of a score's sequence plays (-1 for a track of no staff).
bool StaffOfTrack(const CMidDoc& doc, int track, int* part, int* staff) {
  // Track 0 belongs to no staff, so the staff tracks count from 1, part after part. With counts of
  // 2 and 3, part 0 owns tracks 1 and 2 and part 1 owns tracks 3 to 5; track 4 therefore gives
  // part 1, staff 1.
  int first = 1;
  for (int p = 0; p < kPartCountLimit; ++p) {
    const int count = doc.m_RowTrackCount[p];
    // A part with a count of 0 makes an empty range here and is passed over without moving
    // `first`.
    if (track >= first && track < first + count) {
      *part = p;
      *staff = track - first;
      return true;
    }
    first += count;
  }
  // Neither output is written on this path, so a caller must test the result before using them.
  return false;
}

// Runs `change` on the editor of the score the header belongs to and tells that score its tempo
// curve changed; false without such a score or when the change fails.
template <class Change>
bool ChangeScoreTempoCurve(ScoreHeader* h, Change change) {
  // Each step of the chain passes null on, so a null header, a score without a document and a
  // document without an editor all end in the same false below.
  IScoreDocument* score = h ? FindScoreDocument(h) : nullptr;
  CScoreEditor* editor = score ? score->GetScoreEditor() : nullptr;
  // The change runs inside this condition, after the null test. The score is notified only once
  // the change has succeeded, so a failed change causes no notice.
  if (!editor || !change(*editor)) return false;
  score->ScoreTempoCurveChanged();
  return true;
}

}  // namespace

// The bridge is held as a plain pointer inside the shared conversion state, so it has to stay
// alive as long as conversions run through this service.
CScoreMidiService::CScoreMidiService(IScoreEditorBridge* editor) { m_cv.m_pEditor = editor; }
CScoreMidiService::~CScoreMidiService() = default;

// ---- pairing ----

CMidDoc* CScoreMidiService::GetScoreMidDoc(CScoreStore* store, ScoreHeader* h, bool ensure) {
  return FindSeq(m_cv, store, h, ensure).doc;
}

bool CScoreMidiService::CreateScoreMidDoc(CScoreStore* store, ScoreHeader* h) {
  // With MIDI sync switched off for the store, the test stops here and no link is created.
  return IsMidiSyncEnabled(store) && m_cv.m_Links.Create(store, h);
}

bool CScoreMidiService::RemoveScoreMidDoc(CScoreStore* store) { return m_cv.m_Links.Remove(store); }

// FindSeq is called only for its effect of ensuring the sequence; the result is dropped on
// purpose.
void CScoreMidiService::RefreshScoreMidiOutputs(CScoreStore* store, ScoreHeader* h) {
  // Every voice's channel slot names its own output device (SetupVoiceSlot); nothing is
  // routed per track beyond that.
  FindSeq(m_cv, store, h, true);
}

int CScoreMidiService::EditScoreInstrumentSettings(CScoreStore* store, ScoreHeader* h) {
  ScoreSeq s = FindSeq(m_cv, store, h, true);
  // No track and no channel slot (255): every port and bank.
  return s ? s.doc->EditInstrumentSettings(kNoTrack, 255) : 0;
}

// Leaves out the ensure argument that the view and settings calls pass as true. Without a sequence
// there is nothing to mark, and the call does nothing.
void CScoreMidiService::SetScoreMidDocModified(CScoreStore* store, ScoreHeader* h, bool modified) {
  ScoreSeq s = FindSeq(m_cv, store, h);
  if (s) s.doc->SetModifiedFlag(modified);
}

void CScoreMidiService::SetScoreMidDocTitle(CScoreStore* store, ScoreHeader* h, const std::string& path,
                                            const std::string& title) {
  ScoreSeq s = FindSeq(m_cv, store, h);
  if (!s) return;
  // An empty path leaves the sequence's path name as it is, while the title below is set in either
  // case. Both go through SequencePathOfScore, so the title gets the same file name treatment as
  // the path.
  if (!path.empty()) s.doc->SetPathName(SequencePathOfScore(path));
  s.doc->SetTitle(SequencePathOfScore(title));
}

// Returns false when no sequence can be had; otherwise the result is that of the dialog or view,
// or true when an open window was brought forward.
bool CScoreMidiService::OpenScoreMidiView(CScoreStore* store, ScoreHeader* h, int kind, int part, int staffNumber) {
  ScoreSeq s = FindSeq(m_cv, store, h, true);
  if (!s) return false;
  CMidDoc& doc = *s.doc;
  // Staff numbers count from 1 here and from 0 in StaffTrackNumber, so staff 3 is looked up as 2.
  // A number of 0 or below, or kNoTrack itself, means that no staff was chosen.
  const int track =
      staffNumber > 0 && staffNumber != kNoTrack ? StaffTrackNumber(doc, part, staffNumber - 1) : kNoTrack;
  // Held until the function returns, so it spans the opening of the dialog or view in each branch
  // below.
  CUpdateDepth depth(&doc);
  switch (kind) {
    case 0:
      // The dialog offers a piano roll of the staff's track first (of the active sequencer
      // view's kind, or the overview, when there is no staff).
      return doc.NewViewDialog(false, track == kNoTrack ? 0 : kViewPianoRoll, track);
    case kViewOverview:
    // These two kinds belong to the whole sequence, so the staff's track plays no part: the search
    // uses kNoTrack and a new window is opened with track 0.
    case kViewKaraoke:
      // A sequence has one overview and one karaoke window: an open one comes forward.
      if (ISequenceView* open = doc.FindView(kind, kNoTrack)) {
        open->ShowFrame();
        open->ActivateFrame();
        return true;
      }
      return doc.OpenView(kind, 0);
    default:
      // The remaining kinds open on the staff's track, or on kNoTrack when no staff was given.
      return doc.OpenView(kind, track);
  }
}

// Replaces all four settings at once. As the callbacks default to empty ones, a call with a null
// document alone clears the source and drops the earlier callbacks too. The document is kept as a
// plain pointer, so it must outlive its use as the source.
void CScoreMidiService::SetMidiToScoreSource(CMidDoc* doc, AskMidiToScoreOptions ask, StopMidiSource stop,
                                             OfferDrumPattern offerDrums) {
  m_pMidiSource = doc;
  m_AskMidiOptions = std::move(ask);
  m_StopMidiSource = std::move(stop);
  m_OfferDrumPattern = std::move(offerDrums);
}

bool CScoreMidiService::ConvertMidiToScore(CScoreEditor& editor, CScoreStore* store) {
  CMidDoc* source = m_pMidiSource;
  // Leaving here does not touch m_LastMidiResult, which still tells the outcome of the previous
  // run.
  if (!source || !m_AskMidiOptions) return false;
  // The result is stored before anything is decided on it, so a caller that gets false can ask
  // LastMidiToScoreResult for the reason.
  m_LastMidiResult = BuildScoreFromSequence(editor, *source, m_AskMidiOptions, m_StopMidiSource);
  if (m_LastMidiResult == MidiToScoreResult::OnlyDrums) {
    // Drums are not written into a score; a pattern of them may go to the drum library where
    // there is one to offer it to. Without (a command-line tool), nothing is asked: the caller
    // says why no score was made.
    if (source->HasDrumEvents()) {
      if (m_OfferDrumPattern && MessageBoxId(kStrDrumPattern, kMbYesNo | kMbIconQuestion) == kIdYes)
        m_OfferDrumPattern(*source);
    } else {
      // OnlyDrums without any drum events means that the sequence holds nothing to convert, which
      // the user is told instead of being offered a pattern.
      MessageBoxId(kStrNothingToConvert, kMbOk | kMbIconWarning, kStrErrorCaption);
    }
    return false;
  }
  // Other outcomes, such as Cancelled, end here without a message.
  if (m_LastMidiResult != MidiToScoreResult::Converted) return false;
  // The header is read from the editor only now, after the build, and the new score is given a
  // sequence of its own. The answer is not checked: the score counts as converted even if no
  // sequence could be made.
  GetScoreMidDoc(store, editor.m_pHeader, true);
  return true;
}

void CScoreMidiService::MakeScorePathFromMidi(std::string& path, std::string& title) {
  // Both strings are emptied before the source is tested, so without a source the caller gets two
  // empty strings and not its old values.
  path.clear();
  title.clear();
  if (!m_pMidiSource) return;
  // Whatever the sequence's file ends in (".mid", ".midi", ".kar", nothing), the score's ends in
  // ".vez": a score saved under the sequence's own name would replace the MIDI file.
  path = ScoreFileName(m_pMidiSource->GetPathName());
  title = ScoreFileName(m_pMidiSource->GetTitle());
}

bool CScoreMidiService::SetScoreMidiTempo(CScoreStore* store, ScoreHeader* h, int bpm) {
  ScoreSeq s = FindSeq(m_cv, store, h);
  // The result is true only when a sequence exists and the tempo call reports something other than
  // 0.
  return s && vuvoze::SetScoreMidiTempo(s, false, 0, 0, 0, bpm, 0, 0) != 0;
}

// ---- tables and options ----

int CScoreMidiService::GetTempoMarkBpm(int code) { return vuvoze::GetTempoMarkBpm(code); }
// The vuvoze:: prefix is needed in these forwarding methods: without it the name would resolve to
// the member itself, which would call itself or fail to match the arguments.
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
  // The option is stored first, even when there is no score. The sequence is rebuilt only if
  // StorePlaybackOption returns true and a header was given, so a 0 from here does not tell
  // whether the option was stored.
  if (!StorePlaybackOption(option, value) || !h) return 0;
  return vuvoze::RebuildScoreMidi(m_cv, h, row, caption);
}

// ---- keeping the sequence in step ----

int CScoreMidiService::UpdateMidiAtCursor(ScoreHeader* h, int row, int offset) {
  return vuvoze::UpdateMidiAtCursor(m_cv, h, row, offset);
}

int CScoreMidiService::UpdateMidiForSymbol(const SymbolMidiUpdate& update) {
  return vuvoze::UpdateMidiForSymbol(m_cv, update);
}

int CScoreMidiService::UpdateMidiForStaff(ScoreHeader* h, int row, int staff, int system, int page, int part,
                                          int flags) {
  // The flags are reduced to one yes or no: 1 and 2 have the same effect, and only 0 means no.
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
// Unlike the two beam calls above, this one also takes the conversion state, which holds the
// editor bridge that lays out changed stems.
void CScoreMidiService::RecomputeBeamedStems(ScoreHeader* h, int row) { vuvoze::RecomputeBeamedStems(m_cv, h, row); }
void CScoreMidiService::SetBeamMarkMode(bool on) {
  m_cv.m_bBeamMarkMode = on;
  // Leaving the mode forgets the marked stems. Entering it does not reset the count, so the reset
  // here is what lets the next round start from 0.
  if (!on) m_cv.m_nMarkedStems = 0;
}
// Reading the flag leaves it set; a caller that wants to notice the next overflow has to clear it
// with ClearVoiceOverflowFlag.
bool CScoreMidiService::GetVoiceOverflowFlag() { return m_cv.m_bVoiceOverflow; }
void CScoreMidiService::ClearVoiceOverflowFlag() { m_cv.m_bVoiceOverflow = false; }

// ---- measure events ----

void CScoreMidiService::EnsureScoreVoiceTrack(CScoreStore* store, ScoreHeader* h, int part, int staffNumber) {
  ScoreSeq s = FindSeq(m_cv, store, h, true);
  if (s) vuvoze::EnsureScoreVoiceTrack(s, part, staffNumber);
}

// Returns the link of the inserted event, or 0 when the score has no sequence.
// RemoveScoreNoteEvents treats 0 as no event, so the value can be kept and passed on as it is.
uint16_t CScoreMidiService::InsertNoteMidiEvents(const BarlineMidiEvent& e) {
  ScoreSeq s = FindSeq(m_cv, e.store, e.header);
  if (!s) return 0;
  MeasureRepeat r;
  // Dots after a barline open a repeat and dots before it close one. SetNoteMidiFlags fills the
  // same five fields in the same way, and the two must stay alike, or an updated barline would
  // repeat differently from a newly inserted one.
  r.start = e.dotsAfter;
  r.end = e.dotsBefore;
  r.endingStart = e.lowNibble24;
  r.endingEnd = e.highNibble24;
  r.passes = e.byte25;
  return InsertMeasureEvents(s, r, e.part, e.page, e.system, e.offset, e.staffNumber, e.time, 0, e.staffIndex);
}

// Changes the repeats of an event that already exists, found through oldLink, where
// InsertNoteMidiEvents makes a new one.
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
  // A link of 0, a missing track and an event that is not a score note all give null, and nothing
  // is removed.
  CMidiScoreNote* a = t && link ? AsScoreNoteEvent(t->EventAt(link)) : nullptr;
  if (!a) return;
  CUpdateDepth depth(s.doc);
  // Only the call for staff index 0 removes the mirror in the part's track, so a part with several
  // staves does not try it once per staff. The mirror is looked up through the staff event's link,
  // so this has to come before that event is deleted.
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
  // Without a sequence the answer is -1, which keeps it apart from a time of 0.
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
int CScoreMidiService::FindFreeChannel(ScoreHeader* h, int* port, int* channel) {
  return vuvoze::FindFreeChannel(h, port, channel);
}
int CScoreMidiService::GetVoiceChannel(ScoreHeader* h, int row, int staff, int voice, int* device, int* channel) {
  return vuvoze::GetVoiceChannel(h, row, staff, voice, device, channel);
}
// isPort tells how portOrDevice is to be read; ApplyScorePartSettings passes true because it has a
// port number.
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

// ---- what a score's sequence asks ----

ScoreHeader* CScoreMidiService::ScoreOf(const CMidDoc& doc) {
  ScoreMidiLink* link = m_cv.m_Links.LinkOf(&doc);
  // A link can be present while its header is not set; both cases count as a sequence of no score.
  if (!link || !link->pHeader) return nullptr;
  return link->pHeader;
}

int CScoreMidiService::ScoreInstrumentCount(CMidDoc& doc) {
  ScoreHeader* h = ScoreOf(doc);
  return h ? h->m_Instruments.Count() : 0;
}

int32_t CScoreMidiService::ScoreInstrumentColor(CMidDoc& doc, int index) {
  ScoreHeader* h = ScoreOf(doc);
  if (!h || index < 0 || index >= h->m_Instruments.Count()) return -1;
  // Only the low 24 bits are returned, so a stored 0x01FF8040 gives 0xFF8040. This also keeps
  // every real colour from being negative, which leaves -1 free to mean no such instrument.
  return int32_t(h->m_Instruments.m_aEntry[index].m_dwColor & 0xFFFFFF);
}

uint8_t CScoreMidiService::ScoreInstrumentByte(CMidDoc& doc, int index) {
  ScoreHeader* h = ScoreOf(doc);
  if (!h || index < 0 || index >= h->m_Instruments.Count()) return 0;
  // The 0 returned above for a missing score or instrument cannot be told from a stored 0.
  return h->m_Instruments.m_aEntry[index].m_bDrum;
}

// Writes the settings that carry a real value and skips those that hold their "no change" mark: -1
// for the colour, a negative port or channel, null for the name, and 255 or 127 for the rest. The
// result tells only whether the voice changed its channel, so false is also the answer when, say,
// just the volume was written.
bool CScoreMidiService::ApplyScorePartSettings(CMidDoc& doc, const ScorePartSettings& c) {
  ScoreHeader* h = ScoreOf(doc);
  if (!h || c.nPart < 0 || c.nPart >= h->m_nPartCount) return false;
  // Made before the walk below moves kWalkRow, so that it holds the position from before.
  CSavedRow saved(h, kWalkRow);
  if (!LeaveToHeader(h, kWalkRow) || !GoToPart(h, kWalkRow, c.nPart)) return false;
  const int staff = c.nStaff, voice = c.nVoice;
  // The colour belongs to the score's instrument list and not to the part, so it is guarded by its
  // own index check. The walk to the part must still have succeeded.
  if (c.nColor != -1 && c.nInstrument >= 0 && c.nInstrument < h->m_Instruments.Count())
    h->m_Instruments.m_aEntry[c.nInstrument].m_dwColor = uint32_t(c.nColor);
  if (c.pName) vuvoze::SetStaffNames(h, kWalkRow, staff, c.pName, nullptr);
  bool moved = false;
  if (c.nPort >= 0 || c.nChannel >= 0) {
    // For all voices together, voice 0 stands in as the one whose port and channel are compared;
    // the change itself is still made with kAllVoices.
    const VoiceMidiSettings* v = GetVoiceSettings(h, kWalkRow, staff, voice == kAllVoices ? 0 : voice);
    if (v) {
      // The half that was not given is filled in from the voice. With port -1 and channel 5 on a
      // voice at port 1, channel 3, the target is port 1, channel 5.
      const int port = c.nPort >= 0 ? c.nPort : v->m_aBytes[kVoicePort];
      const int channel = c.nChannel >= 0 ? c.nChannel : v->m_aBytes[kVoiceChannel];
      // Setting the channel the voice already has is skipped, so `moved` stays false and the other
      // voices are not rearranged for nothing.
      if (port != v->m_aBytes[kVoicePort] || channel != v->m_aBytes[kVoiceChannel])
        moved = vuvoze::SetVoiceChannel(h, kWalkRow, staff, voice, port, channel, true) != 0;
    }
  }
  if (c.nProgram != 255) vuvoze::SetVoiceProgram(h, kWalkRow, staff, voice, c.nProgram);
  if (c.nMute != 255) vuvoze::SetVoiceMute(h, kWalkRow, staff, voice, c.nMute != 0);
  if (c.nSolo != 255) vuvoze::SetVoiceSolo(h, kWalkRow, staff, voice, c.nSolo != 0);
  if (c.nVolume != 255) vuvoze::SetVoiceVolume(h, kWalkRow, staff, voice, c.nVolume);
  // Pan and nFurther use 127 as their "no change" mark, unlike the 255 of the settings around
  // them, so a value of 127 cannot be set through here.
  if (c.nPan != 127) vuvoze::SetVoicePan(h, kWalkRow, staff, voice, c.nPan);
  if (c.nFurther != 127) vuvoze::SetVoiceTranspose(h, kWalkRow, staff, voice, c.nFurther);
  if (c.nLock != 255) vuvoze::SetVoiceLock(h, kWalkRow, staff, voice, c.nLock != 0);
  // The voice has its new channel to itself: a voice without a channel of its own that played
  // there moves off it now, where a rebuild would put it.
  if (moved) ChooseAutomaticChannels(m_cv, h, kWalkRow);
  return moved;
}

bool CScoreMidiService::ScoreVoiceLocked(CMidDoc& doc, const ScorePartSettings& c) {
  ScoreHeader* h = ScoreOf(doc);
  if (!h || c.nPart < 0 || c.nPart >= h->m_nPartCount) return false;
  CSavedRow saved(h, kWalkRow);
  if (!LeaveToHeader(h, kWalkRow) || !GoToPart(h, kWalkRow, c.nPart)) return false;
  // For all voices together, voice 0 answers. Only a positive result counts as locked, so 0 and
  // negative results both read as unlocked.
  return vuvoze::GetVoiceLock(h, kWalkRow, c.nStaff, c.nVoice == kAllVoices ? 0 : c.nVoice) > 0;
}

uint8_t CScoreMidiService::ScoreMasterLevel(CMidDoc& doc, int index) {
  ScoreHeader* h = ScoreOf(doc);
  return h ? uint8_t(vuvoze::GetScoreMasterLevel(h, index)) : 0;
}

void CScoreMidiService::WriteScoreMasterLevel(CMidDoc& doc, int index, uint8_t level) {
  if (ScoreHeader* h = ScoreOf(doc)) vuvoze::SetScoreMasterLevel(h, index, level);
}

uint8_t CScoreMidiService::ScoreGeneralValue(CMidDoc& doc) {
  ScoreHeader* h = ScoreOf(doc);
  // The signed halftones travel in an unsigned byte: -3 leaves here as 253, and
  // WriteScoreGeneralValue turns 253 back into -3.
  return h ? uint8_t(int8_t(vuvoze::GetScoreGeneralValue(h))) : 0;
}

void CScoreMidiService::WriteScoreGeneralValue(CMidDoc& doc, uint8_t value) {
  if (ScoreHeader* h = ScoreOf(doc)) vuvoze::SetScoreGeneralValue(h, int8_t(value));
}

// Carries a note's velocity back into the score record the note was made from. It changes just
// that byte and does not rebuild the sequence.
void CScoreMidiService::WriteScoreNoteVelocity(CMidDoc& doc, const CMidiEvent& note) {
  ScoreHeader* h = ScoreOf(doc);
  uint8_t part = 0, page = 0, system = 0, staff = 0;
  // A negative result means the event has no address in the score, so there is no record to write
  // to.
  if (!h || note.GetScoreAddress(&part, &page, &system, &staff) < 0) return;
  CSavedRow saved(h, kWalkRow);
  // The steps go from the outermost level inwards, part, page, system and staff, each from where
  // the one before left the row. A failed step ends the search before anything is written.
  if (!LeaveToHeader(h, kWalkRow) || !GoToPart(h, kWalkRow, part) || !GoToPage(h, kWalkRow, page) ||
      !GoToSystem(h, kWalkRow, system) || !GoToStaff(h, kWalkRow, staff))
    return;
  // A note event's level is the offset of the note record it was made from.
  SymbolRecord* r = RowRecord(h, kWalkRow, note.GetAbsLevel());
  // The tag is tested because the offset alone does not prove that a note record lies there. The
  // length must exceed the index of the velocity byte, since index n needs at least n + 1 bytes; a
  // shorter record is left alone.
  if (IsTag(r, kTagNote) && r->m_nLength > kNoteVelocity) r->Bytes()[kNoteVelocity] = note.GetVelocity();
}

int CScoreMidiService::ScoreVoiceOfTrack(CMidDoc& doc, int part, int staff) {
  ScoreHeader* h = ScoreOf(doc);
  if (!h) return -1;
  CSavedRow saved(h, kWalkRow);
  int voice = kAllVoices;
  // `voice` is set again on failure, so that anything the lookup may have written to it before
  // failing is not taken for an answer.
  if (!LeaveToHeader(h, kWalkRow) || !GoToPart(h, kWalkRow, part) ||
      !vuvoze::FindStaffAssignedVoice(h, kWalkRow, staff, &voice))
    voice = kAllVoices;
  // The caller gets -1 alike for no score, a failed walk and a staff that is not tied to one
  // voice.
  return voice == kAllVoices ? -1 : voice;
}

int CScoreMidiService::ScoreTempo(CMidDoc& doc) {
  ScoreHeader* h = ScoreOf(doc);
  return h ? h->m_nTempo : 0;
}

void CScoreMidiService::SetScoreTempo(CMidDoc& doc, int tempo) {
  ScoreHeader* h = ScoreOf(doc);
  if (!h) return;
  // Through the score's document: an undo step of the score, its mark and its sequence made
  // again, and the document modified, so that the tempo is saved with it.
  if (IScoreDocument* score = FindScoreDocument(h); score && score->ChangeScoreTempo(tempo)) return;
  // Reached when the score has no document or its document did not take the change. The header
  // alone is set then, without an undo step, and the value has to fit 16 bits, at most 32767.
  h->m_nTempo = int16_t(tempo);
}

bool CScoreMidiService::RebuildFromScore(CMidDoc& doc) {
  ScoreHeader* h = ScoreOf(doc);
  // Works on kEditRow, unlike the walks above on kWalkRow, and uses the variant that keeps the
  // cursor.
  return h && RefreshScoreMidiKeepCursor(m_cv, h, kEditRow) != 0;
}

// The returned bytes are in the form that RestoreScoreTempoCurve takes to put the curve back.
std::vector<uint8_t> CScoreMidiService::ScoreTempoCurve(CMidDoc& doc) { return StoredTempoEvents(ScoreOf(doc)); }

bool CScoreMidiService::WriteTempoToScore(CMidDoc& doc) {
  // Capturing by reference is sound because ChangeScoreTempoCurve runs the function before it
  // returns and does not keep it.
  return ChangeScoreTempoCurve(ScoreOf(doc), [&](CScoreEditor& editor) { return LoadScoreTempoFromMidi(editor, doc); });
}

bool CScoreMidiService::RestoreScoreTempoCurve(CMidDoc& doc, const std::vector<uint8_t>& curve) {
  return ChangeScoreTempoCurve(ScoreOf(doc), [&](CScoreEditor& editor) { return StoreTempoEvents(editor, curve); });
}

bool CScoreMidiService::ResetScoreVoices(CMidDoc& doc) {
  ScoreHeader* h = ScoreOf(doc);
  if (!h) return false;
  // Channels are assigned before playback is reset. Both results are ignored, so true means only
  // that the sequence has a score.
  vuvoze::AssignVoiceChannels(h);
  vuvoze::ResetVoicePlayback(h);
  return true;
}

void CScoreMidiService::TrackRenamedInScore(CMidDoc& doc, int track, const std::string& name) {
  ScoreMidiLink* link = m_cv.m_Links.LinkOf(&doc);
  int part = 0, staff = 0;
  // A track of no staff, such as track 0 or one past the last part, has no name in the score, and
  // its renaming is ignored.
  if (!link || !link->pHeader || !StaffOfTrack(doc, track, &part, &staff)) return;
  // The converted Latin-1 text is a temporary that lives only until this call ends, so the pointer
  // must not be kept beyond it.
  SetStaffNameFromTrack(link->pHeader, kWalkRow, part, staff, MidiTextToLatin1(name).c_str());
}

}  // namespace vuvoze
