/*
 * Measures how well segmentation and classifiers find the symbols of a page whose true symbols are
 * known. Each scorer counts the truth per class, lets SetUp build the geometry from the DIB, runs
 * a segmentation with a client that collects the results, and compares boxes with Overlap: results
 * against truth for precision, truth against results for recall. The two feature texts do no
 * segmentation run and put the truth boxes straight to the classifiers. SetUp has to succeed
 * before anything else, since it is what guarantees a staves table with at least one staff.
 */
#include "symscore/symbol_score.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/gfx/dib.h"
#include "recognition/classifiers/blob_features.h"
#include "recognition/classifiers/rest_recognizer.h"
#include "recognition/classifiers/sign_pass.h"
#include "recognition/classifiers/stemless_heads.h"
#include "recognition/classifiers/symbol_segmenter.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/score_systems.h"
#include "store/score_tables.h"

namespace vuvoze::symscore {

namespace {

// Claims nothing and keeps every box the segmentation offers to the classifiers: each blob
// once, then the unions of neighbouring pairs. The first classifier a configuration asks is
// where a box is seen.
struct OfferRecorder : ISegmentClients {
  // The boxes are copied, so they stay readable after the segmentation has moved on to its next
  // box.
  std::vector<std::array<int, 4>> boxes;
  int ClassifyRest(int box[4], int) override {
    boxes.push_back({box[0], box[1], box[2], box[3]});
    return 0;
  }
  bool ClassifySign(int box[4], int) override {
    boxes.push_back({box[0], box[1], box[2], box[3]});
    return false;
  }
};

// The sign pass as the segmentation asks it.
struct SignClients : ISegmentClients {
  // Not owned. It must be set before the segmentation starts, because ClassifySign dereferences it
  // on each call.
  CSignPass* pass = nullptr;
  bool ClassifySign(int box[4], int staff) override { return pass->Classify(box, staff); }
};

// The rests and the stemless head pass as the full segmentation asks them: every head found
// is kept.
struct HeadClients : ISegmentClients {
  // Neither pointer is owned; both must be set, and their objects kept alive, until the
  // segmentation has run.
  CRestRecognizer* rests = nullptr;
  CStemlessHeadPass* heads = nullptr;
  std::vector<StemlessHead> found;
  int ClassifyRest(int box[4], int staff) override {
    int code = 0, confidence = 0;
    // A code of 0 declines the box, so the recogniser's code is passed on only when Recognize
    // accepted it.
    return rests->Recognize(box, staff, &code, &confidence) ? code : 0;
  }
  bool ClassifyStemlessHeads(int box[4], int staff) override { return heads->Classify(box, staff); }
  bool HasWordBoxes() const override { return true; }
  // Heads are collected here and not in ClassifyStemlessHeads, which only hands on the pass's
  // answer. Each call appends the heads that the pass holds at that moment.
  void HandHeadsToWordBoxes(int) override {
    for (int k = 0; k < heads->GetHeadCount(); ++k) found.push_back(heads->Head(k));
  }
};

// The page's geometry set up from a recognition DIB as page recognition sets it up before
// the classifiers run (the staves' spacing then is the line spacing, not the staff finder's
// line distance); false when no staff was found.
bool SetUp(const std::vector<uint8_t>& dib, CRecogPage& page) {
  // The bits are read from header size + 8 on, so a shorter buffer is refused before its header is
  // looked at.
  if (dib.size() < kBitmapInfoHeaderSize + 8) return false;
  const BitmapInfoHeader h = ReadBitmapInfoHeader(dib.data());
  page.SetGeometry(h.biWidth, h.biHeight, h.biXPelsPerMeter);
  if (!PageSetUpStaves(page, dib.data() + kBitmapInfoHeaderSize + 8) || !page.m_pStavesTable ||
      page.m_pStavesTable->staffCount <= 0)
    return false;
  // The templates themselves are dropped on return; the call is needed for the spacing it leaves
  // in the staves table, which SignFeatureText divides by.
  StaveTemplateTable templates{};
  BuildStaveTemplates(&templates, page.m_pStavesTable);
  return true;
}

// Turns a truth class into the recogniser's rest code by its place in the list: "rest-1" gives
// kWholeRestCode, "rest-8" kWholeRestCode + 3. The order of the names must therefore follow the
// order of the codes. 0 means that the class is no rest.
int RestCode(const std::string& cls) {
  static const char* const names[] = {"rest-1", "rest-2", "rest-4", "rest-8", "rest-16", "rest-32", "rest-64"};
  for (int i = 0; i < 7; ++i)
    if (cls == names[i]) return kWholeRestCode + i;
  return 0;
}

// Finds the mark whose name equals the class. The answer for other classes is -1 and not 0, since
// 0 is itself a valid mark index.
int MarkOfClass(const std::string& cls) {
  for (int m = 0; m < kSignMarkCount; ++m)
    if (cls == MarkInfo(SignMark(m)).name) return m;
  return -1;
}

}  // namespace

// Works in two passes over the recognised marks. The first goes from marks to truth and gives
// blobs and matched, the second from truth to marks and gives found and missed. Symbols whose
// class is no sign mark are ignored in both.
PageScore ScoreSigns(const std::vector<uint8_t>& dib, const std::vector<pagegen::SymbolTruth>& symbols, bool pedals) {
  PageScore score;
  // Counted before the set-up, so a page without staves still reports its truth, with nothing
  // found.
  for (const auto& s : symbols)
    if (MarkOfClass(s.cls) >= 0) ++score.classes[s.cls].truth;
  CRecogPage page;
  if (!SetUp(dib, page)) return score;
  score.staves = page.m_pStavesTable->staffCount;
  CSignLists lists;
  CSignPass pass(page, *page.m_pStavesTable, lists, pedals);
  SignClients clients;
  clients.pass = &pass;
  // Each accepted blob ends up in lists through pass, so lists may be read only after this call.
  SegmentSigns(page, *page.m_pStavesTable, &clients);
  for (int m = 0; m < kSignMarkCount; ++m) {
    for (const SignItem& item : lists.Items(SignMark(m))) {
      ++score.blobs;
      score.recognised.push_back({MarkInfo(SignMark(m)).name, item.box[0], item.box[1], item.box[2], item.box[3]});
      bool hit = false;
      for (const auto& s : symbols) {
        const int t[4] = {s.left, s.top, s.right, s.bottom};
        // The class has to agree as well as the box: a mark of another class lying exactly on the
        // symbol is no hit.
        hit |= s.cls == MarkInfo(SignMark(m)).name && Overlap(t, item.box) >= kMatchOverlap;
      }
      // Adds one at most, however many symbols the mark overlaps, which keeps matched within blobs
      // and precision within 1.
      score.matched += hit;
    }
  }
  for (const auto& s : symbols) {
    const int mark = MarkOfClass(s.cls);
    if (mark < 0) continue;
    const int t[4] = {s.left, s.top, s.right, s.bottom};
    bool found = false;
    for (const SignItem& item : lists.Items(SignMark(mark))) found |= Overlap(t, item.box) >= kMatchOverlap;
    if (found)
      ++score.classes[s.cls].found;
    else
      score.missed.push_back(s);
  }
  return score;
}

PageScore ScoreRests(const std::vector<uint8_t>& dib, const std::vector<pagegen::SymbolTruth>& symbols) {
  struct Taker : ISegmentClients {
    CRestRecognizer* rests = nullptr;
    // Box and code of each rest handed to AddRest. ClassifyRest only answers for a box; a rest
    // counts as taken when the segmentation reports it back.
    std::vector<std::pair<std::array<int, 4>, int>> taken;
    int ClassifyRest(int box[4], int staff) override {
      int code = 0, confidence = 0;
      return rests->Recognize(box, staff, &code, &confidence) ? code : 0;
    }
    void AddRest(int, const int box[4], int code) override {
      taken.push_back({{box[0], box[1], box[2], box[3]}, code});
    }
  };
  PageScore score;
  for (const auto& s : symbols)
    if (RestCode(s.cls) > 0) ++score.classes[s.cls].truth;
  CRecogPage page;
  if (!SetUp(dib, page)) return score;
  score.staves = page.m_pStavesTable->staffCount;
  CRestRecognizer rests(page, *page.m_pStavesTable);
  Taker taker;
  taker.rests = &rests;
  CSymbolSegmenter segmenter(page, *page.m_pStavesTable, &taker);
  segmenter.m_dwFlags = kFullSegmentation;
  segmenter.Run();
  // The taken rests are the client's own copies, so the segmenter can let go of its data before
  // they are scored.
  segmenter.Free();
  auto matches = [](const pagegen::SymbolTruth& s, const int b[4]) {
    const int t[4] = {s.left, s.top, s.right, s.bottom};
    return Overlap(t, b) >= kMatchOverlap;
  };
  for (const auto& [box, code] : taker.taken) {
    ++score.blobs;
    score.recognised.push_back({"rest code " + std::to_string(code), box[0], box[1], box[2], box[3]});
    bool hit = false;
    // RestCode is 0 for symbols that are not rests, so they do not match a rest that was taken
    // with a positive code.
    for (const auto& s : symbols) hit |= RestCode(s.cls) == code && matches(s, box.data());
    score.matched += hit;
  }
  for (const auto& s : symbols) {
    const int code = RestCode(s.cls);
    if (code <= 0) continue;
    bool found = false;
    for (const auto& [box, c] : taker.taken) found |= c == code && matches(s, box.data());
    if (found)
      ++score.classes[s.cls].found;
    else
      score.missed.push_back(s);
  }
  return score;
}

PageScore ScoreHeads(const std::vector<uint8_t>& dib, const std::vector<pagegen::SymbolTruth>& symbols) {
  PageScore score;
  // Tests for a prefix, so each class whose name starts with "head-whole" takes part, while the
  // counts stay separate under the full class names.
  auto isWhole = [](const std::string& cls) { return cls.rfind("head-whole", 0) == 0; };
  for (const auto& s : symbols)
    if (isWhole(s.cls)) ++score.classes[s.cls].truth;
  CRecogPage page;
  if (!SetUp(dib, page)) return score;
  score.staves = page.m_pStavesTable->staffCount;
  CRestRecognizer rests(page, *page.m_pStavesTable);
  CStemlessHeadPass heads(page, *page.m_pStavesTable);
  HeadClients clients;
  clients.rests = &rests;
  clients.heads = &heads;
  CSymbolSegmenter segmenter(page, *page.m_pStavesTable, &clients);
  segmenter.m_dwFlags = kFullSegmentation;
  segmenter.Run();
  segmenter.Free();
  for (const StemlessHead& h : clients.found) {
    ++score.blobs;
    // The position only goes into the label. A head is scored by its box alone.
    score.recognised.push_back({"head " + std::to_string(h.position), h.box[0], h.box[1], h.box[2], h.box[3]});
    bool hit = false;
    for (const auto& s : symbols) {
      const int t[4] = {s.left, s.top, s.right, s.bottom};
      hit |= isWhole(s.cls) && Overlap(t, h.box) >= kMatchOverlap;
    }
    score.matched += hit;
  }
  for (const auto& s : symbols) {
    if (!isWhole(s.cls)) continue;
    const int t[4] = {s.left, s.top, s.right, s.bottom};
    bool found = false;
    for (const StemlessHead& h : clients.found) found |= Overlap(t, h.box) >= kMatchOverlap;
    if (found)
      ++score.classes[s.cls].found;
    else
      score.missed.push_back(s);
  }
  return score;
}

std::string RestFeatureText(const std::vector<uint8_t>& dib, const std::vector<pagegen::SymbolTruth>& symbols) {
  CRecogPage page;
  if (!SetUp(dib, page)) return "no staves\n";
  // Never run: it has no clients and serves only to find the staff nearest to a box.
  CSymbolSegmenter seg(page, *page.m_pStavesTable, nullptr);
  CRestRecognizer rests(page, *page.m_pStavesTable);
  std::ostringstream o;
  // Prints the first n values of x, so n must not exceed the length of the feature array passed
  // in.
  auto row = [&o](const char* name, const double* x, int n, double score) {
    o << "  " << name << " " << std::fixed;
    o.precision(2);
    for (int i = 0; i < n; ++i) o << x[i] << " ";
    o << " score " << score << "\n";
  };
  for (const auto& s : symbols) {
    if (RestCode(s.cls) == 0) continue;
    // A copy, because Recognize takes the box as writable. The text below prints the truth
    // position from the symbol and the size from the box as it is after the call.
    int box[4] = {s.left, s.top, s.right, s.bottom};
    int code = 0, confidence = 0;
    // The result is not tested: the features are wanted for rejected rests too. They are members
    // of the one recogniser that serves all symbols, so they are printed before the next call.
    rests.Recognize(box, seg.NearestStaff(box), &code, &confidence);
    // Rests up to the half rest are described by the block features alone; the stem, knobs and
    // flag classes below are for the shorter values.
    if (RestCode(s.cls) <= kHalfRestCode) {
      o << s.cls << " at " << s.left << "," << s.top << ": code " << code << (rests.m_bHang ? " hangs" : "")
        << (rests.m_bSit ? " sits" : "") << "\n";
      row("block       ", rests.m_BlockFeatures, 3, rests.m_dBlockScore);
      continue;
    }
    o << s.cls << " at " << s.left << "," << s.top << ": code " << code << " box " << box[0] << "," << box[1] << " "
      << box[2] - box[0] << "x" << box[3] - box[1] << " stem " << rests.m_rcStem.left << "," << rests.m_rcStem.top
      << " " << rests.m_rcStem.Width() << "x" << rests.m_rcStem.Height();
    for (const RestRect& h : rests.m_rcHooks)
      o << " knob " << h.left << "," << h.top << " " << h.Width() << "x" << h.Height();
    o << "\n";
    row("quarter     ", rests.m_Quarter, 13, rests.m_dQuarterScore);
    row("eighth      ", rests.m_Eighth, 9, rests.m_dEighthScore);
    row("sixteenth   ", rests.m_Sixteenth, 12, rests.m_dSixteenthScore);
    row("thirtysecond", rests.m_ThirtySecond, 15, rests.m_dThirtySecondScore);
    row("sixtyfourth ", rests.m_SixtyFourth, 18, rests.m_dSixtyFourthScore);
  }
  return o.str();
}

std::string SignFeatureText(const std::vector<uint8_t>& dib, const std::vector<pagegen::SymbolTruth>& symbols) {
  CRecogPage page;
  if (!SetUp(dib, page)) return "no staves\n";
  CSymbolSegmenter seg(page, *page.m_pStavesTable, nullptr);
  CSignLists lists;
  // Pedal marks are switched on, so their truth symbols get a distance too.
  CSignPass pass(page, *page.m_pStavesTable, lists, true);
  std::ostringstream o;
  char line[240];
  for (const auto& s : symbols) {
    const int mark = MarkOfClass(s.cls);
    if (mark < 0) continue;
    // Two pixels of room on each side let the refinement find the edges of the ink itself, even
    // where the truth box is slightly tight.
    int box[4] = {s.left - 2, s.top - 2, s.right + 2, s.bottom + 2};
    const int staff = seg.NearestStaff(box);
    // When the refinement fails, the line is marked "!r" and the features are still computed from
    // the box as it stands.
    const bool refined = RefineSignBox(page, *page.m_pStavesTable, box, staff);
    const SignFeatures f = ComputeSignFeatures(page, box[0], box[1], box[2], box[3]);
    const double sp = page.m_pStavesTable->entries[staff].spacing;
    const SignMarkInfo& info = MarkInfo(SignMark(mark));
    double d = 0;
    // Squared distance to the first reference of the class only; the line prints its root.
    // Differences of 3 and 4 in two features and 0 in the others give 25, printed as 5. The
    // "accepted" value comes from the pass itself.
    for (int i = 0; i < 6; ++i) d += double(f.f[i] - info.ref[0][i]) * (f.f[i] - info.ref[0][i]);
    std::snprintf(line, sizeof line, "%-9s %s w %.2f h %.2f sp  F %d %d %d %d %d %d  ink %.2f  d %.0f  accepted %d\n",
                  s.cls.c_str(), refined ? "  " : "!r", (box[2] - box[0]) / sp, (box[3] - box[1]) / sp, f.f[0], f.f[1],
                  f.f[2], f.f[3], f.f[4], f.f[5], double(f.black) / std::max(1, (box[2] - box[0]) * (box[3] - box[1])),
                  std::sqrt(d), pass.Distance(SignMark(mark), box, staff, f));
    o << line;
    o << "    distances:";
    for (int m = 0; m < kSignMarkCount; ++m) {
      const int d = pass.Distance(SignMark(m), box, staff, f);
      // A negative distance means that the pass gives none for this mark, so the mark is left out
      // of the list.
      if (d >= 0) o << " " << MarkInfo(SignMark(m)).name << " " << d;
    }
    o << "\n";
  }
  return o.str();
}

// Intersection over union with right and bottom exclusive. {0,0,10,10} and {3,0,13,10} share 7 x
// 10 = 70 of 100 + 100 - 70 = 130, which is 0.54 and a match; moved by 5 instead of 3 they share
// 50 of 150, which is 0.33 and none.
double Overlap(const int a[4], const int b[4]) {
  // Without the clamp, boxes apart in both directions would multiply two negative sides into a
  // positive area.
  const long iw = std::max(0, std::min(a[2], b[2]) - std::max(a[0], b[0]));
  const long ih = std::max(0, std::min(a[3], b[3]) - std::max(a[1], b[1]));
  const long inter = iw * ih;
  const long area = long(a[2] - a[0]) * (a[3] - a[1]) + long(b[2] - b[0]) * (b[3] - b[1]) - inter;
  // Two boxes without area have an empty union; they count as not overlapping.
  return area > 0 ? double(inter) / double(area) : 0;
}

// Scores the boxes and not the recognition: the class of a symbol only chooses the line it is
// counted on, and a box may match a symbol of any class.
PageScore ScoreSegmentation(const std::vector<uint8_t>& dib, const std::vector<pagegen::SymbolTruth>& symbols,
                            unsigned flags) {
  PageScore score;
  for (const auto& s : symbols) ++score.classes[s.cls].truth;
  if (dib.size() < kBitmapInfoHeaderSize + 8) return score;
  CRecogPage page;
  if (!SetUp(dib, page)) {
    score.missed = symbols;
    return score;
  }
  score.staves = page.m_pStavesTable->staffCount;
  OfferRecorder offers;
  CSymbolSegmenter seg(page, *page.m_pStavesTable, &offers);
  seg.m_dwFlags = flags;
  seg.Run();
  const std::vector<std::array<int, 4>>& boxes = offers.boxes;
  // One mark per box, so a box that matches two symbols is counted once in matched.
  std::vector<bool> blobMatched(boxes.size(), false);
  for (const auto& s : symbols) {
    const int t[4] = {s.left, s.top, s.right, s.bottom};
    bool found = false;
    // Goes on after the first match, since each box that covers the symbol has to be marked for
    // the precision.
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (Overlap(t, boxes[i].data()) >= kMatchOverlap) {
        found = true;
        blobMatched[i] = true;
      }
    }
    if (found)
      ++score.classes[s.cls].found;
    else
      score.missed.push_back(s);
  }
  score.blobs = int(boxes.size());
  score.matched = int(std::count(blobMatched.begin(), blobMatched.end(), true));
  return score;
}

std::string ScoreText(const PageScore& score) {
  std::ostringstream o;
  char line[160];
  // Classes come out sorted by name, as the map keeps them. The scorers add a class only when they
  // count a truth symbol of it.
  for (const auto& [cls, c] : score.classes) {
    std::snprintf(line, sizeof line, "%-18s %3d/%-3d recall %.3f\n", cls.c_str(), c.found, c.truth, c.recall());
    o << line;
  }
  std::snprintf(line, sizeof line, "blobs %d, matching a symbol %d, precision %.3f; staves %d\n", score.blobs,
                score.matched, score.precision(), score.staves);
  o << line;
  return o.str();
}

}  // namespace vuvoze::symscore
