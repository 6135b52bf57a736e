#pragma once
// What the modules below the score-to-MIDI conversion ask of it, through one installable
// interface.
//
// The conversion keeps each score's MIDI sequence in step with the score: it pairs every
// score with its sequence, converts measures, staves and whole scores, keeps the MIDI
// settings of each staff voice and the playback tables of the settings. It sits above the
// store, the score context, the editor, the sequence model and recognition, which all call
// it; so they reach it only through this interface, which depends on nothing but the names
// of the records it passes. The conversion installs its implementation at start-up; until
// then (and in the tests of the lower modules) the inert default answers as stated below,
// so a score is edited, read and saved without a sequence.
//
// Index
//   BarlineMidiEvent                 the measure event of a barline, as the store hands it over
//   SymbolMidiUpdate                 the stretch a changed symbol asks to convert again
//   IScoreMidi
//     pairing and the sequence document of a score
//     playback tables and options
//     keeping the sequence in step (the switch, the drivers, beam upkeep)
//     measure events of barlines, staff-begin and staff-end records
//     voice MIDI settings and staff names
//     what a score's sequence asks of its score
//   ScoreMidi, SetScoreMidi          the installed implementation
//
// Rows are cursor rows of the header (0-3); positions are record offsets in a staff's record
// stream. Results of the drivers are 1 when they converted, 0 when they did not (also while
// the sync is off); callers that do not need them ignore them.

#include <cstdint>
#include <string>
#include <vector>

namespace vuvoze {

class CMidDoc;
class CMidiEvent;
class CScoreEditor;
struct CScoreStore;
struct ScoreHeader;

// The settings a console row gives a track's voice in its score: the instrument index, part,
// staff and voice it names, then the values, each with its "keep" value (kept unchanged).
struct ScorePartSettings {
  int32_t nInstrument = 255;
  int32_t nPart = 255;
  int32_t nStaff = 255;
  int32_t nVoice = 0;
  int32_t nColor = -1;          // -1 keep
  const char* pName = nullptr;  // nullptr keep
  int32_t nPort = -1;           // negative keep
  int32_t nChannel = -1;        // negative keep
  int32_t nProgram = 255;       // 255 keep
  int32_t nMute = 255;
  int32_t nSolo = 255;
  int32_t nVolume = 255;
  int32_t nPan = 127;      // 127 keep
  int32_t nFurther = 127;  // 127 keep: the voice's transposition in halftones
  int32_t nLock = 255;
};

// The sequence object that belongs to a barline (or a staff-begin or staff-end record).
struct BarlineMidiEvent {
  CScoreStore* store = nullptr;
  ScoreHeader* header = nullptr;
  bool dotsAfter = false;  // repeat flags of the barline's type
  bool dotsBefore = false;
  uint8_t byte25 = 0;        // the barline's byte +25: the passes of the ending that starts there
  uint8_t lowNibble24 = 0;   // its byte +24: the number of the ending that starts there (low
  uint8_t highNibble24 = 0;  // nibble) and of the ending that ends there (high nibble)
  int part = -1;             // indices of its staff
  int page = -1;
  int system = -1;
  int offset = 0;        // the record's offset in the staff's stream
  int staffNumber = 0;   // part-staff number (GetStaffNumber)
  int32_t time = 0;      // sequence time in ticks
  uint16_t oldLink = 0;  // the record's link word before the call
  int staffIndex = 0;
};

// A symbol whose stretch of the sequence is converted again: where it stands (its offset
// negated after a deletion) and where the stretch ends (the next symbol of the same kind on
// the staff line; all -1 when the line has none: to the end of the staff).
struct SymbolMidiUpdate {
  ScoreHeader* header = nullptr;
  int row = 0;
  int staff = -1;  // a part-staff number when staffIsNumber
  int offset = 0;
  int system = -1;
  int page = -1;
  int part = -1;
  int endOffset = -1;
  int endStaff = -1;
  int endSystem = -1;
  int endPage = -1;
  int endPart = -1;
  bool staffIsNumber = false;
};

// Defaults of the playback tables (what the inert interface answers).
constexpr int kDefaultTempoWordBpm = 120;  // tempo of a tempo-word code outside 1-8
constexpr int kDefaultDynamicsVelocity = 85;
constexpr uint8_t kDefaultStaccatoPercent = 72;
constexpr uint8_t kDefaultTenutoPercent = 25;
constexpr uint8_t kDefaultFermataPercent = 50;
constexpr uint8_t kDefaultAccentPercent = 25;
constexpr uint8_t kDefaultMarkingValue = 25;

// The four playback options of the Playback menu, as bits of the option flags of the
// settings (shipped: Lock to Time Signature and Trills Up on).
constexpr uint32_t kOptionTrillsUp = 0x01;
constexpr uint32_t kOptionLockToTimeSignature = 0x02;
constexpr uint32_t kOptionGraceBeforeBeat = 0x04;
constexpr uint32_t kOptionSwing = 0x40;
constexpr uint32_t kShippedPlaybackOptions = kOptionTrillsUp | kOptionLockToTimeSignature;

// The built-in velocity of a dynamics level: levels 3-15 their designed values, 0-2 give 0,
// any other level kDefaultDynamicsVelocity.
int GetDefaultDynamicsVelocity(int level);
// The built-in tempo of a tempo-word code: 30 x code for 1-8, else kDefaultTempoWordBpm.
int GetDefaultTempoMarkBpm(int code);

class IScoreMidi {
 public:
  virtual ~IScoreMidi() = default;

