// Writes the seed corpus of the score clipboard's reader (fuzz/corpus/clipboard): the
// contents the copy side writes for the symbols of two staves, for a whole system and for a
// whole score-part of the tests' score that holds every record kind.
//   make_clipboard_seeds <folder>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "document/score_clipboard.h"
#include "document/vez_test_score.h"
#include "store/selection.h"
#include "store/store.h"

namespace {

bool Write(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out) && !bytes.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_clipboard_seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  vuvoze::test::VezTestScore score(vuvoze::test::ScoreShape{1, 1, 1, 2});
  if (!score.ok) return 1;
  vuvoze::ScoreHeader* h = score.score.header;
  vuvoze::CScoreContext& context = *score.context;
  bool ok = true;
  // The records of both staves of the first system.
  vuvoze::ClearAllSelectionMarks(h);
  for (int t = 0; t < 2; ++t) {
    if (!vuvoze::test::EnterStaff(h, vuvoze::kEditRow, 0, 0, 0, t)) return 1;
    vuvoze::StaffBlock* sb = h->m_aRow[vuvoze::kEditRow].m_pStaff;
    vuvoze::SelectVoiceRange(sb, 0, sb->m_nLastRecord, nullptr, true, true);
  }
  ok = Write(folder, "symbols", vuvoze::CopySelectionBytes(context)) && ok;
  vuvoze::ClearAllSelectionMarks(h);
  if (!vuvoze::test::EnterStaff(h, vuvoze::kEditRow, 0, 0, 0, 0)) return 1;
  vuvoze::SetLevelSelection(h, 128, true);
  ok = Write(folder, "system", vuvoze::CopySelectionBytes(context)) && ok;
  vuvoze::ClearAllSelectionMarks(h);
  vuvoze::SetLevelSelection(h, 32, true);
  ok = Write(folder, "part", vuvoze::CopySelectionBytes(context)) && ok;
  return ok ? 0 : 1;
}
