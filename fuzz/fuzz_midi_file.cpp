// The MIDI file reader over arbitrary bytes: read into a sequence document, rebuild its
// measure map, write it back in the form it was read in, and read what was written again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "midi/mid_doc.h"
#include "platform/core/ui_recorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vuvoze::ScriptedUi* ui = [] {
    auto* scripted = new vuvoze::ScriptedUi;
    vuvoze::SetUserInterface(scripted);
    return scripted;
  }();
  static vuvoze::CMidDoc* doc = new vuvoze::CMidDoc;
  ui->Clear();
  doc->DeleteContents();
  if (!doc->m_Song.ReadMidiData({data, size}, "fuzz.mid")) return 0;
  doc->RebuildMeasureMap();
  std::vector<uint8_t> written;
  if (!doc->m_Song.WriteMidiData(doc->SaveMode(), written)) return 0;
  doc->DeleteContents();
  if (!doc->m_Song.ReadMidiData(written, "written.mid")) __builtin_trap();  // our own output must read
  return 0;
}
