#pragma once
// What lists and dialogs show of a MIDI program or a drum key in a naming system, and of an
// instrument template's sound: the name, or "- n -" (the number counted from 1) where the
// system has none.

#include <string>

#include "store/score_tables.h"

namespace vuvoze {

class CInstrumentNames;

// The name of program 0-127 in instrument naming system 0-5, at most 63 characters.
std::string GetInstrumentNameString(const CInstrumentNames& names, int program, int nameSet);
// The name of drum key 0-127 in drum naming system 6-11 (a system below 6 is read as General
// MIDI drums, 7), at most 63 characters.
std::string GetDrumNameString(const CInstrumentNames& names, int note, int nameSet);

// Entry `entry` of the table: its program in the table's instrument naming system, or its
// drum key in the table's drum naming system. Empty for an entry the table does not hold.
std::string GetInstrumentText(const InstrumentTemplateTable& table, int entry, const CInstrumentNames& names);
std::string GetDrumText(const InstrumentTemplateTable& table, int entry, const CInstrumentNames& names);

}  // namespace vuvoze
