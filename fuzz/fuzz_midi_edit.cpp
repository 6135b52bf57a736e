// The sequence clipboard's reader over arbitrary bytes: a block read whole is pasted into a
// sequence of a few tracks, undone and redone; a damaged one must leave the sequence as it was.
//
// Pasting lengthens the song to the latest pasted time, and the measure map follows the
// song's length: only blocks whose times stay within kMaxTicks are pasted (a later time only
// makes a longer map, whose build exercises nothing a shorter one does not).
#include <cstddef>
#include <cstdint>
#include <string>

#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/sequence_clipboard.h"
#include "platform/core/ui_recorder.h"

namespace {

constexpr int32_t kMaxTicks = 1024 * 384;
constexpr int kTracks = 4;

long EventCount(const vuvoze::CMidiSong& song) {
  long n = 0;
  for (const auto& track : song.m_Tracks) n += track ? track->m_Events.GetCount() : 0;
  return n;
}

bool Short(const vuvoze::MidiEditBlock& block) {
  for (const vuvoze::MidiEditRecord& record : block.records)
    if (record.pEvent->AbsTime() > kMaxTicks) return false;
  return block.header.nReference <= kMaxTicks;
}

}  // namespace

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
  doc->m_bAllowOverlap = false;
  for (int i = 0; i < kTracks; ++i) doc->m_Song.AddTrack(true, vuvoze::kNoTrack, false, false);
  doc->m_Song.m_Undo.Clear();
  doc->RebuildMeasureMap();
  const long before = EventCount(doc->m_Song);

  vuvoze::MidiEditBlock block;
  std::string reason;
  if (!vuvoze::ReadMidiEditBlock({data, size}, block, &reason)) {
    if (reason.empty()) __builtin_trap();  // a refusal names its reason
  } else if (Short(block)) {
    doc->m_Song.PasteBlock(block, vuvoze::kNoTrack, 0, 0);
    doc->m_Song.m_Undo.UndoGroup(&doc->m_Song.m_Redo);
    if (EventCount(doc->m_Song) != before) __builtin_trap();  // undo gives the song back
    doc->m_Song.m_Redo.UndoGroup(&doc->m_Song.m_Undo);
  }
  doc->DeleteContents();
  ui->Clear();
  return 0;
}
