// vuvoze_score2midi SCORE.vez OUT.mid
//
// Writes the MIDI file (format 1) of a score: the file is opened as the program opens it, its
// sequence built by the same conversion, and the sequence written as the sequencer's Save As
// writes it, in performance order (repeats, endings and jumps played out). The playback
// tables and options are the shipped ones, as in a program run without a profile. A score
// that cannot be opened, or a MIDI file that cannot be written, is reported with the file and
// the reason (exit status 1); the MIDI file is written whole or not at all.

#include <cstdio>
#include <string>

#include "common/tool_start.h"
#include "convert/playback_tables.h"
#include "convert/score_midi_service.h"
#include "document/emf_doc.h"
#include "editor/store_services.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "scorecontext/tempo_buffer.h"
#include "store/score_controller_bridge.h"

namespace {

constexpr const char* kUsage = "usage: vuvoze_score2midi SCORE.vez OUT.mid\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace vuvoze;
  tools::CleanUpKilledSaves();
  if (tools::AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // As the program's: the conversion lays out the beams it changes through the editor.
  CScoreMidiService midi(&EditorStoreServices());
  SetScoreMidi(&midi);
  SetScoreControllerBridge(&ScoreTempoRenumbering());
  int status = 0;
  {
    CEMFDoc doc;
    if (!doc.OnOpenDocument(argv[1])) {
      std::fprintf(stderr, "vuvoze_score2midi: %s could not be read\n", argv[1]);
      status = 1;
    } else {
      CMidDoc* sequence = midi.Conversion().m_Links.Find(doc.GetScoreStore(), doc.GetEditorHeader());
      if (!sequence || !sequence->m_Song.WriteMidiFile(argv[2], kWriteFormat1)) {
        std::fprintf(stderr, "vuvoze_score2midi: %s could not be written\n", argv[2]);
        status = 1;
      }
    }
  }
  SetScoreControllerBridge(nullptr);
  SetScoreMidi(nullptr);
  return status;
}
