#pragma once
// What the store asks of the score-to-MIDI conversion, through one installable bridge.
//
// The conversion keeps every score's MIDI sequence in step with the score; it is a later
// module that sits above the store, so it installs its bridge at start-up. Until then the
// default bridge is inert: each call does nothing and returns the value stated below. The
// store calls the bridge only at the points named here.
//
// GetStaffNumber and FindStaffByNumber are lookups in the store itself and are always real.

#include <cstdint>

namespace vuvoze {

struct CScoreStore;
struct ScoreHeader;

// The sequence object that belongs to a barline (or a staff-begin or staff-end record).
struct BarlineMidiEvent {
  CScoreStore* store = nullptr;
  ScoreHeader* header = nullptr;
  bool dotsAfter = false;  // repeat flags of the barline's type
  bool dotsBefore = false;
  uint8_t byte25 = 0;       // the barline's byte +25
  uint8_t lowNibble24 = 0;  // low and high nibble of its byte +24
  uint8_t highNibble24 = 0;
  int part = -1;  // indices of its staff
  int page = -1;
  int system = -1;
  int offset = 0;        // the record's offset in the staff's stream
  int staffNumber = 0;   // part-staff number (GetStaffNumber)
  int32_t time = 0;      // sequence time in ticks
  uint16_t oldLink = 0;  // the record's link word before the call
  int staffIndex = 0;
};

// A symbol whose sequence stretch is converted again: where it stands (its offset negated
// after a deletion) and where the stretch ends (the next symbol of the same kind on the staff
// line; all -1 when the line has none).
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

class IScoreMidiBridge {
 public:
  virtual ~IScoreMidiBridge() = default;
  // Resets the playback bytes of every voice of the score. Inert: 0.
  virtual int ResetVoicePlayback(ScoreHeader* h);
  // Clears the header's playback block and unassigns the port and channel of every voice.
  // Inert: 0.
  virtual int ClearVoiceChannels(ScoreHeader* h);
  // Gives every voice of the row's current score-part its default settings. Inert: 0.
  virtual int InitPartVoiceSettings(ScoreHeader* h, int row);
  // Makes sure the score's sequence has the track that plays that staff. Inert.
  virtual void EnsureScoreVoiceTrack(CScoreStore* store, ScoreHeader* h, int part, int staffNumber);
  // Creates the sequence object of a barline; its 16-bit link word. Inert: 0 (no link).
  virtual uint16_t InsertNoteMidiEvents(const BarlineMidiEvent& event);
  // Re-applies the score's repeats to the sequence after a barline edit. Inert.
  virtual void UpdateScoreMidiRepeats(CScoreStore* store, ScoreHeader* h);
  // Converts the whole score into its sequence again, walking with `row`; progress 0 stands
  // for 256 (the setting of the progress display of a large score). Called after undo and
  // redo restored whole-score files, staff copies or header versions. Inert.
  virtual void RebuildScoreMidi(ScoreHeader* h, int row, int progress);
  // Moves `row` to that staff and converts it into the sequence again. Called after undo and
  // redo wrote one staff copy back. Inert.
  virtual void UpdateMidiForStaff(ScoreHeader* h, int row, int staff, int system, int page, int part, int flags);
  // Brings the sequence up to date for the music at `offset` of the row's current staff (a
  // chord column, stem, note or other record); after a deletion the offset is negated. Called
  // by the score operations after each change of a chord, group or arpeggio. Inert.
  virtual void UpdateMidiAtCursor(ScoreHeader* h, int row, int offset);

  // ---- barlines, signatures and markings ----------------------------------------------------
  // The end time (start + length) of the sequence object linked to a barline, staff-begin or
  // staff-end record by its link word; -1 when none. Inert: -1.
  virtual int32_t GetScoreNoteEndTime(CScoreStore* store, ScoreHeader* h, int part, int staffNumber, uint16_t link);
  // Gives an existing barline object new repeat flags and values (`event.oldLink` names it;
  // its time and offset are not used). Inert: nothing.
  virtual void SetNoteMidiFlags(const BarlineMidiEvent& event);
  // Removes a barline's object from the sequence; staffIndex counts the staves of the system
  // from 0. Inert: nothing.
  virtual void RemoveScoreNoteEvents(CScoreStore* store, ScoreHeader* h, int part, int staffNumber, uint16_t link,
                                     int staffIndex);
  // Updates the sequence for a clef, key signature, time signature or marking inserted,
  // changed or deleted (a negated offset), over the stretch up to the next symbol of its kind
  // on that staff line. Inert: nothing.
  virtual void UpdateMidiForSymbol(const SymbolMidiUpdate& update);
  // Switches the keeping of the sequence in step with edits on or off; the previous state (1:
  // it was on). Inert: 1, nothing kept.
  virtual int EnableMidiSync(int on);
};

// The installed bridge (never null).
IScoreMidiBridge& ScoreMidiBridge();
// Installs bridge (not owned); nullptr installs the inert default again. Returns the previous
// one.
IScoreMidiBridge* SetScoreMidiBridge(IScoreMidiBridge* bridge);

// Forwards to the installed bridge's UpdateMidiAtCursor.
void UpdateMidiAtCursor(ScoreHeader* h, int row, int offset);

// The part-staff number of the row's current staff: byte 1 of its entry in the StaffList in
// force, or the staff index when that byte is above 36 or the list has no such entry; -1
// when the row stands on no staff.
int GetStaffNumber(ScoreHeader* h, int row);
// The index of the staff of the row's current system whose part-staff number (as
// GetStaffNumber reads it) is `number`; -1 when none or when the row is above system depth.
int FindStaffByNumber(ScoreHeader* h, int row, int number);

}  // namespace vuvoze