  // ---- pairing and the sequence document of a score -------------------------------------
  // The sequence paired with the score (pairing it first when `ensure`); null when there is
  // none or pairing failed. Inert: null.
  virtual CMidDoc* GetScoreMidDoc(CScoreStore* store, ScoreHeader* h, bool ensure);
  // Creates the score's sequence document and pairs it with the score. Inert: false.
  virtual bool CreateScoreMidDoc(CScoreStore* store, ScoreHeader* h);
  // Stops, closes and unpairs the sequence of the score. Inert: false (none paired).
  virtual bool RemoveScoreMidDoc(CScoreStore* store);
  // Sends the output routing of every track again. Inert: nothing.
  virtual void RefreshScoreMidiOutputs(CScoreStore* store, ScoreHeader* h);
  // Options > Instrument Settings... of a score's dialogs: the sequence's Instrument Settings
  // for every port and bank (no track, no channel slot), the pairing made first when needed;
  // 1 when OK was chosen. Inert: 0.
  virtual int EditScoreInstrumentSettings(CScoreStore* store, ScoreHeader* h);
  virtual void SetScoreMidDocModified(CScoreStore* store, ScoreHeader* h, bool modified);
  // Gives the paired sequence the score's path and title. Inert: nothing.
  virtual void SetScoreMidDocTitle(CScoreStore* store, ScoreHeader* h, const std::string& path,
                                   const std::string& title);
  // A sequencer view on the paired sequence (paired first when needed): kind 0 asks with the
  // New View dialog (offering a piano roll of the staff's track), 1 piano roll, 2 event list,
  // 3 overview, 4 karaoke (an open overview or karaoke window comes forward instead). It shows
  // the track of staff `staffNumber` - 1 of score-part `part` (127: no staff; a piano roll
  // then shows the first track of notes).
  // True when a view was opened or brought forward. Inert: false.
  virtual bool OpenScoreMidiView(CScoreStore* store, ScoreHeader* h, int kind, int part, int staffNumber);
  // Converts the current sequence into the score of `editor` (a new score's editor over
  // `store`). Inert: false.
  virtual bool ConvertMidiToScore(CScoreEditor& editor, CScoreStore* store);
  // The score's path and title derived from the current sequence's. Inert: both empty.
  virtual void MakeScorePathFromMidi(std::string& path, std::string& title);
  // Puts a tempo (quarter notes a minute) at the start of the paired sequence. Inert: false.
  virtual bool SetScoreMidiTempo(CScoreStore* store, ScoreHeader* h, int bpm);

