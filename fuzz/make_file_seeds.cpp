// Writes the seed corpora of the fuzz targets of the program's own files, each written by
// the program's own writer: the instrument-template file (the built-in table), a custom
// instrument-name file (the General MIDI names), a settings file (numbers, texts and blocks
// as the program keeps them) and the undo snapshots of two scores (their staff blocks as an
// undo step keeps them). Usage: make_file_seeds <fuzz/corpus folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "document/vez_test_score.h"
#include "midi/instrument_names.h"
#include "platform/core/profile.h"
#include "store/score_tables.h"
#include "store/store_blocks.h"
#include "store/undo_files.h"
#include "structure/instrument_file.h"

namespace fs = std::filesystem;
using namespace vuvoze;

namespace {

bool Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return bool(out);
}

bool InstrumentTemplates(const fs::path& folder) {
  auto table = std::make_unique<InstrumentTemplateTable>();
  if (!LoadDefaultInstruments(table.get())) return false;
  const std::string full = FormatInstrumentTemplateFile(*table);
  table->m_nCount = 2;
  const std::string two = FormatInstrumentTemplateFile(*table);
  // The reader also takes lines ended by LF alone.
  std::string lf = two;
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  return Write(folder / "built_in.def", full) && Write(folder / "two.def", two) && Write(folder / "two_lf.def", lf);
}

bool InstrumentNames(const fs::path& folder) {
  CInstrumentNames names;
  names.ResetCustomInstrumentNames();
  names.SetCustomInstrumentName(0, "Grand Piano, left hand");
  names.SetCustomDrumName(36, "Kick");
  return names.SaveCustomInstrumentNames(kCustomInstrumentSet, kCustomDrumSet, (folder / "custom.ini").string()) &&
         names.SaveCustomInstrumentNames(0, kFirstDrumSet, (folder / "general_midi.ini").string());
}

bool Settings(const fs::path& folder) {
  const fs::path path = folder / "settings.ini";
  profile::SetFilePath(path.string());
  profile::WriteInt("Settings", "Version", 93);
  profile::WriteInt("Recognition", "Threshold", -12);
  profile::WriteString("Recent File List", "File1", "/home/me/scores/a \"quoted\" name.vez");
  profile::WriteString("Directories", "Scores", "/home/me/scores");
  profile::WriteBinary("Settings", "WindowRect", {0x10, 0, 0x20, 0, 0x00, 0x04, 0x00, 0x03});
  profile::WriteBinary("Palettes", "Layout", std::vector<uint8_t>(52, 0x81));
  profile::WriteBinary("Bars-Bar0", "State", {0, 0, 0, 0xFF, 0, 1, 2, 3});
  const bool ok = profile::Flush();
  profile::SetFilePath({});
  return ok;
}

bool UndoSnapshots(const fs::path& folder) {
  // The fuzz target's score has one system of two staves: "two_staves" fits it, "one_staff"
  // is one block short.
  for (const auto& [name, shape] : {std::pair{"one_staff", test::ScoreShape{1, 1, 1, 1}},
                                    std::pair{"two_staves", test::ScoreShape{1, 1, 1, 2}}}) {
    test::VezTestScore score(shape);
    std::vector<uint8_t> bytes;
    if (!score.ok || !CaptureScoreSnapshot(score.score.header, bytes)) return false;
    if (!Write(folder / name, std::string(bytes.begin(), bytes.end()))) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_file_seeds <corpus folder>\n");
    return 2;
  }
  const fs::path root = argv[1];
  int failures = 0;
  for (const auto& [name, write] :
       {std::pair{"instrument_templates", &InstrumentTemplates}, std::pair{"instrument_names", &InstrumentNames},
        std::pair{"settings", &Settings},
        std::pair{"undo_snapshot", &UndoSnapshots}}) {
    fs::create_directories(root / name);
    if (!write(root / name)) {
      std::fprintf(stderr, "make_file_seeds: the %s seeds could not be written\n", name);
      ++failures;
    }
  }
  return failures ? 1 : 0;
}
