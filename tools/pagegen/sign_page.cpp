// Pages of clefs, key signatures, time signatures and accidentals with their truth.

#include "pagegen/sign_page.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <stdexcept>

#include "pagegen/glyph_painter.h"
#include "pagegen/symbol_page.h"

namespace vuvoze::pagegen {

namespace {

// Code points of the music font (SMuFL).
constexpr char32_t kGClef = 0xE050, kCClef = 0xE05C, kFClef = 0xE062;
constexpr char32_t kGClefChange = 0xE07A, kCClefChange = 0xE07B, kFClefChange = 0xE07C;
// The digits follow one another in the font, so kTimeSig0 + d is the glyph of digit d.
constexpr char32_t kTimeSig0 = 0xE080, kTimeSigCommon = 0xE08A, kTimeSigCut = 0xE08B;
constexpr char32_t kFlat = 0xE260, kNatural = 0xE261, kSharp = 0xE262, kDoubleSharp = 0xE263, kDoubleFlat = 0xE264;
constexpr char32_t kNoteheadBlack = 0xE0A4;
// Gaps, in hundredths of a line spacing: before the clef, between key accidentals, between
// the groups of the staff start, between an accidental and its head, between notes.
constexpr int kStartGap = 100, kKeyGap = 20, kGroupGap = 120, kAccidentalGap = 25, kNoteGap = 150;

SignBox ToBox(const int b[4]) { return {b[0], b[1], b[2], b[3]}; }

}  // namespace

// Lines lie two codes apart, so 0x82 is the second line from the bottom, 0x84 the middle one and
// 0x86 the fourth.
int ClefLineCode(ClefKind c) {
  switch (c) {
    case ClefKind::kTreble:
      return 0x82;
    case ClefKind::kBass:
      return 0x86;
    case ClefKind::kMezzo:
      return 0x82;
    case ClefKind::kAlto:
      return 0x84;
    case ClefKind::kTenor:
      return 0x86;
  }
  return 0x82;
}

// The three C clefs share one glyph; what tells them apart on the page is the line that
// ClefLineCode gives.
char32_t ClefGlyph(ClefKind c, bool change) {
  if (c == ClefKind::kTreble) return change ? kGClefChange : kGClef;
  if (c == ClefKind::kBass) return change ? kFClefChange : kFClef;
  return change ? kCClefChange : kCClef;
}

char32_t AccidentalGlyph(Accidental a) {
  switch (a) {
    case Accidental::kSharp:
      return kSharp;
    case Accidental::kFlat:
      return kFlat;
    case Accidental::kNatural:
      return kNatural;
    case Accidental::kDoubleSharp:
      return kDoubleSharp;
    case Accidental::kDoubleFlat:
      return kDoubleFlat;
    case Accidental::kNone:
      break;
  }
  return 0;
}

// The outer lines are eight half spaces apart. With y[0] = 100 and y[4] = 180, code 0x83 gives 180
// - 3 * 80 / 8 = 150, and 0x7F gives 190, below the staff. Multiplying first keeps the rounding
// error under one pixel when the height is no multiple of 8.
int CodeY(const StaffTruth& s, int code) { return s.y[4] - (code - 0x80) * (s.y[4] - s.y[0]) / 8; }

// The names stand in the order of ClefKind. ParseSignStaff reads clefs back through this function,
// so a change here also changes the recipe language.
const char* ClefName(ClefKind kind) {
  static const char* names[] = {"treble", "bass", "mezzo", "alto", "tenor"};
  return names[int(kind)];
}

const char* AccidentalName(Accidental a) {
  static const char* names[] = {"none", "sharp", "flat", "natural", "double-sharp", "double-flat"};
  return names[int(a)];
}

std::string TimeSigName(const TimeSig& t) {
  if (t.none()) return "none";
  if (t.symbol()) return t.denominator == 2 ? "C|" : "C";
  return std::to_string(t.numerator) + "/" + std::to_string(t.denominator);
}

// The order and number of these entries fix what each grid index means in GridStaves and the
// result of GridSize.
const std::vector<TimeSig>& GridTimeSigs() {
  static const std::vector<TimeSig> sigs = {{2, 4}, {3, 4}, {4, 4}, {6, 8}, {12, 8}, {3, 8}, {5, 4}, {0, 4}, {0, 2}};
  return sigs;
}

// Rows follow the order of ClefKind, and a key takes the first abs(key) entries of its row: bass
// with -3 gives 0x82, 0x85, 0x81. Key 0 gives an empty list. The range check keeps the copy within
// the seven columns.
std::vector<int> KeyPositions(ClefKind clef, int key) {
  if (key < -7 || key > 7) throw std::invalid_argument("a key has at most seven accidentals");
  static const int sharps[kClefKinds][7] = {
      {0x88, 0x85, 0x89, 0x86, 0x83, 0x87, 0x84},  // treble
      {0x86, 0x83, 0x87, 0x84, 0x81, 0x85, 0x82},  // bass
      {0x85, 0x82, 0x86, 0x83, 0x87, 0x84, 0x88},  // mezzo-soprano
      {0x87, 0x84, 0x88, 0x85, 0x82, 0x86, 0x83},  // alto
      {0x82, 0x86, 0x83, 0x87, 0x84, 0x88, 0x85},  // tenor
  };
  static const int flats[kClefKinds][7] = {
      {0x84, 0x87, 0x83, 0x86, 0x82, 0x85, 0x81}, {0x82, 0x85, 0x81, 0x84, 0x80, 0x83, 0x7F},
      {0x81, 0x84, 0x80, 0x83, 0x86, 0x89, 0x85}, {0x83, 0x86, 0x82, 0x85, 0x81, 0x84, 0x80},
      {0x85, 0x88, 0x84, 0x87, 0x83, 0x86, 0x82},
  };
  const int* order = key > 0 ? sharps[int(clef)] : flats[int(clef)];
  return std::vector<int>(order, order + std::abs(key));
}

// Works from left to right: each sign starts a gap after the right edge of the previous sign's
// box, not after its advance. Key boxes are appended to *t, so the caller passes a fresh truth for
// each staff.
int DrawStaffStart(Painter& p, const StaffTruth& st, int sp, const SignStaffRecipe& r, SignStaffTruth* t) {
  auto gap = [sp](int hundredths) { return sp * hundredths / 100; };
  int box[4];
  int x = st.left + gap(kStartGap);
  EmptyBox(box);
  p.Glyph(ClefGlyph(r.clef, false), x, CodeY(st, ClefLineCode(r.clef)), box);
  t->clefBox = ToBox(box);
  x = box[2] + gap(kGroupGap);

  t->keyCodes = KeyPositions(r.clef, r.key);
  for (const int code : t->keyCodes) {
    EmptyBox(box);
    p.Glyph(r.key > 0 ? kSharp : kFlat, x, CodeY(st, code), box);
    t->keyBoxes.push_back(ToBox(box));
    x = box[2] + gap(kKeyGap);
  }
  // The loop has already left a key gap after the last accidental, so only the rest of the group
  // gap is added: at spacing 20, 4 + 20 = 24 pixels. Without a key, x already stands a group gap
  // after the clef.
  if (!t->keyCodes.empty()) x += gap(kGroupGap - kKeyGap);

  // The time signature: one symbol on the middle line, or two numbers centred over each
  // other on the second and fourth lines.
  EmptyBox(box);
  // With no time signature the box is empty but placed at x, so that the return value below still
  // has a right edge to count from.
  if (r.time.none()) {
    box[0] = box[2] = x;
    box[1] = box[3] = st.y[2];
  } else if (r.time.symbol()) {
    p.Glyph(r.time.denominator == 2 ? kTimeSigCut : kTimeSigCommon, x, st.y[2], box);
  } else {
    // Splits into at most two digits, 12 into 1 and 2, which is why ParseSignStaff stops at 99.
    auto digits = [](int n) { return n >= 10 ? std::vector<int>{n / 10, n % 10} : std::vector<int>{n}; };
    auto width = [&](const std::vector<int>& ds) {
      int w = 0;
      // Measures by drawing far outside the page with no box; just the returned advance is used.
      for (int d : ds) w += p.Glyph(char32_t(kTimeSig0 + d), -10000, -10000, nullptr);
      return w;
    };
    const std::vector<int> top = digits(r.time.numerator), bottom = digits(r.time.denominator);
    // The wider number starts at x and the narrower is shifted by half the difference: in 12/8
    // with widths 40 and 20, the 8 starts 10 pixels further right. Both numbers share one box,
    // emptied once above, so timeBox covers the whole signature.
    const int wt = width(top), wb = width(bottom), w = std::max(wt, wb);
    int pen = x + (w - wt) / 2;
    for (int d : top) pen += p.Glyph(char32_t(kTimeSig0 + d), pen, st.y[1], box);
    pen = x + (w - wb) / 2;
    for (int d : bottom) pen += p.Glyph(char32_t(kTimeSig0 + d), pen, st.y[3], box);
  }
  t->timeBox = ToBox(box);
  return box[2] + gap(kGroupGap);
}

namespace {

SignStaffRecipe ParseSignStaff(const std::string& text) {
  // When the first colon is missing, b takes the same npos, so the one test below covers both
  // colons.
  const size_t a = text.find(':'), b = a == std::string::npos ? a : text.find(':', a + 1);
  if (b == std::string::npos) throw std::invalid_argument("not CLEF:KEY:TIME: " + text);
  SignStaffRecipe staff;
  const std::string clef = text.substr(0, a), time = text.substr(b + 1);
  int k = 0;
  while (k < kClefKinds && clef != ClefName(ClefKind(k))) ++k;
  if (k == kClefKinds) throw std::invalid_argument("unknown clef: " + clef);
  staff.clef = ClefKind(k);
  staff.key = int(RecipeNumber("key", text.substr(a + 1, b - a - 1)));
  if (staff.key < -7 || staff.key > 7) throw std::invalid_argument("a key has at most seven accidentals: " + text);
  if (time == "none") {
    staff.time = {-1, 4};
  } else if (time == "C" || time == "C|") {
    staff.time = {0, time == "C" ? 4 : 2};
  } else {
    const size_t slash = time.find('/');
    if (slash == std::string::npos) throw std::invalid_argument("not a time signature: " + time);
    staff.time = {int(RecipeNumber("time", time.substr(0, slash))), int(RecipeNumber("time", time.substr(slash + 1)))};
    // Starting the numerator at 1 keeps 0 and negative values for the symbols and for "none";
    // "0/4" is refused and common time has to be written "C".
    if (staff.time.numerator < 1 || staff.time.numerator > 99 || staff.time.denominator < 1 ||
        staff.time.denominator > 64)
      throw std::invalid_argument("time signature out of range: " + time);
  }
  return staff;
}

}  // namespace

SignRecipe ParseSignRecipe(const std::string& description) {
  SignRecipe r;
  for (const auto& [key, value] : RecipeItems(description)) {
    // Handled before RecipeNumber because its value is a list, not a number. A repeated key adds
    // further staves to those already read.
    if (key == "staves") {
      std::istringstream list(value);
      std::string staff;
      while (std::getline(list, staff, ',')) r.staves.push_back(ParseSignStaff(staff));
      continue;
    }
    const long v = RecipeNumber(key, value);
    if (ReadPrintKey(r, key, v)) continue;
    if (key == "notes")
      r.notes = v != 0;
    else
      throw std::invalid_argument("unknown key: " + key);
  }
  if (!PrintInRange(r) || r.staves.empty() || r.staves.size() > 12) throw std::invalid_argument("recipe out of range");
  return r;
}

int GridSize() { return kClefKinds * 15 * int(GridTimeSigs().size()); }

// The index counts time signatures fastest, then keys, then clefs. With nine time signatures, i =
// 200 gives clef 200 / 135 = 1 (bass), key 22 % 15 - 7 = 0 and time 200 % 9 = 2 (4/4). A range
// that runs past the grid's end is cut short, and changeKey keeps its default of no change.
std::vector<SignStaffRecipe> GridStaves(int first, int staves) {
  std::vector<SignStaffRecipe> out;
  const int times = int(GridTimeSigs().size());
  for (int i = first; i < first + staves && i < GridSize(); ++i)
    out.push_back({ClefKind(i / (15 * times)), (i / times) % 15 - 7, GridTimeSigs()[size_t(i % times)]});
  return out;
}

// MakePage first draws the bare staves, one system for each recipe staff, so the same index serves
// the recipe and the truth. The signs are then painted into that image from the truth's line
// heights, and the print is degraded last.
SignPage MakeSignPage(const SignRecipe& r) {
  if (r.staves.empty()) throw std::runtime_error("no staff in the recipe");
  PageRecipe pr;
  pr.dpi = r.dpi;
  pr.spacing = r.spacing;
  pr.seed = r.seed;
  for (size_t i = 0; i < r.staves.size(); ++i) {
    SystemRecipe s;
    s.measures = 0;
    pr.systems.push_back(s);
  }
  SignPage out;
  // Staves that do not fit are reported as std::runtime_error, which leaves std::invalid_argument
  // to mean a bad key.
  try {
    out.page = MakePage(pr);
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(e.what());
  }
  // Repeats the default spacing of PageRecipe, 300 / 15 = 20 at 300 dpi. The two must agree, or
  // the glyphs would not match the size of the staves.
  const int sp = pr.spacing ? pr.spacing : r.dpi / 15;
  const MusicFont font(r.fontFile.empty() ? DefaultMusicFontFile() : r.fontFile, sp);
  Painter p(out.page.image.get(), font);
  auto gap = [sp](int hundredths) { return sp * hundredths / 100; };

  const auto& staves = out.page.truth.staves;
  for (size_t k = 0; k < r.staves.size() && k < staves.size(); ++k) {
    const SignStaffRecipe& sr = r.staves[k];
    const StaffTruth& st = staves[k];
    SignStaffTruth t;
    t.clef = sr.clef;
    t.key = sr.key;
    t.time = sr.time;
    int box[4];
    int x = DrawStaffStart(p, st, sp, sr, &t) + gap(kGroupGap);

    if (r.notes) {
      // Single notes with each accidental, then chords of two notes whose accidentals stand
      // in one column.
      struct Item {
        Accidental a1;
        int c1;
        Accidental a2;
        int c2;
      };
      const Item items[] = {
          {Accidental::kSharp, 0x83, Accidental::kNone, 0},
          {Accidental::kFlat, 0x86, Accidental::kNone, 0},
          {Accidental::kNatural, 0x81, Accidental::kNone, 0},
          {Accidental::kDoubleSharp, 0x85, Accidental::kNone, 0},
          {Accidental::kDoubleFlat, 0x82, Accidental::kNone, 0},
          {Accidental::kSharp, 0x80, Accidental::kFlat, 0x86},
          {Accidental::kNatural, 0x82, Accidental::kSharp, 0x87},
          {Accidental::kFlat, 0x81, Accidental::kNatural, 0x85},
      };
      for (const Item& it : items) {
        const std::pair<Accidental, int> notes[2] = {{it.a1, it.c1}, {it.a2, it.c2}};
        // Accidentals are drawn in a first pass and heads in a second, because both heads of a
        // chord start from the right edge of the wider accidental.
        int accRight = x;
        std::vector<NoteTruth> drawn;
        for (const auto& [a, code] : notes) {
          if (a == Accidental::kNone) continue;
          NoteTruth n;
          n.accidental = a;
          n.code = code;
          EmptyBox(box);
          p.Glyph(AccidentalGlyph(a), x, CodeY(st, code), box);
          n.accidentalBox = ToBox(box);
          accRight = std::max(accRight, box[2]);
          drawn.push_back(n);
        }
        int right = accRight;
        for (NoteTruth& n : drawn) {
          EmptyBox(box);
          p.Glyph(kNoteheadBlack, accRight + gap(kAccidentalGap), CodeY(st, n.code), box);
          n.headBox = ToBox(box);
          right = std::max(right, box[2]);
          t.notes.push_back(n);
        }
        x = right + gap(kNoteGap);
      }
      // The clef change in its small form, then the bar: engravers put a change at a bar in
      // front of it.
      const int barWidth = std::max(2, st.thickness);  // a thin bar as engravers draw it
      // The step is 1 to 4 in a cycle of five clefs, so the new clef differs from the old one, and
      // it varies from staff to staff: tenor on staff index 3 gives (4 + 1 + 3) % 5 = 3, alto.
      t.changeClef = ClefKind((int(sr.clef) + 1 + int(k) % (kClefKinds - 1)) % kClefKinds);
      EmptyBox(box);
      p.Glyph(ClefGlyph(t.changeClef, true), x, CodeY(st, ClefLineCode(t.changeClef)), box);
      t.changeBox = ToBox(box);
      t.barX = box[2] + gap(kGroupGap);
      // The line heights are middle rows, so half the thickness is added at each end to reach the
      // outer edges of the staff: with thickness 3 the bar runs from y[0] - 1 up to, but not
      // including, y[4] + 2.
      p.Fill(t.barX, st.y[0] - st.thickness / 2, t.barX + barWidth, st.y[4] + (st.thickness + 1) / 2, nullptr);
      if (t.barX + barWidth >= st.right) throw std::runtime_error("the signs do not fit the staff");
      if (sr.changeKey != kNoKeyChange) {
        if (sr.changeKey < -7 || sr.changeKey > 7) throw std::invalid_argument("key change outside -7..7");
        // Naturals first for what the new key no longer holds (all of the old key when the
        // kind changes), as engravers cancel a key, then the new key.
        t.keyChange = true;
        t.changeKey = sr.changeKey;
        // The old key is placed by the new clef, since the clef change already stands in front of
        // the bar.
        const std::vector<int> old = KeyPositions(t.changeClef, sr.key);
        const bool sameKind = (sr.key > 0) == (sr.changeKey > 0) && sr.changeKey != 0;
        // Counts the leading accidentals that need no natural. From 4 sharps to 2, the third and
        // fourth are cancelled; from 2 to 4, none; from 3 sharps to 2 flats or to key 0, all
        // three.
        const size_t keep = sameKind ? size_t(std::abs(sr.changeKey)) : 0;
        int cx = t.barX + barWidth + gap(kGroupGap);
        for (size_t i = keep; i < old.size(); ++i) {
          EmptyBox(box);
          p.Glyph(kNatural, cx, CodeY(st, old[i]), box);
          t.cancelCodes.push_back(old[i]);
          t.cancelBoxes.push_back(ToBox(box));
          cx = box[2] + gap(kKeyGap);
        }
        t.changeKeyCodes = KeyPositions(t.changeClef, sr.changeKey);
        for (const int code : t.changeKeyCodes) {
          EmptyBox(box);
          p.Glyph(sr.changeKey > 0 ? kSharp : kFlat, cx, CodeY(st, code), box);
          t.changeKeyBoxes.push_back(ToBox(box));
          cx = box[2] + gap(kKeyGap);
        }
        // cx includes the gap after the last sign, so that gap must fit on the staff too.
        if (cx >= st.right) throw std::runtime_error("the signs do not fit the staff");
      }
    }
    out.staves.push_back(t);
  }

  // Comes after all drawing, so the boxes recorded above describe the glyphs before blur and
  // specks.
  DegradePrint(out.page.image.get(), r);
  return out;
}

}  // namespace vuvoze::pagegen
