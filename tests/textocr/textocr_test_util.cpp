/*
 * Draws small bilevel images and shapes for tests, turns an image back into text rows, and records
 * what an engine run reports. The recorder installs its hooks on the run when constructed, and
 * they append to its lists as the run calls them. Words and Outline then work only from those
 * lists, so they give results for whatever has been recorded when they are called.
 */
#include "textocr/textocr_test_util.h"

#include <algorithm>

#include "images/image_ops.h"

namespace vuvoze::textocr::test {

ImagePtr ImageFromRows(const std::vector<std::string>& rows, int dpi) {
  const int h = int(rows.size()), w = rows.empty() ? 0 : int(rows[0].size());
  ImagePtr img = CreateImage(h, w);
  ImgSetXDpi(img.get(), dpi);
  ImgSetYDpi(img.get(), dpi);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (rows[size_t(y)][size_t(x)] == '#') SetBit(ImgGetRow(img.get(), y), x);
  return img;
}

ImagePtr ImageWithRects(int width, int height, const std::vector<Rect>& rects, int dpi) {
  ImagePtr img = CreateImage(height, width);
  ImgSetXDpi(img.get(), dpi);
  ImgSetYDpi(img.get(), dpi);
  // Each rectangle is clipped to the image, so one reaching outside is cut off: x0 = -2, x1 = 3
  // blackens columns 0 to 2.
  for (const Rect& r : rects)
    for (int y = std::max(0, r.y0); y < std::min(height, r.y1); ++y)
      for (int x = std::max(0, r.x0); x < std::min(width, r.x1); ++x) SetBit(ImgGetRow(img.get(), y), x);
  return img;
}

Shape* RectShape(int left, int top, int right, int bottom) {
  Shape* s = NewShape();
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) PushPoint(s, x, y);
  return s;
}

std::vector<std::string> Rows(const EngineImage* img) {
  std::vector<std::string> rows;
  for (int y = 0; y < ImgGetHeight(img); ++y) {
    std::string row;
    for (int x = 0; x < ImgGetWidth(img); ++x) row += GetBit(ImgGetRow(img, y), x) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// The hooks capture this, so the recorder must stay alive at the same address for as long as the
// run may call them.
RunRecorder::RunRecorder(EngineRun& run) {
  run.SetEventHook([this](const TextEvent& e) {
    if (e.code == kEventPicture && e.picture) {
      const int w = ImgGetWidth(e.picture), h = ImgGetHeight(e.picture);
      events.push_back("9:" + std::to_string(w) + "x" + std::to_string(h));
      long ink = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ink += GetBit(ImgGetRow(e.picture, y), x) ? 1 : 0;
      // The box corners are inclusive, hence w - 1 and h - 1.
      pictures.push_back({MapBoxToPage(*e.picture, 0, 0, w - 1, h - 1), ink});
    } else {
      events.push_back(std::to_string(e.code) + ":" + std::to_string(e.value));
    }
  });
  run.SetCharHook([this](uint8_t c, int confidence, int left, int top, int width, int height) {
    chars.push_back({c, confidence, left, top, width, height});
  });
  run.SetProgressHook([this](int percent) {
    progress.push_back(percent);
    return false;
  });
  run.SetZoneHook([this](const EngineImage& zone, double degrees) {
    zones.push_back({MapBoxToPage(zone, 0, 0, ImgGetWidth(&zone) - 1, ImgGetHeight(&zone) - 1), degrees});
  });
}

std::vector<RunRecorder::Word> RunRecorder::Words() const {
  std::vector<Word> words;
  size_t next = 0;
  int line = 0;
  bool open = false;
  auto close = [&] { open = false; };
  for (const std::string& e : events) {
    const int code = std::stoi(e.substr(0, e.find(':')));
    const std::string value = e.substr(e.find(':') + 1);
    if (code == kEventChar && value != std::to_string(kSpace)) {
      // Characters are matched to events by position: each non-space character event takes the
      // next entry of chars, and a space takes none. If the entries run out, the words so far are
      // returned.
      if (next >= chars.size()) break;
      const CharCall& c = chars[next++];
      const PageBox box{c.left, c.top, c.left + c.width - 1, c.top + c.height - 1};
      if (!open) {
        words.push_back({"", box, line});
        open = true;
      }
      Word& w = words.back();
      w.text += char(c.c);
      w.box.left = std::min(w.box.left, box.left);
      w.box.top = std::min(w.box.top, box.top);
      w.box.right = std::max(w.box.right, box.right);
      w.box.bottom = std::max(w.box.bottom, box.bottom);
    } else if (code == kEventChar) {
      close();
    } else if (code == kEventLineContinues || code == kEventParagraphEnd) {
      // The index advances only if the current line holds a word, so two line ends in a row after
      // a word count once and leading ones not at all.
      if (open || (!words.empty() && words.back().line == line)) ++line;
      close();
    }
  }
  return words;
}

std::vector<std::string> RunRecorder::Outline(const std::vector<int>& codes) const {
  std::vector<std::string> out;
  for (const std::string& e : events) {
    const int code = std::stoi(e.substr(0, e.find(':')));
    // Events filtered out here do not split a word: characters on both sides of one still merge
    // into a single "W". A space splits them, as it is pushed as its own entry.
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) continue;
    if (code == kEventChar && e != "0:32") {
      if (out.empty() || out.back() != "W") out.push_back("W");
      continue;
    }
    out.push_back(e);
  }
  return out;
}

}  // namespace vuvoze::textocr::test
