// The score clipboard's reader over arbitrary bytes: a content that fails the check changes
// nothing of the score it would be pasted into; one that passes is pasted (symbols at a staff,
// systems after the first, a score-part after the first), after which the score still saves
// and reads again.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "document/score_clipboard.h"
#include "document/vez_test_score.h"
#include "midi/drum_tracks.h"
#include "platform/core/ui.h"
#include "scorecontext/score_context.h"
#include "scorefile/vez_file.h"
#include "silent_ui.h"
#include "store/selection.h"
#include "store/store.h"

namespace {

// The score every content is pasted into: one system of two staves holding every record kind,
// as a score file (two staves, so that what joins staves is pasted; a larger score only makes
// each run read and save more).
const std::string& ScoreFile() {
  static const std::string bytes = [] {
    vuvoze::test::VezTestScore score(vuvoze::test::ScoreShape{1, 1, 1, 2});
    std::string out;
    if (!score.ok || !vuvoze::EncodeVEZ(*score.context, score.drums, out)) __builtin_trap();
    return out;
  }();
  return bytes;
}

// What the score saves as once read from its file: what every refused content must leave.
// Made once (reading and saving the score is half a run's work).
const std::string& SavedScore() {
  static const std::string bytes = [] {
    vuvoze::CScoreStore* store = vuvoze::CreateScoreStore();
    std::string out;
    {
      vuvoze::CScoreContext context(store, nullptr);
      vuvoze::DrumTrackList drums;
      if (!vuvoze::LoadVEZFromMemory(context, drums, ScoreFile(), "clip.vez") || !vuvoze::EncodeVEZ(context, drums, out))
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
  const std::span<const uint8_t> content(data, size);
  vuvoze::CScoreStore* store = vuvoze::CreateScoreStore();
  if (!store) __builtin_trap();
  {
    vuvoze::CScoreContext context(store, nullptr);
    vuvoze::DrumTrackList drums;
    if (!vuvoze::LoadVEZFromMemory(context, drums, ScoreFile(), "clip.vez")) __builtin_trap();
    vuvoze::ScoreHeader* h = context.GetScore();
    const std::string& before = SavedScore();
    if (!h) __builtin_trap();
    const int styles = context.m_TextStyles.Count();
    vuvoze::ClipboardStyles read;
    size_t body = 0;
    const int kind = vuvoze::ReadClipboardTextStyles(&context, content, read, &body);
    if (kind == 0) {
      std::string after;
      if (vuvoze::CheckClipboardBytes(content)) __builtin_trap();
      if (!vuvoze::EncodeVEZ(context, drums, after) || after != before) __builtin_trap();
      if (context.m_TextStyles.Count() != styles) __builtin_trap();
    } else {
      vuvoze::DescendToStaff(h, vuvoze::kEditRow);
      const vuvoze::Rect16 staff = *vuvoze::GetStaffRect(h, vuvoze::kEditRow);
      bool rest = false;
      if (kind == vuvoze::kClipSymbols)
        vuvoze::PasteSymbols(context, content, body, {staff.left + 10, staff.top + 10}, true, nullptr, read, &rest);
      else if (kind == vuvoze::kClipSystem)
        vuvoze::PasteSystems(context, content, body, {staff.left, 0x7FFF}, read);
      else
        vuvoze::PastePart(context, content, body, 1, read);
      std::string after;
      if (vuvoze::EncodeVEZ(context, drums, after)) {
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
