/*
 * Prepares generated and engraved pages for the sign classifiers' tests. Both set-up functions run
 * SetUpPage on an image, check the staves it left in Geo() against the truth, then size the
 * scratch buffer that probes point into. A failed check leaves ok false and the reason in error,
 * so callers test ok before probing. ReadStartTimeSignature then chains the clef, key and time
 * searches on one probe.
 */
#include "sign_test_util.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "common/test_env.h"
#include "images/image_files.h"
#include "pagegen/print_recipe.h"
#include "recognition/classifiers/clefs.h"
#include "recognition/classifiers/key_signatures.h"
#include "recognition/classifiers/time_signatures.h"
#include "recognition/geometry/recog_page.h"

namespace vuvoze::test {

const StaveEntry& SetUpSignPage::Staff(size_t k) const { return Geo().m_pStavesTable->entries[k]; }

// The probe borrows this page's work buffer, so the page must outlive it, and probes of one page
// share the same scratch space.
SignProbe SetUpSignPage::Probe(size_t k) { return SignProbe{Geo(), Staff(k), work.data()}; }

SignProbe EngravedSignPage::Probe(size_t k) {
  return SignProbe{Geo(), Geo().m_pStavesTable->entries[k], work.data()};
}

EngravedSignPage SetUpEngravedSignPage(const std::string& name, const std::string& variant) {
  constexpr int kSystems = 13;
  EngravedSignPage s;
  const std::string base = std::string("engraved/") + name;
  std::ifstream in(JoinPath(VUVOZE_TEST_DATA_DIR, base + ".txt"));
  // A file that cannot be opened yields no lines, so it fails the count check below as 0 systems.
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') s.truth.push_back(line);
  if (s.truth.size() != size_t(kSystems)) {
    s.error = name + ": " + std::to_string(s.truth.size()) + " systems in the truth";
    return s;
  }
  int format = 0;
  const ShellPtr shell = LoadImageFile(JoinPath(VUVOZE_TEST_DATA_DIR, base + ".tif"), &format);
  if (!shell || GetListCount(shell.get()) != 1) {
    s.error = name + ": the page did not load";
    return s;
  }
  const ImagePtr printed = pagegen::PrintVariant(*GetListItem(shell.get(), 0), variant);
  if (!printed) {
    s.error = name + ": no print " + variant;
    return s;
  }
  // SetUpPage must run first: the staff count is read from the geometry it fills.
  if (SetUpPage(PageAsRecognised(*printed)) != 1 || Geo().m_pStavesTable->staffCount != kSystems) {
    s.error = name + " " + variant + ": the page set-up did not find its systems";
    return s;
  }
  s.work.assign(size_t(SignWorkWords(Geo())), 0);
  s.ok = true;
  return s;
}

SetUpSignPage SetUpSigns(const pagegen::SignRecipe& recipe) {
  SetUpSignPage s;
  s.page = pagegen::MakeSignPage(recipe);
  const TestPage page{pagegen::RecognitionDib(*s.page.page.image), s.page.page.truth};
  if (SetUpPage(page) != 1) {
    s.error = "the page set-up failed";
    return s;
  }
  // The signs are searched from the staves' lines; the ends may stray on degraded pages (a
  // clef close to a broken left end), which the sign searches do not use.
  const StavesTable& t = *Geo().m_pStavesTable;
  if (t.staffCount != int(page.truth.staves.size())) {
    s.error = "staff count " + std::to_string(t.staffCount);
  } else {
    // Reached only when the counts agree, so k is valid in both tables. A line found 2 pixels off
    // passes; 3 pixels off adds a line to the error.
    for (int k = 0; k < t.staffCount; ++k)
      for (int i = 0; i < 5; ++i)
        if (std::abs(t.entries[k].sample[0].y[i] - page.truth.staves[size_t(k)].y[i]) > 2)
          s.error += "staff " + std::to_string(k) + " line " + std::to_string(i) + "\n";
  }
  s.ok = s.error.empty();
  s.work.assign(size_t(SignWorkWords(Geo())), 0);
  return s;
}

const std::vector<Degradation>& Degradations() {
  static const std::vector<Degradation> d = {
      {"clean", 0, 0, 0}, {"blur", 1, 0, 0}, {"heavy", 1, 1, 0}, {"thin", 1, -1, 0}, {"speckled", 1, 0, 400},
  };
  return d;
}

// Replaces the three settings in its own copy of the recipe; the rest of the recipe stays as
// passed.
pagegen::SignRecipe WithDegradation(pagegen::SignRecipe r, const Degradation& d) {
  r.blur = d.blur;
  r.weight = d.weight;
  r.speckles = d.speckles;
  return r;
}

Rect16 BoxOf(const pagegen::SignBox& b) { return Rect16(b.left, b.top, b.right, b.bottom); }

int ClefTypeOf(pagegen::ClefKind c) { return int(c) + kClefTreble; }

int ReadStartTimeSignature(const SignProbe& probe) {
  Rect16 clefBox, boxes[kKeyAreaBoxes];
  const int clef = RecognizeStaffStartClef(probe, &clefBox);
  // Every box starts as the clef's, so none is uninitialised when the key search receives it.
  for (Rect16& b : boxes) b = clefBox;
  // The low byte is the number of signs: 3 makes boxes[2] the starting point below, 0 falls back
  // to the clef's box.
  const int keys = FindKeySignature(probe, true, clef, boxes) & 0xFF;
  Rect16 box = keys > 0 ? boxes[keys - 1] : clefBox;
  return ReadTimeSignatureAfter(probe, &box);
}

}  // namespace vuvoze::test
