#pragma once
// Sign pages for the tests of the accidental, key and time-signature classifiers: a page
// from the generator set up as recognition takes it, and the staff table that detection
// found on it, matched to the truth staff by staff.

#include <string>
#include <vector>

#include "pagegen/sign_page.h"
#include "recog_test_util.h"
#include "recognition/classifiers/sign_profiles.h"

namespace vuvoze::test {

// A set-up sign page: Geo() holds its geometry until the next one is made.
struct SetUpSignPage {
  pagegen::SignPage page;
  std::vector<int16_t> work;
  // False (with a reason in `error`) when detection did not find the drawn staves.
  bool ok = false;
  std::string error;
  const StaveEntry& Staff(size_t k) const;
  SignProbe Probe(size_t k);
};
SetUpSignPage SetUpSigns(const pagegen::SignRecipe& recipe);

// One of the engraver's time-signature pages (engraved/<name>.tif and its truth, <name>.txt)
// in a print of the guard, set up as recognition takes it: Geo() holds its staves until the
// next page is made. False (with a reason in `error`) when a file is missing or detection did not
// find the page's thirteen systems.
struct EngravedSignPage {
  std::vector<std::string> truth;  // one line a system, comments left out
  std::vector<int16_t> work;
  bool ok = false;
  std::string error;
  SignProbe Probe(size_t k);
};
EngravedSignPage SetUpEngravedSignPage(const std::string& name, const std::string& variant);

// Degradations every sign test runs: "clean", "blur", "heavy", "thin", "speckled".
struct Degradation {
  const char* name;
  int blur, weight, speckles;
};
const std::vector<Degradation>& Degradations();
pagegen::SignRecipe WithDegradation(pagegen::SignRecipe r, const Degradation& d);

// Rect16 of a truth box.
Rect16 BoxOf(const pagegen::SignBox& b);

// The clef type recognition gives a clef kind of the generator (1 treble .. 5 tenor).
int ClefTypeOf(pagegen::ClefKind c);

// The time signature at the start of the probe's staff, read right of the key signature found
// right of the clef (or right of the clef): its result word (0 none).
int ReadStartTimeSignature(const SignProbe& probe);

}  // namespace vuvoze::test