  // ---- playback tables and options -------------------------------------------------------
  // The configured tempo (beats per minute) of tempo-word codes 1-8, kDefaultTempoWordBpm for
  // any other code. Inert: GetDefaultTempoMarkBpm.
  virtual int GetTempoMarkBpm(int code);
  // The configured velocity of dynamics levels 0-15, kDefaultDynamicsVelocity for any other.
  // Inert: GetDefaultDynamicsVelocity.
  virtual int GetDynamicsVelocity(int level);
  // Changes the velocity of a level 0-15 / the tempo of a code 1-8; others are ignored.
  // Inert: nothing.
  virtual void SetDynamicsVelocity(int level, int velocity);
  virtual void SetTempoMarkBpm(int code, int bpm);
  // The percentages that new staccato, tenuto, fermata and accent marks take (bit 7: the
  // mark does not change playback). Inert: the kDefault...Percent values.
  virtual uint8_t GetStaccatoShortenPercent();
  virtual uint8_t GetTenutoLengthenPercent();
  virtual uint8_t GetFermataTempoPercent();
  virtual uint8_t GetAccentVelocityPercent();
  // The value that new slurs and hairpins take. Inert: kDefaultMarkingValue.
  virtual uint8_t GetDefaultMarkingValue();

  // One of the kOption... playback options. Inert: as shipped.
  virtual bool GetPlaybackOption(uint32_t option);
  // Sets an option; when it changed and a score is given, that score's sequence is rebuilt
  // (walking `row`, with the progress caption) and the rebuild's result returned; otherwise
  // 0. Inert: 0.
  virtual int SetPlaybackOption(uint32_t option, bool value, ScoreHeader* h, int row, int caption);

  // ---- keeping the sequence in step ------------------------------------------------------
  // Each update below does nothing while its score's own switch is off (EnableMidiSync of
  // store/store_blocks.h): a bulk change of one score never holds back another's sequence.
  // Brings the sequence up to date for the music at `offset` of the row's current staff (a
  // chord column, stem, note or other record); after a deletion the offset is negated.
  // Inert: 0.
  virtual int UpdateMidiAtCursor(ScoreHeader* h, int row, int offset);
  // After a clef, signature or marking was inserted, changed or deleted: the measures from the
  // one holding it to the one holding the end position. Nothing when the two lie in different
  // score-parts. Inert: 0.
  virtual int UpdateMidiForSymbol(const SymbolMidiUpdate& update);
  // Converts one staff of one system again (the row is moved there). Inert: 0.
  virtual int UpdateMidiForStaff(ScoreHeader* h, int row, int staff, int system, int page, int part, int flags);
  virtual int UpdateMidiForSystem(ScoreHeader* h, int row, int system, int page, int part);
  virtual int UpdateMidiForPage(ScoreHeader* h, int row, int page, int part);
  virtual int UpdateMidiForScorePart(ScoreHeader* h, int row, int part);
  // Converts the whole score into its sequence again, walking with `row`; progress 0 stands
  // for 256 (the caption of the progress display of a large score). Inert: 0.
  virtual int RebuildScoreMidi(ScoreHeader* h, int row, int progress);
  // Builds the sequence once when it never was. Inert: 0.
  virtual int BuildScoreMidiIfNeeded(CScoreStore* store, ScoreHeader* h);
  // Gives the chord at the page point of row 0's staff the user voice `voice` (1-4) and
  // converts its measure again: the column's offset, negative when nothing was hit. Inert: -1.
  virtual int ChangeStemVoiceAt(ScoreHeader* h, int x, int y, int voice);
  // Beam upkeep of the row's staff block: cut beam groups at barlines; join groups across
  // barlines (Do Not Break; true when the block changed); lay beamed stems out again. Inert:
  // nothing, false.
  virtual void SplitBeamsAtBarlines(ScoreHeader* h, int row);
  virtual bool RenumberBeamGroups(ScoreHeader* h, int row);
  virtual void RecomputeBeamedStems(ScoreHeader* h, int row);
  // While on (recognition writing a score), stems whose beams the conversion changes are laid
  // out again. Inert: nothing.
  virtual void SetBeamMarkMode(bool on);
  // The sign that a stem had to share the last voice column allowed (recognition reads and
  // clears it). Inert: false.
  virtual bool GetVoiceOverflowFlag();
  virtual void ClearVoiceOverflowFlag();

