// The time base of a sequence at a time (ticks per whole note and per second, the metre),
// and Options > File Settings, which edits the tempo, time base, metre, key and instrument
// names at time 0.

#include <algorithm>
#include <cstdlib>

#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/sequence_views.h"
#include "midi/sequencer_hooks.h"

namespace vuvoze {
namespace {

constexpr uint64_t kMicrosPerSecond = 1000000;
constexpr uint64_t kMicrosPerMinute = 60000000;
constexpr int kKeyIndexOffset = 7;  // index 0 seven flats, 7 none, 14 seven sharps
// Denominators are stored as powers of two: 2 is a quarter, 3 an eighth, 1 a half.
constexpr int kQuarterPower = 2;

// Beats a minute in the metre's beat unit from microseconds a quarter, and back.
unsigned BeatsPerMinute(uint32_t tempo, int denominator) {
  if (tempo == 0) return 0;
  uint64_t quarters = (tempo / 2 + kMicrosPerMinute) / tempo;
  uint64_t beats = denominator >= kQuarterPower ? quarters << (denominator - kQuarterPower)
                                                : quarters >> (kQuarterPower - denominator);
  return unsigned(std::min<uint64_t>(beats, UINT32_MAX));
}

// The right shift drops the remainder, so 241 eighths become 120 quarters and a single eighth
// becomes 0, which ApplyFileSettings takes as no tempo to set.
uint32_t QuarterBeats(unsigned beats, int denominator) {
  return denominator >= kQuarterPower ? beats >> (denominator - kQuarterPower) : beats << (kQuarterPower - denominator);
}

}  // namespace

// Element 1 of each document pair holds the values at the given time and element 0 those at time
// 0. A zero tempo, numerator or denominator asks for the song's own value at that time.
void CMidiSong::UpdateTimeBase(int32_t time, uint32_t tempo, uint8_t numerator, uint8_t denominator) {
  CMidDoc& doc = *m_pDoc;
  if (tempo == 0) {
    tempo = kDefaultTempoQuarter;
    GetTempo(&tempo, time);
  }
  uint64_t whole = uint64_t(tempo) * 4;
  if (whole == 0) whole = kDefaultTempoWhole;
  // One rate is kept and the other follows from the tempo. In absolute time the ticks per second
  // are kept; otherwise the ticks per whole note are: 1920 of them at 500000 microseconds a
  // quarter, or 2000000 a whole note, come to 960 ticks per second.
  if (doc.m_bAbsoluteTime) {
    if (doc.m_nTicksPerSecond[1] == 0) doc.m_nTicksPerSecond[1] = doc.m_nTicksPerSecond[0];
    uint64_t perWhole = (uint64_t(doc.m_nTicksPerSecond[1]) * whole + kMicrosPerSecond / 2) / kMicrosPerSecond;
    doc.m_nTicksPerWhole[1] = uint32_t(std::min<uint64_t>(perWhole, UINT32_MAX));
  } else {
    if (doc.m_nTicksPerWhole[1] == 0) doc.m_nTicksPerWhole[1] = doc.m_nTicksPerWhole[0];
    uint64_t perSecond = (uint64_t(doc.m_nTicksPerWhole[1]) * kMicrosPerSecond + kMicrosPerSecond / 2) / whole;
    doc.m_nTicksPerSecond[1] = uint32_t(std::min<uint64_t>(perSecond, UINT32_MAX));
  }
  // One missing part replaces both, so a numerator passed with a zero denominator is not used.
  if (numerator == 0 || denominator == 0) GetTimeSignature(&numerator, &denominator, nullptr, nullptr, time);
  doc.m_nNumerator[1] = numerator;
  doc.m_nDenominator[1] = denominator;
  if (time == 0) {
    doc.m_nTicksPerSecond[0] = doc.m_nTicksPerSecond[1];
    doc.m_nTicksPerWhole[0] = doc.m_nTicksPerWhole[1];
    doc.m_nNumerator[0] = doc.m_nNumerator[1];
    doc.m_nDenominator[0] = doc.m_nDenominator[1];
  }
}

FileSettingsValues CMidiSong::GetFileSettings() const {
  FileSettingsValues values;
  int8_t key = 0;
  uint8_t minor = 0;
  if (const CMidiTrack* track = GetTrack(0)) track->GetKeySignature(&key, &minor, 0);
  uint8_t numerator = 4, denominator = 2;
  GetTimeSignature(&numerator, &denominator, nullptr, nullptr, 0);
  uint32_t tempo = kDefaultTempoQuarter;
  GetTempo(&tempo, 0);
  values.nTempo = BeatsPerMinute(tempo, denominator);
  uint32_t perWhole = m_pDoc->m_nTicksPerWhole[0];
  // The dialog shows ticks per quarter, the document stores ticks per whole note: 1920 is shown as
  // 480.
  values.strTimeBase = std::to_string(perWhole ? perWhole / 4 : CMidiFileHeader::kDefaultDivision);
  values.nNumeratorIndex = numerator - 1;
  values.nDenominatorIndex = denominator;
  values.nKeyIndex = std::clamp(key + kKeyIndexOffset, 0, 2 * kKeyIndexOffset);
  values.bMinor = minor != 0;
  values.nInstrumentSet = m_pDoc->Env().Devices.GetPortInstrumentSet(0, 0);
  return values;
}

// Compares with what the dialog showed, not with the song, so untouched fields lose nothing to
// rounding: a tempo of 510000 is shown as 118, and writing 118 back would make it 508475. Returns
// whether the document was changed.
bool CMidiSong::ApplyFileSettings(const FileSettingsValues& shown, const FileSettingsValues& chosen) {
  CMidDoc& doc = *m_pDoc;
  bool changed = false;
  if (chosen.nKeyIndex != shown.nKeyIndex || chosen.bMinor != shown.bMinor) {
    SetKeySignature(int8_t(chosen.nKeyIndex - kKeyIndexOffset), chosen.bMinor, 0);
    changed = true;
  }
  // The clocks and thirty-seconds have no field in the dialog and are read here to be carried over
  // into the new time signature.
  uint8_t clocks = 0, thirtySeconds = 0, numerator = 4, denominator = 2;
  GetTimeSignature(&numerator, &denominator, &clocks, &thirtySeconds, 0);
  if (chosen.nNumeratorIndex != shown.nNumeratorIndex || chosen.nDenominatorIndex != shown.nDenominatorIndex) {
    SetTimeSignature(uint8_t(chosen.nNumeratorIndex + 1), uint8_t(chosen.nDenominatorIndex), clocks, thirtySeconds, 0);
    changed = true;
  }
  if (chosen.nTempo != shown.nTempo) {
    // The chosen denominator counts, since the tempo is in beats of the metre picked in the same
    // dialog.
    uint32_t quarters = QuarterBeats(chosen.nTempo, chosen.nDenominatorIndex);
    if (quarters != 0) {
      SetTempo(uint32_t((quarters / 2 + kMicrosPerMinute) / quarters), 0);
      if (doc.m_pLinkedScore) doc.SetScoreTempo(int(quarters));
      changed = true;
    }
  }
  char* end = nullptr;
  unsigned long perQuarter = std::strtoul(chosen.strTimeBase.c_str(), &end, 10);
  // Text after the digits leaves end short of the terminator and is refused; an empty entry parses
  // as 0 and is refused too.
  if (end && *end == '\0' && perQuarter != 0 && perQuarter <= CMidiFileHeader::kMaxDivision &&
      perQuarter * 4 != doc.m_nTicksPerWhole[0]) {
    // Event times stay: the song plays faster or slower.
    doc.SetTicksPerWhole(uint32_t(perQuarter * 4));
    ComputeFileDivision();
    changed = true;
  }
  // Applied before the early return, so a new instrument set alone takes effect without a view
  // update or the modified flag.
  doc.Env().Devices.SetAllInstrumentSets(chosen.nInstrumentSet);
  if (!changed) return false;
  doc.RebuildMeasureMap();
  CMidUpdateHint hint;
  hint.m_nEndTime = doc.m_nTimeEnd;
  doc.UpdateViews(nullptr, kHintSongLength, &hint);
  doc.NotifyTransport(kNotifyTiming);
  doc.SetModifiedFlag(true);
  return true;
}

void CMidiSong::EditFileSettings() {
  FileSettingsValues shown = GetFileSettings();
  FileSettingsValues chosen = shown;
  if (!SequencerUi().RunFileSettingsDialog(*m_pDoc, chosen)) return;
  ApplyFileSettings(shown, chosen);
}

}  // namespace vuvoze
