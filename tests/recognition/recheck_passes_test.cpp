// The rechecks of a page after its stems and symbols are found: the mask erases what was
// recognised on a copy of the page and the accidentals are searched again on what is left;
// then rests, key signatures, areas, words and dynamics settle the dots, key signatures and
// marks of the stems they meet. The stem stages are scripted.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/dib.h"
#include "recog_test_util.h"
#include "recognition/classifiers/key_signatures.h"
#include "recognition/classifiers/line_symbol_detectors.h"
#include "recognition/driver/beam_list.h"
#include "recognition/driver/note_stages.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/recog_rect.h"
#include "recognition/driver/recognition_page_passes.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/recog_mask.h"
#include "recognition/geometry/run_store.h"

namespace vuvoze::test {
namespace {

// Black pixels of rect in the page's row store: what the passes after the mask see.
int BlackIn(const CRecogPage& page, const Rect& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    if (const int16_t* rec = GetRowRecord(page, y)) n += CountBlackInSpan(r.left, r.right, rec);
  return n;
}

// Stem stages that record what the passes ask of them.
struct RecordingNotes : INoteStages {
  const CPageRecognizer* page = nullptr;
  std::vector<std::pair<int, int>> marked;  // (stem left, pass)
  std::map<int, int> accidentals;           // found by the second search, by stem left
  std::map<int, int> inkSeenBySearch;       // black left in the stem's bounds when searched
  std::vector<std::pair<int, int>> shared;  // (q left, r left)
  std::vector<int> trimmed;                 // stems whose dots a rest trimmed
  std::set<int> claiming;                   // stems that claim a key signature's box
  std::vector<int> accidentalsDropped;      // stems asked to drop the accidentals meeting a rect

  void MarkInMask(CStemRecord& s, CRecogMask& mask, int pass, const CStaveParams&) override {
    marked.emplace_back(s.stemRect.left, pass);
    mask.MarkRect(s.bounds.left, s.bounds.top, s.bounds.right, s.bounds.bottom);
  }
  int SearchAccidentals(CStemRecord& s, const CStaveParams&, int pass) override {
    EXPECT_EQ(pass, 1);
    inkSeenBySearch[s.stemRect.left] = BlackIn(page->m_Page, s.bounds);
    auto it = accidentals.find(s.stemRect.left);
    return it == accidentals.end() ? 0 : it->second;
  }
  void DropSharedAccidentals(CStemRecord& q, const CStemRecord& r, const CStaveParams&) override {
    shared.emplace_back(q.stemRect.left, r.stemRect.left);
  }
  void TrimDotsByRect(CStemRecord& s, const Rect&) override { trimmed.push_back(s.stemRect.left); }
  void DropAccidentalsIn(CStemRecord& s, const Rect&) override { accidentalsDropped.push_back(s.stemRect.left); }
  bool ClaimsRect(CStemRecord& s, const Rect&, const CStaveParams&) override {
    return claiming.count(s.stemRect.left) > 0;
  }
};

class RecheckTest : public ::testing::Test {
 protected:
  void SetUp() override { notes.page = &page; }

  // Staves with their lines (staff s's top line at 100 + 300 s, 40 high) and no stems.
  void Staves(int n) {
    page.ClearStaves();
    for (int s = 0; s < n; ++s) {
      entries[s].left = 0;
      entries[s].sample[0].y[0] = 100 + 300 * s;
      CStaveParams& p = page.GetStave(s).params;
      p.entry = &entries[s];
      p.referenceHeight = 40;
      p.openHeadWidth.mean = 12;
    }
  }
  CStemRecord& Stem(int s, const Rect& bounds) {
    CStemRecord& r = page.GetStave(s).AddStem();
    r.stemRect = {bounds.right - 2, bounds.top, bounds.right, bounds.bottom};
    r.bounds = bounds;
    r.headBox = {bounds.left, bounds.bottom - 10, bounds.right - 2, bounds.bottom};
    return r;
  }

