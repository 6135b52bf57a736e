// Writes the seed corpus of the VEZ reader (fuzz/corpus/vez_reader): one file of every
// version read, from the test-side encoder, in both magics, and two scores of the newest
// version holding every record kind, from the tests' score builder.
//   make_vez_seeds <folder>
#include <cstdio>
#include <fstream>
#include <string>

#include "document/old_vez_encoder.h"
#include "scorefile/vez_file.h"
#include "document/vez_test_score.h"

namespace {

bool Write(const std::string& folder, const std::string& name, const std::string& bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out << bytes;
  return bool(out);
}

bool IsReadVersion(int v) { return (v >= 264 && v <= 265) || (v >= 271 && v <= 276) || (v >= 281 && v <= 299); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_vez_seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  vuvoze::test::OldVezEncoder encoder;
  for (int v = 264; v <= 299; ++v)
    if (IsReadVersion(v) && !Write(folder, "v" + std::to_string(v) + ".vez", encoder.Encode(v))) return 1;
  if (!Write(folder, "emnf272.vez", encoder.Encode(272, "EMNF"))) return 1;
  for (const auto& [name, shape] : {std::pair{"every_kind.vez", vuvoze::test::ScoreShape{1, 1, 1, 1}},
                                    std::pair{"two_parts.vez", vuvoze::test::ScoreShape{2, 1, 2, 2}}}) {
    vuvoze::test::VezTestScore score(shape);
    std::string bytes;
    if (!score.ok || !vuvoze::EncodeVEZ(*score.context, score.drums, bytes) || !Write(folder, name, bytes)) return 1;
  }
  return 0;
}
