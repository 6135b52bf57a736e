// The MIDI file reader over arbitrary bytes: read into a sequence document, rebuild its
// measure map, write it back in the form it was read in, and read what was written again.
//
// Every input is read whole. Only songs of at most kMaxWholeNotes whole notes go on to the
// measure map and the writer: one huge delta time makes a song of up to 65,535 measures,
// whose map and writer walks cost milliseconds an input and exercise nothing that a shorter
// song does not.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "midi/mid_doc.h"
#include "platform/core/ui_recorder.h"

namespace {

constexpr int64_t kMaxWholeNotes = 2048;

}  // namespace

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
  if (!doc->m_Song.ReadMidiData({data, size}, "fuzz.mid")) return 0;
  int64_t perWhole = doc->m_nTicksPerWhole[1] ? doc->m_nTicksPerWhole[1] : 1;
  if (doc->m_nSongLength / perWhole > kMaxWholeNotes) return 0;
  doc->RebuildMeasureMap();
  std::vector<uint8_t> written;
  if (!doc->m_Song.WriteMidiData(doc->SaveMode(), written)) return 0;
  doc->DeleteContents();
  if (!doc->m_Song.ReadMidiData(written, "written.mid")) __builtin_trap();  // our own output must read
  // Everything an input allocated is freed before the next one, so libFuzzer's leak check
  // (which re-runs an input whose mallocs outnumber its frees) is not set off by the
  // document simply keeping the last song.
  doc->DeleteContents();
  ui->Clear();
  return 0;
}
