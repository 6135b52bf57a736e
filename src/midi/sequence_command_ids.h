#pragma once
// The command ids of the sequencer frames' Edit and Options menus that the sequence document
// handles or its views forward to it. Ids keep their designed numbers.

#include <cstdint>

namespace vuvoze {

constexpr uint32_t ID_SEQ_EDIT_DELETE = 57632;
constexpr uint32_t ID_SEQ_EDIT_COPY = 57634;
constexpr uint32_t ID_SEQ_EDIT_CUT = 57635;
constexpr uint32_t ID_SEQ_EDIT_PASTE = 57637;
constexpr uint32_t ID_SEQ_EDIT_SELECT_ALL = 57642;
constexpr uint32_t ID_SEQ_EDIT_UNDO = 57643;
constexpr uint32_t ID_SEQ_EDIT_REDO = 57644;
constexpr uint32_t ID_SEQ_EDIT_PASTE_SPECIAL = 22457;
constexpr uint32_t ID_SEQ_EDIT_SELECT = 22458;
constexpr uint32_t ID_SEQ_EDIT_PROGRAM_CHANGE = 22464;
constexpr uint32_t ID_SEQ_EDIT_VELOCITY_DURATION = 22465;
constexpr uint32_t ID_SEQ_EDIT_DRUM_PATTERN = 22466;
constexpr uint32_t ID_SEQ_OPTIONS_TRACK = 22419;
constexpr uint32_t ID_SEQ_OPTIONS_INSTRUMENT_SETTINGS = 22468;
// View > Show Track 0: the overview's (the other sequence views leave it out of their menu).
constexpr uint32_t ID_VIEW_SHOW_TRACK0 = 32895;
// The Overlap Notes switch of the sequencer views (no menu text of its own).
constexpr uint32_t ID_SEQ_OVERLAP_NOTES = 57350;

// New views of the sequence: View > New MIDI View... (Ctrl+I), Window > New Window, and
// Window > Piano Roll, Event List, Overview, Karaoke View (view kind = id - 33130).
constexpr uint32_t ID_SEQ_NEW_MIDI_VIEW = 22411;
constexpr uint32_t ID_SEQ_WINDOW_NEW = 57648;
constexpr uint32_t ID_SEQ_WINDOW_PIANO_ROLL = 33131;
constexpr uint32_t ID_SEQ_WINDOW_KARAOKE = 33134;
constexpr uint32_t kWindowViewKindBase = 33130;

// Options > Snap to.
constexpr uint32_t ID_SNAP_NOTHING = 22401;
constexpr uint32_t ID_SNAP_WHOLE = 22402;
constexpr uint32_t ID_SNAP_HALF = 22403;
constexpr uint32_t ID_SNAP_EIGHTH = 22404;
constexpr uint32_t ID_SNAP_EIGHTH_TRIPLET = 22405;
constexpr uint32_t ID_SNAP_QUARTER = 22406;
constexpr uint32_t ID_SNAP_SIXTEENTH = 22407;
constexpr uint32_t ID_SNAP_SIXTEENTH_TRIPLET = 22408;
constexpr uint32_t ID_SNAP_32ND = 22409;
constexpr uint32_t ID_SNAP_32ND_TRIPLET = 22410;

// Options > Velocity Format and Time Format.
constexpr uint32_t ID_VELOCITY_FORMAT_VALUE = 22414;
constexpr uint32_t ID_VELOCITY_FORMAT_PERCENT = 22415;
constexpr uint32_t ID_TIME_FORMAT_TICKS = 22416;
constexpr uint32_t ID_TIME_FORMAT_MEASURE = 22417;

}  // namespace vuvoze
