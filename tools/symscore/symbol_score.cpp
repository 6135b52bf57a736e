#include "symscore/symbol_score.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>

#include "platform/gfx/dib.h"
#include "recognition/classifiers/symbol_segmenter.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/recog_page.h"

namespace vuvoze::symscore {

namespace {

// Claims nothing and keeps every box the segmentation offers to the classifiers: each blob
// once, then the unions of neighbouring pairs. The first classifier a configuration asks is
// where a box is seen.
struct OfferRecorder : ISegmentClients {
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

}  // namespace

double Overlap(const int a[4], const int b[4]) {
  const long iw = std::max(0, std::min(a[2], b[2]) - std::max(a[0], b[0]));
  const long ih = std::max(0, std::min(a[3], b[3]) - std::max(a[1], b[1]));
  const long inter = iw * ih;
  const long area = long(a[2] - a[0]) * (a[3] - a[1]) + long(b[2] - b[0]) * (b[3] - b[1]) - inter;
  return area > 0 ? double(inter) / double(area) : 0;
}

PageScore ScoreSegmentation(const std::vector<uint8_t>& dib, const std::vector<pagegen::SymbolTruth>& symbols,
                            unsigned flags) {
  PageScore score;
  for (const auto& s : symbols) ++score.classes[s.cls].truth;
  if (dib.size() < kBitmapInfoHeaderSize + 8) return score;
  const BitmapInfoHeader h = ReadBitmapInfoHeader(dib.data());
  CRecogPage page;
  page.SetGeometry(h.biWidth, h.biHeight, h.biXPelsPerMeter);
  if (!PageSetUpStaves(page, dib.data() + kBitmapInfoHeaderSize + 8) || !page.m_pStavesTable) {
    score.missed = symbols;
    return score;
  }
  score.staves = page.m_pStavesTable->staffCount;
  OfferRecorder offers;
  CSymbolSegmenter seg(page, *page.m_pStavesTable, &offers);
  seg.m_dwFlags = flags;
  seg.Run();
  const std::vector<std::array<int, 4>>& boxes = offers.boxes;
  std::vector<bool> blobMatched(boxes.size(), false);
  for (const auto& s : symbols) {
    const int t[4] = {s.left, s.top, s.right, s.bottom};
    bool found = false;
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
