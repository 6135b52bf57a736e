// The undo temporary files over arbitrary bytes: a snapshot read back for a score either
// does not fit it (the score unchanged) or is written into it, after which what the score
// saves reads again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/vez_test_score.h"
#include "midi/drum_tracks.h"
#include "platform/core/ui.h"
#include "scorecontext/score_context.h"
#include "scorefile/vez_file.h"
#include "silent_ui.h"
#include "store/store_blocks.h"
#include "store/undo_files.h"

namespace {

// The score every snapshot is tried on: one system of two staves holding every record kind,
// as a score file. A snapshot is the staves' blocks in walk order, so two staves reach every
// check of its layout; a larger score only makes each run read and save more.
const std::string& ScoreFile() {
  static const std::string bytes = [] {
    vuvoze::test::VezTestScore score(vuvoze::test::ScoreShape{1, 1, 1, 2});
    std::string out;
    if (!score.ok || !vuvoze::EncodeVEZ(*score.context, score.drums, out)) __builtin_trap();
    return out;
  }();
  return bytes;
}

// Encodes the score of a store; false when it does not save.
bool Encode(vuvoze::CScoreContext& context, const vuvoze::DrumTrackList& drums, std::string* out) {
  return vuvoze::EncodeVEZ(context, drums, *out);
}

// What the score saves as once read from its file: what every refused snapshot must leave.
// Made once (reading and saving the score is half a run's work).
const std::string& SavedScore() {
  static const std::string bytes = [] {
    vuvoze::CScoreStore* store = vuvoze::CreateScoreStore();
    std::string out;
    {
      vuvoze::CScoreContext context(store, nullptr);
      vuvoze::DrumTrackList drums;
      if (!vuvoze::LoadVEZFromMemory(context, drums, ScoreFile(), "undo.vez") || !Encode(context, drums, &out))
        __builtin_trap();
    }
    vuvoze::DestroyScoreStore(store);
    return out;
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::SilentUi ui;
  static bool installed = (vuvoze::SetUserInterface(&ui), true);
  (void)installed;
  vuvoze::CScoreStore* store = vuvoze::CreateScoreStore();
  if (!store) __builtin_trap();
  {
    vuvoze::CScoreContext context(store, nullptr);
    vuvoze::DrumTrackList drums;
    if (!vuvoze::LoadVEZFromMemory(context, drums, ScoreFile(), "undo.vez")) __builtin_trap();
    vuvoze::ScoreHeader* h = context.GetScore();
    const std::string& before = SavedScore();
    if (!h) __builtin_trap();
    vuvoze::ScoreSnapshot snapshot;
    if (!vuvoze::PrepareScoreSnapshot(store, h, std::vector<uint8_t>(data, data + size), snapshot)) {
      std::string after;
      if (!Encode(context, drums, &after) || after != before) __builtin_trap();  // nothing changed
    } else {
      vuvoze::RestoreScoreSnapshot(snapshot);
      std::string after;
      if (Encode(context, drums, &after)) {
      vuvoze::CScoreStore* again = vuvoze::CreateScoreStore();
      {
        vuvoze::CScoreContext reread(again, nullptr);
        vuvoze::DrumTrackList drumsAgain;
        if (!vuvoze::LoadVEZFromMemory(reread, drumsAgain, after, "again.vez")) __builtin_trap();
      }
      vuvoze::DestroyScoreStore(again);
      }
    }
  }
  vuvoze::DestroyScoreStore(store);
  return 0;
}