  // ---- measure events of barlines, staff-begin and staff-end records ---------------------
  // Makes sure the paired sequence has the track that plays that staff. Inert: nothing.
  virtual void EnsureScoreVoiceTrack(CScoreStore* store, ScoreHeader* h, int part, int staffNumber);
  // Creates the measure event of a barline; its 16-bit link word. Inert: 0 (no link).
  virtual uint16_t InsertNoteMidiEvents(const BarlineMidiEvent& event);
  // Gives an existing measure event (event.oldLink) the repeat flags and values of a new
  // barline type. Inert: nothing.
  virtual void SetNoteMidiFlags(const BarlineMidiEvent& event);
  // Removes a barline's measure event. Inert: nothing.
  virtual void RemoveScoreNoteEvents(CScoreStore* store, ScoreHeader* h, int part, int staffNumber, uint16_t link,
                                     int staffIndex);
  // The end time (start plus length) of the measure event linked to a boundary record; -1
  // when none. Inert: -1.
  virtual int32_t GetScoreNoteEndTime(CScoreStore* store, ScoreHeader* h, int part, int staffNumber, uint16_t link);
  // Re-applies the score's repeats to the sequence after a barline edit. Inert: nothing.
  virtual void UpdateScoreMidiRepeats(CScoreStore* store, ScoreHeader* h);

  // ---- voice MIDI settings and staff names ------------------------------------------------
  // Each checks its header, row (0-3), staff (0-35) and voice (0-3, or 255 for the staff's
  // voices) and answers 0 (false) without a change when they fail. Inert: 0 and no change.
  virtual int ResetVoicePlayback(ScoreHeader* h);
  virtual int ClearVoiceChannels(ScoreHeader* h);
  virtual int InitPartVoiceSettings(ScoreHeader* h, int row);
  // Default settings for every score-part's voices; the 32 port volumes become 80.
  virtual int InitAllVoiceSettings(ScoreHeader* h);
  // A free port and channel for every unlocked voice that holds notes.
  virtual int AssignVoiceChannels(ScoreHeader* h);
  // A free port and channel (a new search of the score's pairs); 0 when none. Inert: 0.
  virtual int FindFreeChannel(ScoreHeader* h, int* port, int* channel);
  // Device (an output device index) and channel of a voice (255: the staff's voice 0).
  virtual int GetVoiceChannel(ScoreHeader* h, int row, int staff, int voice, int* device, int* channel);
  // Puts voices on a port (isPort) or output device and channel.
  virtual int SetVoiceChannel(ScoreHeader* h, int row, int staff, int voice, int portOrDevice, int channel,
                              bool isPort);
  virtual int SetVoiceProgram(ScoreHeader* h, int row, int staff, int voice, int program);
  virtual int SetVoiceMute(ScoreHeader* h, int row, int staff, int voice, bool mute);
  virtual int SetVoiceSolo(ScoreHeader* h, int row, int staff, int voice, bool solo);
  virtual int SetVoiceVolume(ScoreHeader* h, int row, int staff, int voice, int volume);
  virtual int SetVoicePan(ScoreHeader* h, int row, int staff, int voice, int pan);
  virtual int SetVoiceTranspose(ScoreHeader* h, int row, int staff, int voice, int halftones);
  virtual int SetVoiceLock(ScoreHeader* h, int row, int staff, int voice, bool lock);
  // The one voice of the staff that has a port or channel (*voice 255: none or several);
  // true when a later such voice does not play alike with the first.
  virtual int FindStaffAssignedVoice(ScoreHeader* h, int row, int staff, int* voice);
  // Per-port general volume (80 for a port outside 0-31; inert: 80) and general transposition.
  virtual int GetScoreMasterLevel(ScoreHeader* h, int port);
  virtual int SetScoreMasterLevel(ScoreHeader* h, int port, int volume);
  virtual int GetScoreGeneralValue(ScoreHeader* h);
  virtual int SetScoreGeneralValue(ScoreHeader* h, int halftones);
  // Staff names: own names (null leaves a name unchanged), or an instrument-table entry.
  virtual int SetStaffNames(ScoreHeader* h, int row, int staff, const char* name, const char* shortName);
  virtual int SetStaffInstrument(ScoreHeader* h, int row, int staff, int instrument);

