/*
 * Connects the stage interface to the free functions that do the recognition work. Most methods
 * pass their arguments straight on, while a few convert a verdict, an argument order or a
 * rectangle format. Localisation runs both ways: the free function receives this object and can
 * call back into its beam, accidental, dot and flag searches. The methods store nothing in the
 * object, so results travel through the records passed in and the return values.
 */
#include "recognition/driver/note_stages_provider.h"

#include "recognition/classifiers/arpeggio_flags.h"
#include "recognition/driver/chord_dots.h"
#include "recognition/driver/chord_marks.h"
#include "recognition/driver/chord_output.h"
#include "recognition/driver/stave_record.h"
#include "recognition/driver/stem_accidentals.h"
#include "recognition/driver/stem_conflicts.h"
#include "recognition/driver/stem_ends.h"
#include "recognition/driver/stem_final_check.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze {

// Passing *this makes the object serve as the IStemLocalisationSteps too. The accepted/rejected
// result is discarded, so a caller has to judge the outcome from the stem record.
void CNoteStages::LocalizeNotes(CStemRecord& stem, CStaveParams& params) { vuvoze::LocalizeNotes(stem, params, *this); }

namespace {

// "This" is the first stem passed to a test and "other" the second. All three callers pass q
// before r, so kThisGoes becomes 1 (q goes) and kOtherGoes becomes 2; swapping the arguments would
// drop the wrong stem. Any further verdict counts as undecided.
int OverlapCode(StemVerdict v) {
  return v == StemVerdict::kThisGoes    ? kOverlapDropFirst
         : v == StemVerdict::kOtherGoes ? kOverlapDropSecond
                                        : kOverlapUndecided;
}

}  // namespace

bool CNoteStages::NeedsSplit(CStemRecord& stem, const CStaveParams& params) { return vuvoze::NeedsSplit(stem, params); }

void CNoteStages::SplitStem(CStemRecord& stem, CStemRecord& lower, const CStaveParams& params) {
  // The vuvoze:: qualifier is needed: inside the class the plain name finds this method, which
  // would then call itself without end.
  vuvoze::SplitStem(stem, lower, params);
}

int CNoteStages::CutByAccidentals(CStemRecord& q, CStemRecord& r, const CStaveParams& params) {
  return OverlapCode(vuvoze::CutByAccidentals(q, r, params));
}

int CNoteStages::FlagOverlap(CStemRecord& q, CStemRecord& r, const CStaveParams& params) {
  return OverlapCode(vuvoze::FlagOverlap(q, r, params));
}

int CNoteStages::ResolveStemOverlap(CStemRecord& q, CStemRecord& r, const CStaveParams& params) {
  return OverlapCode(vuvoze::ResolveStemOverlap(q, r, params));
}

void CNoteStages::TakePositionsFrom(CStemRecord& dst, const CStemRecord& src, int direction,
                                    const CStaveParams& params) {
  // The free function takes params before direction, the reverse of the interface.
  vuvoze::TakePositionsFrom(dst, src, params, direction);
}

int CNoteStages::SearchAccidentals(CStemRecord& stem, const CStaveParams& params, int pass) {
  return ClassifyAccidentals(stem, params, pass);
}

void CNoteStages::AnalyseEnds(CStemRecord& stem, CStaveParams& params) { vuvoze::AnalyseEnds(stem, params); }

void CNoteStages::ReexamineTenuto(CStemRecord& q, const Rect& ledgerBox, const CStaveParams& params) {
  DropTenutoAtLedger(q, ledgerBox, params);
}

void CNoteStages::DropSharedAccidentals(CStemRecord& q, const CStemRecord& r, const CStaveParams& params) {
  vuvoze::DropSharedAccidentals(q, r, params);
}

void CNoteStages::TrimDotsByRect(CStemRecord& stem, const Rect& rect) { vuvoze::TrimDotsByRect(stem, rect); }

void CNoteStages::DropAccidentalsIn(CStemRecord& stem, const Rect& rect) { DropAccidentalsMeeting(stem, rect); }

bool CNoteStages::ClaimsRect(CStemRecord& stem, const Rect& rect, const CStaveParams&) {
  int claimed = 0;
  ClaimsAccidentalRect(stem, rect, &claimed);
  // The answer comes through the out value, not the function's result. Starting at 0 means an
  // untouched value reads as unclaimed, and a value other than 1 does too.
  return claimed == 1;
}

bool CNoteStages::FinalCheck(CStemRecord& stem, const CStaveParams& params) {
  // The two senses are opposite: a true result from the free function means drop, while the
  // interface returns true to keep the stem.
  return !vuvoze::FinalCheck(stem, params);
}

void CNoteStages::CountEndBeams(CStemRecord& stem, int end, const CStaveParams& params) {
  vuvoze::CountEndBeams(stem, end, params);
}

void CNoteStages::FindAugmentationDots(CStemRecord& stem, const CStaveParams& params) {
  vuvoze::FindAugmentationDots(stem, params);
}

// Pass 0 is the first search. The count is dropped because the localisation step returns nothing.
void CNoteStages::FindAccidentals(CStemRecord& stem, const CStaveParams& params) { SearchAccidentals(stem, params, 0); }

int CNoteStages::FindFlags(const CStemRecord& stem, bool upperEnd, Rect* flagBox, const CStaveParams& params) {
  // Without a page or staff entry the answer is no flags, and flagBox is left as it was.
  if (!params.page || !params.entry) return 0;
  const Rect& s = stem.stemRect;
  const int rect[4] = {s.left, s.top, s.right, s.bottom};
  // The counters take plain arrays in left, top, right, bottom order. The box is seeded from the
  // caller's rectangle, so flagBox must point to an initialised Rect.
  int box[4] = {flagBox->left, flagBox->top, flagBox->right, flagBox->bottom};
  // Flags hang down from the top of a stem that goes up, and rise from the bottom of one that
  // goes down. Hymnal engraving's short, thick flags are counted by their ink density.
  const int end = upperEnd ? 1 : 0;
  // Here 1 is the upper end, whereas CountEndBeams uses 0 for it. The last argument differs as
  // well: mean filled-head width for density, line spacing for contour.
  const int n =
      params.page->m_bHymnalFonts
          ? CountFlagsByDensity(*params.page, rect, end, box, params.referenceHeight, params.filledHeadWidth.mean)
          : CountFlagsByContour(*params.page, rect, end, box, params.referenceHeight, params.entry->spacing);
  // The box is copied back only when flags were counted, so a failed search cannot alter the
  // caller's rectangle.
  if (n > 0) *flagBox = Rect{box[0], box[1], box[2], box[3]};
  return n;
}

void CNoteStages::MarkInMask(CStemRecord& stem, CRecogMask& mask, int pass, const CStaveParams& params) {
  MarkStemInMask(stem, mask, pass, params);
}

int CNoteStages::EmitChord(CStemRecord& stem, ScoreHeader* header, int row, const CStaveParams& params,
                           int staffShift) {
  // A default-constructed link marks a chord written by itself; beamed chords go through the same
  // function with a real one.
  return vuvoze::EmitChord(stem, header, row, params, staffShift, ChordBeamLink{});
}

int CNoteStages::EmitBeamedChord(CStemRecord& stem, ScoreHeader* header, int row, const CStaveParams& params,
                                 int staffShift, const ChordBeamLink& link) {
  return vuvoze::EmitChord(stem, header, row, params, staffShift, link);
}

}  // namespace vuvoze
