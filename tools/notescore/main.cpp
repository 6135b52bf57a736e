// vuvoze_notescore: the note accuracy of a recognised score against the truth of its page.
//   vuvoze_notescore SCORE.vez TRUTH.txt [--missed]
//       (with the ties' and slurs' recall and precision when the truth has them)
//   vuvoze_notescore SCORE.vez          (prints the chords as written, with their heads)
//       scores page 1 of the score, once with the score's own clefs and once with the
//       clefs of the truth
//   vuvoze_notescore --recipe "kind=chords systems=6" [--missed]
//       draws a note page, recognises it as vuvoze_recognize does and scores it
//   vuvoze_notescore --write "RECIPE" OUT.tif OUT.txt
//       draws a note page into a G4 TIFF and its truth

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "common/tool_start.h"
#include "images/image_files.h"
#include "notescore/arc_score.h"
#include "notescore/note_score.h"
#include "platform/core/memory_start.h"
#include "recognize_tool.h"

using namespace vuvoze;

namespace {

constexpr const char* kUsage =
    "usage: vuvoze_notescore SCORE.vez [TRUTH.txt [--missed]] | --recipe RECIPE [--missed] | --write RECIPE "
    "OUT.tif OUT.txt\n";

int Score(const std::string& vez, const std::string& truthText, bool missed) {
  std::vector<pagegen::NoteStaffTruth> staves;
  std::vector<pagegen::ChordTruth> chords;
  if (!pagegen::ParseNoteTruth(truthText, &staves, &chords)) {
    std::fprintf(stderr, "vuvoze_notescore: the truth is malformed\n");
    return 1;
  }
  const std::vector<notescore::ScoredNote> truth = notescore::TruthNotes(chords);
  for (const bool truthClefs : {false, true}) {
    notescore::ReadOptions options;
    if (truthClefs) options.truthClefs = &staves;
    std::vector<notescore::ScoredNote> notes;
    std::string error;
    if (!notescore::ReadScoreFile(vez, options, &notes, &error)) {
      std::fprintf(stderr, "vuvoze_notescore: %s\n", error.c_str());
      return 1;
    }
    const notescore::NoteScore s = notescore::MatchNotes(truth, notes);
    std::printf("%s\n", truthClefs ? "clefs of the truth:" : "clefs of the score:");
    std::fputs(notescore::ScoreText(s).c_str(), stdout);
    if (missed && truthClefs) std::fputs(notescore::MismatchText(s).c_str(), stdout);
  }
  // The ties and slurs of a truth that has them.
  std::vector<pagegen::ArcTruth> arcs;
  if (pagegen::ParseArcTruth(truthText, &arcs) && !arcs.empty()) {
    std::vector<notescore::ScoredArc> found;
    std::string error;
    if (!notescore::ReadOpenedScore(
            vez, [&](ScoreHeader* h) { found = notescore::ReadScoreArcs(h); }, &error)) {
      std::fprintf(stderr, "vuvoze_notescore: %s\n", error.c_str());
      return 1;
    }
    // An arc's ends are met within a line spacing (the page's dpi / 15).
    pagegen::PageTruth page;
    const int reach = pagegen::ParseTruth(truthText, &page) && page.dpi > 0 ? page.dpi / 15 : 20;
    for (const pagegen::ArcKind kind : {pagegen::ArcKind::kTie, pagegen::ArcKind::kSlur}) {
      const notescore::ArcScore a = notescore::MatchArcs(arcs, found, kind, reach);
      std::printf("%s: truth %d written %d found %d recall %.3f precision %.3f\n",
                  kind == pagegen::ArcKind::kTie ? "ties" : "slurs", a.truth, a.recognised, a.matched, a.recall(),
                  a.precision());
    }
  }
  return 0;
}

int Write(const pagegen::NotePage& page, const std::string& tif, const std::string& txt) {
  if (SaveImageFile(tif, page.page.image.get(), kFormatTiffG4) != 0) {
    std::fprintf(stderr, "vuvoze_notescore: cannot write %s\n", tif.c_str());
    return 1;
  }
  std::ofstream out(txt);
  out << pagegen::NoteTruthText(page);
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  KeepLargeBuffersForReuse();  // before any thread starts
  QCoreApplication app(argc, argv);
  tools::CleanUpKilledSaves();
  if (tools::AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  bool missed = false;
  std::string recipe, writeRecipe, out1, out2;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--missed")
      missed = true;
    else if (a == "--recipe" && i + 1 < argc)
      recipe = argv[++i];
    else if (a == "--write" && i + 3 < argc) {
      writeRecipe = argv[++i];
      out1 = argv[++i];
      out2 = argv[++i];
    } else if (!a.empty() && a[0] != '-')
      files.push_back(a);
    else
      files.clear(), recipe.clear(), writeRecipe.clear(), i = argc;
  }
  try {
    if (!writeRecipe.empty()) return Write(pagegen::MakeNotePage(pagegen::ParseNoteRecipe(writeRecipe)), out1, out2);
    if (!recipe.empty()) {
      const pagegen::NotePage page = pagegen::MakeNotePage(pagegen::ParseNoteRecipe(recipe));
      QTemporaryDir dir;
      const std::string tif = dir.filePath("page.tif").toStdString(), txt = dir.filePath("page.txt").toStdString();
      const std::string vez = dir.filePath("page.vez").toStdString();
      if (!dir.isValid() || Write(page, tif, txt) != 0) return 1;
      recognize::Options options;
      options.output = vez;
      options.pages = {tif};
      std::ostringstream log;
      if (recognize::Run(options, log) != 0) {
        std::fputs(log.str().c_str(), stderr);
        return 1;
      }
      return Score(vez, pagegen::NoteTruthText(page), missed);
    }
    if (files.size() == 1) {
      // The chords as written: where they stand, their value, voice, stem flags and beam.
      std::vector<notescore::ScoredChord> chords;
      std::string error;
      if (!notescore::ReadScoreFileChords(files[0], {}, &chords, &error)) {
        std::fprintf(stderr, "vuvoze_notescore: %s\n", error.c_str());
        return 1;
      }
      for (const notescore::ScoredChord& c : chords) {
        std::printf("chord staff %d measure %d onset %d value %d voice %d flags %02x beam %02x group %d x %d heads",
                    c.staff, c.measure, c.onset, c.value, c.voice, c.stemFlags, c.beamCode, c.beamGroup, c.stemLeft);
        // Each head: its position code and accidental byte.
        for (const notescore::ScoredHead& n : c.heads) std::printf(" %d/%02x", n.position, n.accidental);
        std::printf("\n");
      }
      return 0;
    }
    if (files.size() == 2) {
      std::ifstream in(files[1]);
      std::stringstream text;
      text << in.rdbuf();
      if (!in) {
        std::fprintf(stderr, "vuvoze_notescore: cannot read %s\n", files[1].c_str());
        return 1;
      }
      return Score(files[0], text.str(), missed);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vuvoze_notescore: %s\n", e.what());
    return 1;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