  // ---- what a score's sequence asks of its score ----------------------------------------
  // Each names the sequence; for a sequence paired with no score they answer as the inert
  // interface does. The name of a track changed: the staff it plays takes the name. Inert:
  // nothing.
  virtual void TrackRenamedInScore(CMidDoc& doc, int track, const std::string& name);
  // The score's instrument table: its size, an entry's colour (-1 none) and drum byte. Inert:
  // 0, -1, 0.
  virtual int ScoreInstrumentCount(CMidDoc& doc);
  virtual int32_t ScoreInstrumentColor(CMidDoc& doc, int index);
  virtual uint8_t ScoreInstrumentByte(CMidDoc& doc, int index);
  // Applies a console row's settings to the score's voice; true when its port or channel
  // changed. Inert: false.
  virtual bool ApplyScorePartSettings(CMidDoc& doc, const ScorePartSettings& settings);
  // Whether the score's voice that a console row names (its part, staff and voice) keeps its
  // port and channel when channels are handed out again. Inert: false.
  virtual bool ScoreVoiceLocked(CMidDoc& doc, const ScorePartSettings& voice);
  // The score's general volume of the index-th selected port, and its general transposition
  // (a signed byte). Inert: 0 and no change.
  virtual uint8_t ScoreMasterLevel(CMidDoc& doc, int index);
  virtual void WriteScoreMasterLevel(CMidDoc& doc, int index, uint8_t level);
  virtual uint8_t ScoreGeneralValue(CMidDoc& doc);
  virtual void WriteScoreGeneralValue(CMidDoc& doc, uint8_t value);
  // Writes the velocity of a score-linked note into the note record it was made from. Inert:
  // nothing.
  virtual void WriteScoreNoteVelocity(CMidDoc& doc, const CMidiEvent& note);
  // The one voice of a staff (a score-part and its part-staff number: the row and voice of a
  // track) that has a port or channel (FindStaffAssignedVoice); -1 when none or several.
  // Inert: -1.
  virtual int ScoreVoiceOfTrack(CMidDoc& doc, int part, int staff);
  // The score's initial tempo (quarter notes a minute, kept negative when the score hides
  // it). Inert: 0 and no change.
  virtual int ScoreTempo(CMidDoc& doc);
  virtual void SetScoreTempo(CMidDoc& doc, int tempo);
  // Builds the whole sequence again from its score, the edit row's place kept; false when it
  // could not. Inert: false.
  virtual bool RebuildFromScore(CMidDoc& doc);
  // The score's stored tempo curve (its tempo events, the 10-byte records of its tempo block);
  // empty when it has none. Inert: empty.
  virtual std::vector<uint8_t> ScoreTempoCurve(CMidDoc& doc);
  // Writes the tempo events of the sequence's first track into the score's tempo curve (each a
  // user event at its measure and offset) and has the score's controllers and views show it;
  // false when the first track holds no events or the score is not open. Inert: false.
  virtual bool WriteTempoToScore(CMidDoc& doc);
  // Puts a tempo curve as ScoreTempoCurve gave it back into the score and has its controllers
  // and views show it; false when the score is not open. Inert: false.
  virtual bool RestoreScoreTempoCurve(CMidDoc& doc, const std::vector<uint8_t>& curve);
  // The console's Default for the score's voices: every unlocked voice that holds notes gets a
  // free channel again and every voice its default program, volume, pan, transposition and
  // mute, with no solo; false when the sequence has no score. Inert: false.
  virtual bool ResetScoreVoices(CMidDoc& doc);
};

// The installed implementation (never null).
IScoreMidi& ScoreMidi();
// Installs an implementation (not owned); nullptr installs the inert default again. Returns
// the previous one.
IScoreMidi* SetScoreMidi(IScoreMidi* midi);

}  // namespace vuvoze