  RecordingNotes notes;
  IStaffSymbolClassifiers noClassifiers;  // the late cut finds nothing
  StaveEntry entries[4] = {};
  CPageRecognizer page{{&noClassifiers, &notes}};
  CRecognitionPagePasses passes;
};

// A generated page set up as recognition takes it.
struct SetUpPage {
  explicit SetUpPage(CPageRecognizer& page) : tp(MakeTestPage("dpi=300 systems=2b notes=4 measures=3")) {
    ScopedUserInterface scoped{ui};
    const BitmapInfoHeader h = ReadBitmapInfoHeader(tp.dib.data());
    page.m_Page.SetGeometry(h.biWidth, h.biHeight, h.biXPelsPerMeter);
    ok = PageSetUp(page.m_Page, tp.pixels(), 1) == 1;
  }
  ScriptedUi ui;
  TestPage tp;
  bool ok = false;
};

// The symbols found are erased before the accidentals are searched again, on a copy that the
// job reads until the page is done; the caller's page is never painted. When the search finds
// no accidental, nothing is marked again.
TEST_F(RecheckTest, TheMaskErasesWhatWasFoundOnACopyBeforeTheSecondSearch) {
  for (const int found : {0, 2}) {
    SCOPED_TRACE(found);
    SetUpPage setup(page);
    ASSERT_TRUE(setup.ok);
    const std::vector<uint8_t> original = setup.tp.dib;
    const StaveEntry& e = page.m_Page.m_pStavesTable->entries[0];
    const int top = e.sample[0].y[0], bottom = e.sample[0].y[4];
    // The notes of the first measure as two overlapping stems, a clef before them.
    const Rect clef{e.left + 2, top - 20, e.left + 60, bottom + 20};
    const Rect a{400, top - 40, 520, bottom + 40}, b{380, top - 40, 450, bottom + 40};
    ASSERT_GT(BlackIn(page.m_Page, clef), 0);
    page.GetStave(0).params.entry = &e;
    Stem(0, a);
    Stem(0, b);
    notes.accidentals[a.right - 2] = found;
    notes.marked.clear();
    notes.shared.clear();
    page.AddClefCandidate(0, Rect16(int16_t(clef.left), int16_t(clef.top), int16_t(clef.right), int16_t(clef.bottom)),
                          kClefTreble);
    RecognitionJob job{};
    job.pDibHeader = setup.tp.dib.data();

    passes.MaskAndRecheck(page, job);
    EXPECT_NE(job.pDibHeader, setup.tp.dib.data()) << "the job reads the erased copy";
    ASSERT_TRUE(page.HasPageCopy());
    EXPECT_EQ(std::memcmp(page.PageCopy(), original.data(), original.size()), 0) << "the untouched copy";
    EXPECT_EQ(setup.tp.dib, original) << "the caller's page is never painted";
    // Only the staff lines are left where the clef and the stems stood, and that is what the
    // second search saw.
    constexpr int kLineRows = 4;  // a line drawn back, either side of its middle
    for (const Rect& r : {clef, a, b}) {
      int lineInk = 0;
      for (int line = 1; line < 4; ++line) {
        const int y = e.sample[0].y[line];
        lineInk += BlackIn(page.m_Page, {r.left, y - kLineRows, r.right, y + kLineRows + 1});
      }
      EXPECT_EQ(BlackIn(page.m_Page, {r.left, top + kLineRows + 1, r.right, bottom - kLineRows}), lineInk) << r.left;
      EXPECT_GT(lineInk, 0) << "the lines are drawn back";
    }
    for (const Rect& r : {a, b}) EXPECT_EQ(notes.inkSeenBySearch[r.right - 2], BlackIn(page.m_Page, r)) << r.left;
    const std::vector<std::pair<int, int>> pass0 = {{a.right - 2, 0}, {b.right - 2, 0}};
    std::vector<std::pair<int, int>> want = pass0;
    if (found) want.insert(want.end(), {{a.right - 2, 1}, {b.right - 2, 1}});
    EXPECT_EQ(notes.marked, want);
    EXPECT_EQ(notes.shared.size(), found ? 1u : 0u) << "overlapping stems share accidentals only after a find";

    // The untouched page can be swapped in and out again.
    const uint8_t* erased = job.pDibHeader;
    page.SwapPageCopy();
    EXPECT_EQ(std::memcmp(job.pDibHeader, original.data(), original.size()), 0);
    page.SwapPageCopy();
    EXPECT_EQ(job.pDibHeader, erased);

    page.ClearFindings();
    EXPECT_EQ(job.pDibHeader, setup.tp.dib.data()) << "the job's own page back when the page is done";
    EXPECT_FALSE(page.HasPageCopy());
  }
}

// Ties and slurs end on heads and stems, which the mask erased: the line symbols are sought on
// the page as it came, over every staff; afterwards the job reads the erased page again while
// the runs keep describing the untouched one.
TEST_F(RecheckTest, LineSymbolsAreSoughtOnTheUntouchedPage) {
  struct Offers : ILineSymbolDetectors {
    Rect erased{};
    std::set<int> staves;
    int inErased = 0;
    bool FindCrescendo(CLineLocalizer& loc, const Rect& run) override {
      staves.insert(loc.staffIndex);
      inErased += RectsMeet(run, erased);
      return false;
    }
  } offers;
  struct Given {
    CLineLocalizer& loc;
    ~Given() { loc.SetDetectors(nullptr); }
  } given{page.m_LineSymbols};
  page.m_LineSymbols.SetDetectors(&offers);
  SetUpPage setup(page);
  ASSERT_TRUE(setup.ok);
  const StavesTable& staves = *page.m_Page.m_pStavesTable;
  constexpr int kHeadWidth = 12;
  for (int s = 0; s < staves.staffCount; ++s)
    page.GetStave(s).params.SetUp(&staves.entries[s], &page.m_Page, kHeadWidth, kHeadWidth);
  // One stem over the whole first staff: the mask leaves only its lines.
  const StaveEntry& e = staves.entries[0];
  const int top = e.sample[0].y[0], bottom = e.sample[0].y[4];
  offers.erased = {e.left, top - 40, e.right, bottom + 40};
  Stem(0, offers.erased);
  constexpr int kLineRows = 4;  // a line drawn back, either side of its middle
  const Rect betweenLines{e.left, top + kLineRows + 1, e.right, e.sample[0].y[1] - kLineRows};
  ASSERT_GT(BlackIn(page.m_Page, betweenLines), 0) << "the first staff holds notes";
  RecognitionJob job{};
  job.pDibHeader = setup.tp.dib.data();
  passes.MaskAndRecheck(page, job);
  ASSERT_TRUE(page.HasPageCopy());
  const uint8_t* erased = job.pDibHeader;
  ASSERT_EQ(BlackIn(page.m_Page, betweenLines), 0) << "the mask erased the notes";

  WorkBufferTable buffers{};
  passes.LocaliseLineSymbols(page, job, buffers);
  EXPECT_GT(offers.inErased, 0) << "the notes' rows were offered";
  std::set<int> all;
  for (int s = 0; s < staves.staffCount; ++s) all.insert(s);
  EXPECT_EQ(offers.staves, all);
  EXPECT_EQ(job.pDibHeader, erased);
  EXPECT_GT(BlackIn(page.m_Page, betweenLines), 0) << "the runs describe the untouched page";
}

// A page the mask cannot paint is left alone: nothing is marked or searched.
TEST_F(RecheckTest, WithoutAMaskNothingIsSearchedAgain) {
  Staves(1);
  Stem(0, {100, 60, 120, 160});
  const std::vector<uint8_t> grey(64, 0);  // no bilevel page
  RecognitionJob job{};
  job.pDibHeader = grey.data();
  passes.MaskAndRecheck(page, job);
  EXPECT_TRUE(notes.marked.empty());
  EXPECT_TRUE(notes.inkSeenBySearch.empty());
  EXPECT_EQ(job.pDibHeader, grey.data());
}

// An eighth or sixteenth rest right of a chord trims the chord's dots; other rests and chords
// right of the rest do not. Key signatures that a chord's heads explain or that meet a beam go.
TEST_F(RecheckTest, RestFlagsAreNoDotsAndKeySignaturesOfAChordGo) {
  Staves(1);
  Stem(0, {400, 60, 430, 160});  // right of everything
  Stem(0, {270, 60, 300, 160});  // just left of the eighth rest at 305
  Stem(0, {150, 60, 180, 160});  // just left of the whole rest at 185
  Stem(0, {60, 60, 90, 160});    // its heads explain the key signature's box
  page.AddVerticalEvent(0, Rect16(305, 100, 320, 130), 5);
  page.AddVerticalEvent(0, Rect16(185, 100, 200, 130), 2);
  const Rect16 flats[2] = {Rect16(70, 90, 78, 110), Rect16(80, 95, 88, 115)};
  const Rect16 sharp[1] = {Rect16(330, 90, 338, 110)};
  page.AddKeySignatureCandidate(0, true, 2, flats);
  page.AddKeySignatureCandidate(0, false, 1, sharp);
  // A flat that is the first stem of a beamed group with the beam leaving its foot.
  const Rect16 stemAndBeam[1] = {Rect16(500, 60, 512, 130)};
  page.AddKeySignatureCandidate(0, true, 1, stemAndBeam);
  BeamCandidate beam;
  beam.line.x0 = 508;
  beam.line.y0 = 125;
  beam.line.x1 = 600;
  beam.line.y1 = 120;
  page.m_Beams.AppendBeam(beam);
  notes.claiming = {88};
  RecognitionJob job{};
  passes.RunLateRecheck(page, job);
  EXPECT_EQ(notes.trimmed, std::vector<int>{298});
  ASSERT_EQ(page.m_KeySignatures.GetCount(), 1) << "the one claimed by a chord and the one on the beam go";
  EXPECT_EQ(page.m_KeySignatures.ItemAt(0).rect.left, 330);
}

// A key change's area (its naturals and new key) holds no note: heavy print makes a natural's
// stroke and thick middle a small flagged stem and head, and naturals standing alone have no key
// signature that would drop a stem read in them. A stem whose heads all lie inside the area goes,
// flagged or not; one beamed to notes outside, one whose head lies right of the area and one of
// another staff stay.
TEST_F(RecheckTest, NoStemStaysInAKeyChangesArea) {
  Staves(2);
  page.AddKeyArea(0, Rect16(200, 70, 260, 150));  // naturals alone: the key of none
  auto withHead = [](CStemRecord& stem, const Rect& head) -> CStemRecord& {
    stem.headCount = 1;
    stem.heads[0].box = head;
    stem.heads[0].kept = 1;
    return stem;
  };
  withHead(Stem(0, {210, 80, 222, 140}), {210, 128, 220, 140});                // a half note's stem and head
  withHead(Stem(0, {232, 90, 242, 130}), {232, 120, 240, 130}).flagCount = 1;  // a flagged grace
  CStemRecord& beamed = withHead(Stem(0, {244, 80, 256, 140}), {244, 128, 254, 140});
  beamed.ends[0].rightLines = 1;
  withHead(Stem(0, {262, 60, 290, 160}), {262, 150, 288, 160});   // the first note after the key
  withHead(Stem(1, {210, 380, 222, 440}), {210, 428, 220, 440});  // the staff below has no change
  RecognitionJob job{};
  passes.RunLateRecheck(page, job);
  std::vector<int> left0, left1;
  for (int k = 0; k < page.GetStave(0).stemCount; ++k) left0.push_back(page.GetStave(0).stems[size_t(k)].bounds.left);
  for (int k = 0; k < page.GetStave(1).stemCount; ++k) left1.push_back(page.GetStave(1).stems[size_t(k)].bounds.left);
  EXPECT_EQ(left0, (std::vector<int>{244, 262}));
  EXPECT_EQ(left1, std::vector<int>{210});
}

// A time signature's digits, read on every staff of the system, are no accidentals of the notes
// after it: the chords whose bounds meet a staff's time signature drop what they took there
// (the 4 of a 2/4 beside a head's row reads as a sharp); other chords are not asked.
TEST_F(RecheckTest, TheNotesAfterATimeSignatureDropTheAccidentalsTakenFromIt) {
  Staves(2);
  Stem(0, {190, 60, 260, 160});  // its sharp is the 4 of the upper staff's 2/4
  Stem(0, {300, 60, 330, 160});
  Stem(1, {195, 360, 260, 460});  // likewise on the lower staff
  Stem(1, {120, 360, 150, 460});  // left of it
  page.AddTimeSignatureCandidate(true, 0, Rect16(200, 100, 225, 140), 2, 4);
  page.AddTimeSignatureCandidate(false, 1, Rect16(200, 400, 225, 440), 2, 4);
  RecognitionJob job{};
  passes.RunLateRecheck(page, job);
  EXPECT_EQ(notes.accidentalsDropped, (std::vector<int>{258, 258}));
}

// A rest whose middle lies inside a time signature's box is that signature misread (turned, the C
// of common time after a key change passed for a quarter rest and took the measure's first beat);
// it goes on every staff, and a rest beside the signature or overlapping its edge stays.
TEST_F(RecheckTest, NoRestStaysInATimeSignature) {
  Staves(2);
  page.AddTimeSignatureCandidate(true, 0, Rect16(200, 60, 230, 140), 0, 4);
  page.AddTimeSignatureCandidate(false, 1, Rect16(200, 360, 230, 440), 0, 4);
  page.AddVerticalEvent(0, Rect16(198, 80, 232, 124), 4);   // the C read as a quarter rest
  page.AddVerticalEvent(1, Rect16(205, 380, 225, 420), 4);  // likewise on the staff below
  page.AddVerticalEvent(0, Rect16(236, 80, 250, 124), 4);   // a rest right of the signature
  page.AddVerticalEvent(1, Rect16(222, 380, 260, 420), 4);  // one that only meets its edge
  RecognitionJob job{};
  passes.RunLateRecheck(page, job);
  std::vector<int> left;
  for (const CodedCandidate& r : page.m_Rests) left.push_back(r.item.rect.left);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<int>{222, 236}));
}

