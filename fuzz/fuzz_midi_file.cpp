// The MIDI file reader over arbitrary bytes: read into a sequence document, rebuild its
// measure map, write it back in the form it was read in, and read what was written again.
//
// Every input is read whole. Only songs whose measure map can hold at most kMaxMeasures
// measures go on to the map and the writer: one huge delta time, or a tempo so fast that a
// measure lasts one tick, makes a map of up to 65,535 measures, whose build and writer walks
// cost milliseconds an input and exercise nothing that a shorter song does not.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "midi/measure_map.h"
#include "midi/mid_doc.h"
#include "midi/midi_track.h"
#include "platform/core/ui_recorder.h"

namespace {

constexpr int64_t kMaxMeasures = 1024;

// The most measures the song's map can lay out: its length over the shortest measure that any
// metre and tempo of its first track gives. A walk of the first track's events, far cheaper
// than the map itself.
int64_t MeasureBound(const vuvoze::CMidDoc& doc) {
  const vuvoze::MeasureTimeBase base = doc.GetMeasureTimeBase();
  vuvoze::MeasureSettings current;
  uint32_t shortest = vuvoze::CMeasureMap::LengthOf(current, base);
  if (const vuvoze::CMidiTrack* track = doc.m_Song.GetTrack(0)) {
    for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos)) {
      int32_t time = 0;
      uint8_t minor = 0;
      if (!track->EventAt(pos)->GetMetaValues(&time, &current.nTempo, &current.nNumerator, &current.nDenominator,
                                              &current.nKey, &minor))
        continue;
      shortest = std::min(shortest, vuvoze::CMeasureMap::LengthOf(current, base));
    }
  }
  return int64_t(doc.m_nSongLength) / std::max<uint32_t>(shortest, 1) + 2;
}

// Reads, and when the song is short enough writes and reads back; the song is left in the
// document.
void ReadWriteAndReadBack(vuvoze::CMidDoc& doc, const uint8_t* data, size_t size) {
  if (!doc.m_Song.ReadMidiData({data, size}, "fuzz.mid")) return;
  if (MeasureBound(doc) > kMaxMeasures) return;
  doc.RebuildMeasureMap();
  std::vector<uint8_t> written;
  if (!doc.m_Song.WriteMidiData(doc.SaveMode(), written)) return;
  doc.DeleteContents();
  if (!doc.m_Song.ReadMidiData(written, "written.mid")) __builtin_trap();  // our own output must read
}

}  // namespace

// One input allocates a few megabytes at most and frees all of it before the next: a
// quarantine of 16 MB still catches a use after free within an input, while the default
// 256 MB made every allocation touch fresh pages (a third of the run time went to page faults).
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vuvoze::ScriptedUi* ui = [] {
    auto* scripted = new vuvoze::ScriptedUi;
    vuvoze::SetUserInterface(scripted);
    return scripted;
  }();
  static vuvoze::CMidDoc* doc = new vuvoze::CMidDoc;
  ui->Clear();
  doc->DeleteContents();
  doc->m_bAllowOverlap = false;  // the reader turns it on for a file of overlapping notes
  ReadWriteAndReadBack(*doc, data, size);
  // Everything an input allocated is freed before the next one, so libFuzzer's leak check
  // (which re-runs an input whose mallocs outnumber its frees) is not set off by the
  // document simply keeping the last song.
  doc->DeleteContents();
  ui->Clear();
  return 0;
}
