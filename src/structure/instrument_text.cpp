/*
 * Turns a program, a drum key or a template entry into display text: the template functions pick
 * the entry and its naming system and hand over to the name functions, which ask CInstrumentNames
 * and put the number where the answer is empty.
 */
#include "structure/instrument_text.h"

#include "midi/instrument_names.h"

namespace vuvoze {
namespace {

constexpr int kGeneralMidiDrums = 7;

// The number is zero-based, so an unnamed program 0 reads "- 1 -".
std::string NameOrNumber(std::string name, int number) {
  return name.empty() ? "- " + std::to_string(number + 1) + " -" : name;
}

// A negative index or one at or past Count() gives null, which the callers turn into an empty
// string.
const InstrumentEntry* EntryOf(const InstrumentTemplateTable& table, int entry) {
  return entry >= 0 && entry < table.Count() ? &table.m_aEntry[entry] : nullptr;
}

}  // namespace

std::string GetInstrumentNameString(const CInstrumentNames& names, int program, int nameSet) {
  return NameOrNumber(names.LookupInstrumentName(program, nameSet), program);
}

std::string GetDrumNameString(const CInstrumentNames& names, int note, int nameSet) {
  // The systems below the drum systems name no drums: General MIDI's drums stand in for them.
  if (nameSet < kGeneralMidiDrums) nameSet = kGeneralMidiDrums;
  return NameOrNumber(names.LookupDrumName(note, nameSet), note);
}

std::string GetInstrumentText(const InstrumentTemplateTable& table, int entry, const CInstrumentNames& names) {
  const InstrumentEntry* e = EntryOf(table, entry);
  return e ? GetInstrumentNameString(names, e->m_nProgram, table.m_nNameSet) : std::string();
}

std::string GetDrumText(const InstrumentTemplateTable& table, int entry, const CInstrumentNames& names) {
  const InstrumentEntry* e = EntryOf(table, entry);
  return e ? GetDrumNameString(names, e->m_nProgram, table.m_nDrumNameSet) : std::string();
}

}  // namespace vuvoze