// Marks that are parts of other symbols go; one mark between two stems stays with the nearer.
TEST_F(RecheckTest, MarksOfOtherSymbolsAndOfNeighboursAreSettled) {
  struct Case {
    const char* name;
    int32_t bit;
    Rect box;   // the mark's box on the first stem
    bool text;  // the user asked for text
    bool kept;
  };
  const Case cases[] = {
      {"down-bow on a chord diagram", kMarkDownBow, {100, 20, 110, 30}, false, false},
      {"down-bow clear of it", kMarkDownBow, {100, -40, 110, -30}, false, true},
      {"down-bow under a rising beam's high end", kMarkDownBow, {880, 38, 890, 45}, false, false},
      {"down-bow above the beam's box", kMarkDownBow, {880, 20, 890, 29}, false, true},
      {"down-bow on a word, text asked", kMarkDownBow, {300, 20, 310, 30}, true, false},
      {"down-bow on a word, no text", kMarkDownBow, {300, 20, 310, 30}, false, true},
      {"fermata on a chord diagram", kMarkFermataAbove, {100, 20, 110, 30}, false, false},
      {"up-bow on an eighth rest", kMarkUpBow, {500, 20, 510, 30}, false, false},
      {"up-bow on a whole rest", kMarkUpBow, {600, 20, 610, 30}, false, true},
      {"soft accent below on a dynamic", kMarkSoftAccentBelow, {700, 180, 710, 190}, false, false},
      {"soft accent below on a word", kMarkSoftAccentBelow, {300, 20, 310, 30}, true, false},
      {"soft accent above on a word, no text", kMarkSoftAccentAbove, {300, 20, 310, 30}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page.ClearFindings();
    Staves(1);
    CStemRecord& s = Stem(0, {c.box.left, 40, c.box.right, 170});
    s.marks = c.bit;
    s.markBoxes[size_t(std::countr_zero(uint32_t(c.bit)))] = c.box;
    page.AddChordDiagramArea(0, Rect16(90, 0, 130, 35));
    page.AddTextArea(Rect16(290, 15, 340, 35));
    page.AddVerticalEvent(0, Rect16(495, 15, 515, 35), 5);
    page.AddVerticalEvent(0, Rect16(595, 15, 615, 35), 2);
    const int dyn[4] = {690, 175, 720, 195};
    page.m_SignLists.Add(kMarkF, 0, dyn);
    // A beam rising from (800, 70) to (900, 30): its box reaches the high end's row.
    BeamCandidate beam;
    beam.line.x0 = 800, beam.line.y0 = 70, beam.line.x1 = 900, beam.line.y1 = 30;
    page.m_Beams.AppendBeam(beam);
    RecognitionJob job{};
    job.options = c.text ? kRecogText : 0;
    passes.RunLateRecheck(page, job);
    EXPECT_EQ((page.GetStave(0).stems[0].marks & c.bit) != 0, c.kept);
  }
}

TEST_F(RecheckTest, OneMarkBetweenTwoStemsStaysWithTheNearer) {
  Staves(2);
  // An accent below a stem of staff 0 and one above a stem of staff 1 in one place: the
  // lower stem, whose middle is nearer its box, keeps it.
  CStemRecord& upper = Stem(0, {500, 60, 520, 220});
  CStemRecord& lower = Stem(1, {500, 380, 520, 460});
  upper.marks = kMarkAccentBelow;
  upper.markBoxes[5] = {504, 330, 516, 338};
  lower.marks = kMarkAccentAbove;
  lower.markBoxes[4] = {504, 332, 516, 340};
  // Two stems of one staff, both with an accent above in the same place: the one whose top is
  // nearer the accent keeps it.
  CStemRecord& far = Stem(0, {200, 70, 220, 170});
  CStemRecord& nearer = Stem(0, {190, 50, 215, 150});
  far.marks = nearer.marks = kMarkAccentAbove;
  far.markBoxes[4] = nearer.markBoxes[4] = {200, 30, 212, 38};
  RecognitionJob job{};
  passes.RunLateRecheck(page, job);
  const CStaveRecord& s0 = page.GetStave(0);
  std::map<int, int32_t> marks;
  for (int i = 0; i < s0.stemCount; ++i) marks[s0.stems[size_t(i)].bounds.left] = s0.stems[size_t(i)].marks;
  EXPECT_EQ(marks[190], kMarkAccentAbove);
  EXPECT_EQ(marks[200], 0);
  EXPECT_EQ(marks[500], 0);
  EXPECT_EQ(page.GetStave(1).stems[0].marks, kMarkAccentAbove);
}

}  // namespace
}  // namespace vuvoze::test
