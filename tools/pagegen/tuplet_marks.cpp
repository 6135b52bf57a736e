// Triplet marks over the chords of note pages.

#include "pagegen/tuplet_marks.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "pagegen/note_page.h"
#include "pagegen/pagegen.h"

namespace vuvoze::pagegen {

namespace {

constexpr char32_t kTupletThree = 0xE883;
// In thousandths of a line spacing: the 3's distance from a beam, a bracket's clearance over
// its chords, its hooks, its stroke, the gap around its 3, and the 3's height (for the
// baseline of a 3 hanging under a beam).
constexpr int kNumberGap = 350;
constexpr int kBracketClearance = 900;
constexpr int kHookLength = 700;
constexpr int kBracketStroke = 110;
constexpr int kNumberRoom = 300;
constexpr int kThreeHeight = 1300;
// A bracket keeps this far from the staff above.
constexpr int kNeighbourRoom = 2500;

// Rounds towards zero: at a spacing of 20, 350 thousandths are 7 pixels and 110 are 2.
int Sp(int sp, int thousandths) { return sp * thousandths / 1000; }

int StemX(const ChordTruth& c) { return (c.stemBox.left + c.stemBox.right) / 2; }

}  // namespace

// Marks beamed groups first, in order of their group number, then brackets in the order of the
// chords. The chord indices in the result point into `chords`, so they hold only for that list in
// that order.
std::vector<TupletTruth> DrawTuplets(Painter& p, int sp, const PageTruth& page, const std::vector<ChordTruth>& chords,
                                     bool numbers) {
  std::vector<TupletTruth> out;
  // Beamed groups of three, by their page group.
  std::map<int, std::vector<int>> groups;
  // A negative beam means the chord is in no beamed group. Members are added in chord order, so
  // the front and back of a group are its first and last chords.
  for (size_t i = 0; i < chords.size(); ++i)
    if (chords[i].beam >= 0) groups[chords[i].beam].push_back(int(i));
  for (const auto& [group, members] : groups) {
    if (members.size() != 3) continue;
    const ChordTruth& a = chords[size_t(members[0])];
    const ChordTruth& b = chords[size_t(members[1])];
    if (a.staff != chords[size_t(members[2])].staff || a.stem != b.stem) continue;
    TupletTruth t;
    t.mark = numbers ? TupletMark::kBeam : TupletMark::kImplied;
    t.staff = a.staff;
    t.firstChord = members.front();
    t.lastChord = members.back();
    int box[4];
    EmptyBox(box);
    if (numbers) {
      const bool up = a.stem == StemDir::kUp;
      // Starts beyond any real stem end, on the side that the first member replaces.
      int edge = up ? 1 << 30 : -(1 << 30);
      for (int m : members) {
        const SignBox& s = chords[size_t(m)].stemBox;
        edge = up ? std::min(edge, s.top) : std::max(edge, s.bottom);
      }
      // The glyph stands on its baseline, so under a beam its height is added too. At a spacing of
      // 20, stems up to row 98 give 98 - 7 = 91; stems down to row 200 give 200 + 7 + 26 = 233.
      const int baseline = up ? edge - Sp(sp, kNumberGap) : edge + Sp(sp, kNumberGap) + Sp(sp, kThreeHeight);
      // Half a space to the left roughly centres the 3 on the middle chord's stem.
      p.Glyph(kTupletThree, StemX(b) - sp / 2, baseline, box);
    } else {
      for (int m : members) {
        const SignBox& s = chords[size_t(m)].stemBox;
        const int stem[4] = {s.left, s.top, s.right, s.bottom};
        // k = 0 widens left and right, k = 1 top and bottom.
        for (int k = 0; k < 2; ++k) {
          box[k] = std::min(box[k], stem[k]);
          box[k + 2] = std::max(box[k + 2], stem[k + 2]);
        }
      }
    }
    t.box = {box[0], box[1], box[2], box[3]};
    out.push_back(t);
  }
  if (!numbers) return out;

  // Brackets over runs of three unbeamed stemmed chords of the upper voice within a measure,
  // of one value (three notes in the time of two of them).
  const int stroke = std::max(2, Sp(sp, kBracketStroke)), hook = Sp(sp, kHookLength);
  std::vector<int> line;
  // Cuts the gathered run into threes from its start and empties it: seven chords give two
  // brackets, and the seventh stays unmarked.
  auto flush = [&]() {
    for (size_t k = 0; k + 3 <= line.size(); k += 3) {
      const ChordTruth& a = chords[size_t(line[k])];
      // The height takes in stems and heads, but the width only the heads, so the bracket spans
      // from the first head to the last.
      int top = 1 << 30, left = 1 << 30, right = -(1 << 30);
      for (size_t i = k; i < k + 3; ++i) {
        const ChordTruth& ch = chords[size_t(line[i])];
        top = std::min(top, ch.stemBox.top);
        for (const HeadTruth& h : ch.heads) {
          top = std::min(top, h.box.top);
          left = std::min(left, h.box.left);
          right = std::max(right, h.box.right);
        }
      }
      const int y = top - Sp(sp, kBracketClearance);
      const int staff = a.staff;
      // The highest row allowed: 2.5 spaces under the bottom line of the staff above, or one space
      // from the page's top for the first staff.
      const int above = staff > 0 ? page.staves[size_t(staff - 1)].y[4] + Sp(sp, kNeighbourRoom) : sp;
      // Leaves out this bracket and its truth together; the next three chords of the run are still
      // tried.
      if (y - Sp(sp, kThreeHeight) < above) continue;
      int box[4];
      EmptyBox(box);
      // The line is broken by `room` on each side of its middle, 10 + 6 = 16 pixels at a spacing
      // of 20.
      const int middle = (left + right) / 2, room = sp / 2 + Sp(sp, kNumberRoom);
      p.Fill(left, y, middle - room, y + stroke, box);
      p.Fill(middle + room, y, right, y + stroke, box);
      p.Fill(left, y, left + stroke, y + hook, box);
      p.Fill(right - stroke, y, right, y + hook, box);
      // A baseline half the 3's height under the line's upper edge centres the figure on the line:
      // y = 82 gives 95.
      p.Glyph(kTupletThree, middle - sp / 2, y + Sp(sp, kThreeHeight) / 2, box);
      TupletTruth t;
      t.mark = TupletMark::kBracket;
      t.staff = staff;
      t.firstChord = line[k];
      t.lastChord = line[k + 2];
      t.box = {box[0], box[1], box[2], box[3]};
      out.push_back(t);
    }
    line.clear();
  };
  for (size_t i = 0; i < chords.size(); ++i) {
    const ChordTruth& c = chords[i];
    const bool fits = c.voice == 0 && c.beam < 0 && c.stem != StemDir::kNone && !c.heads.empty();
    // A run ends at any chord that does not fit, one of another voice included, and at a change of
    // staff, measure, value or dots. The flush comes before the chord is added, so that the chord
    // can begin the next run.
    if (!line.empty()) {
      const ChordTruth& last = chords[size_t(line.back())];
      if (!fits || last.staff != c.staff || last.measure != c.measure || last.value != c.value || last.dots != c.dots)
        flush();
    }
    if (fits) line.push_back(int(i));
  }
  // No later chord ends the last run, so it is flushed here.
  flush();
  return out;
}

std::string TupletTruthText(const std::vector<TupletTruth>& tuplets) {
  std::ostringstream o;
  for (const TupletTruth& t : tuplets)
    o << "tuplet " << t.staff << ' ' << t.firstChord << ' ' << t.lastChord << ' '
      << (t.mark == TupletMark::kBeam ? "beam" : t.mark == TupletMark::kBracket ? "bracket" : "implied") << ' '
      << t.box.left << ' ' << t.box.top << ' ' << t.box.right << ' ' << t.box.bottom << '\n';
  return o.str();
}

bool ParseTupletTruth(const std::string& text, std::vector<TupletTruth>* tuplets) {
  tuplets->clear();
  std::istringstream in(text);
  std::string row;
  while (std::getline(in, row)) {
    std::istringstream l(row);
    std::string key, mark;
    if (!(l >> key) || key != "tuplet") continue;
    TupletTruth t;
    if (!(l >> t.staff >> t.firstChord >> t.lastChord >> mark >> t.box.left >> t.box.top >> t.box.right >> t.box.bottom))
      return false;
    if (mark == "beam")
      t.mark = TupletMark::kBeam;
    else if (mark == "bracket")
      t.mark = TupletMark::kBracket;
    else if (mark == "implied")
      t.mark = TupletMark::kImplied;
    else
      return false;
    // The last chord must come after the first, and the box must have a width.
    if (t.staff < 0 || t.firstChord < 0 || t.lastChord <= t.firstChord || t.box.right <= t.box.left) return false;
    tuplets->push_back(t);
  }
  return true;
}

}  // namespace vuvoze::pagegen
