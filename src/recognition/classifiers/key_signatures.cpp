#include "recognition/classifiers/key_signatures.h"

#include <algorithm>

#include "recognition/classifiers/accidental_shapes.h"
#include "recognition/classifiers/time_digits.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/staff_tables.h"

namespace vuvoze {

namespace {

// Where engravers place each accidental, per clef type (treble, bass, mezzo-soprano, alto,
// tenor). The seventh flat of treble and bass stands in the lowest space, the fifth sharp of
// alto in the second space: that is where engraved music has them.
constexpr int kSharpOrders[5][kMaxKeyAccidentals] = {
    {0x88, 0x85, 0x89, 0x86, 0x83, 0x87, 0x84}, {0x86, 0x83, 0x87, 0x84, 0x81, 0x85, 0x82},
    {0x85, 0x82, 0x86, 0x83, 0x87, 0x84, 0x88}, {0x87, 0x84, 0x88, 0x85, 0x82, 0x86, 0x83},
    {0x82, 0x86, 0x83, 0x87, 0x84, 0x88, 0x85},
};
constexpr int kFlatOrders[5][kMaxKeyAccidentals] = {
    {0x84, 0x87, 0x83, 0x86, 0x82, 0x85, 0x81}, {0x82, 0x85, 0x81, 0x84, 0x80, 0x83, 0x7F},
    {0x81, 0x84, 0x80, 0x83, 0x86, 0x89, 0x85}, {0x83, 0x86, 0x82, 0x85, 0x81, 0x84, 0x80},
    {0x85, 0x88, 0x84, 0x87, 0x83, 0x86, 0x82},
};

int OrderRow(int clefType) {
  switch (clefType) {
    case kClefTreble:
    case kClefTrebleOctave:
      return 0;
    case kClefBass:
    case kClefBassOctave:
      return 1;
    case kClefMezzoSoprano:
      return 2;
    case kClefAlto:
      return 3;
    case kClefTenor:
      return 4;
    default:
      return -1;
  }
}

int StaffHeightOf(const StaveEntry& e) { return e.sample[0].y[4] - e.sample[0].y[0]; }

// Staff positions the search tries an octave away when nothing stands at the written one:
// the low ones an octave up, the high ones an octave down.
constexpr int kRetryUpBelow = 0x83;
constexpr int kRetryDownFrom = 0x86;

int Match(const SignProbe& p, Rect16* box, bool flats, int code, bool retries) {
  const Rect16 before = *box;
  int c = flats ? MatchKeyFlat(p, box, code) : MatchKeySharp(p, box, code);
  if (c > 0 || !retries) return c;
  int other = 0;
  if (code < kRetryUpBelow)
    other = code + 7;
  else if (code >= kRetryDownFrom)
    other = code - 7;
  if (other == 0) return 0;
  *box = before;
  return flats ? MatchKeyFlat(p, box, other) : MatchKeySharp(p, box, other);
}

}  // namespace

const int* KeySignatureOrder(int clefType, bool flats) {
  const int row = OrderRow(clefType);
  if (row < 0) return nullptr;
  return flats ? kFlatOrders[row] : kSharpOrders[row];
}

int SearchKeyAccidentals(const SignProbe& p, Rect16 area[kKeyAreaBoxes], bool flats, const int* order, bool veto,
                         bool retries) {
  const int S = StaffHeightOf(p.staff), U = p.page.m_nRecogUnit;
  const int pageRight = p.page.Width() - U;
  int prevLeft = area[0].left;
  area[0].right = int16_t(std::min(area[0].left + (veto ? S : ((S + 1) >> 1) + ((S + 2) >> 2)), pageRight));
  // The probe: is the first accidental there at all?
  Rect16 found = area[0];
  if (Match(p, &found, flats, order[0], retries) <= 0) return 0;
  if (veto) {
    Rect16 copy = found;
    if (LooksLikeTimeSignature(p, &copy)) return 0;
  }
  area[0].left = area[0].right = int16_t(found.left - U);
  const int grow = ((S + 4) >> 3) + ((S + 2) >> 2);
  int i = 0;
  for (; i < kMaxKeyAccidentals; ++i) {
    area[i].right = int16_t(std::min(area[i].right + grow, pageRight));
    if (Match(p, &area[i], flats, order[i], retries) <= 0) break;
    if (veto && area[i].left > prevLeft + (S >> 2)) {
      Rect16 copy = area[i];
      if (LooksLikeTimeSignature(p, &copy)) return 0;
    }
    prevLeft = area[i].left;
    // The next window starts where this accidental ends; the eighth box only records that.
    area[i + 1].left = area[i + 1].right = area[i].right;
  }
  return i;
}

int FindKeySignature(const SignProbe& p, bool atStaffStart, int clefType, Rect16 boxes[kKeyAreaBoxes]) {
  const int row = OrderRow(clefType);
  if (row < 0) return 0;
  const int U = p.page.m_nRecogUnit;
  const int x0 = boxes[0].right;
  Rect16 sharps[kKeyAreaBoxes], flats[kKeyAreaBoxes];
  for (int i = 0; i < kKeyAreaBoxes; ++i) sharps[i] = flats[i] = Rect16(x0, boxes[0].top, x0, boxes[0].bottom);
  if (atStaffStart) {
    // The treble clef's curl reaches right at the height of the first sharp and leaves room
    // at the first flat's; the C clefs and the octave treble leave room for the first flat.
    if (clefType == kClefTreble) {
      sharps[0].left = sharps[0].right = int16_t(x0 - U);
      flats[0].left = flats[0].right = int16_t(x0 + U);
    } else if (clefType == kClefAlto || clefType == kClefTenor || clefType == kClefTrebleOctave) {
      flats[0].left = flats[0].right = int16_t(x0 + U);
    }
  }
  // Octave retries only where the clef's own orders may put an accidental an octave away.
  const bool retries = row >= 2;
  int d = SearchKeyAccidentals(p, sharps, false, kSharpOrders[row], atStaffStart, retries);
  int e = SearchKeyAccidentals(p, flats, true, kFlatOrders[row], atStaffStart, retries);
  if (d > 0 && e > 0) {
    if (sharps[0].left < flats[0].left + U)
      e = 0;
    else
      d = 0;
  }
  if (d > e) {
    std::copy(sharps, sharps + kKeyAreaBoxes, boxes);
    return kKeySharps | d;
  }
  if (e > d) {
    std::copy(flats, flats + kKeyAreaBoxes, boxes);
    return kKeyFlats | e;
  }
  return 0;
}

int LooksLikeTimeSignature(const SignProbe& p, Rect16* box) {
  // A shape that fills the staff from its top line to its bottom line, with ink at both,
  // is read as stacked digits.
  const StaveSample& f = p.staff.sample[0];
  const int S = f.y[4] - f.y[0], U = p.page.m_nRecogUnit;
  box->top = int16_t(f.y[0] + 1);
  box->bottom = int16_t(f.y[4] - 1);
  const int q = (S + 2) >> 2, h = 2 * q, hs = (S + 1) >> 1;
  const int xr = std::min<int>(box->right, box->left + (S >> 2) - ((S + 8) >> 4));
  if (xr <= box->left) return 0;
  int16_t* buf = p.Slot(9);
  auto empty = [&](int top) {
    const Rect16 band(box->left, top, xr, top + h);
    const SignProfile rows = RowProfileOf(p.page, band, buf);
    return CountEmptyRows(band, rows.v);
  };
  const int emptyM = empty(f.y[2] - q), inkA = h - empty(f.y[2] - q - hs), inkB = h - empty(f.y[2] - q + hs);
  const int lo = (h - U + 1) >> 1, hi = (h + 2 * U + 1) >> 1;
  if (emptyM < U && lo <= inkA && inkA <= hi && lo <= inkB && inkB <= hi) {
    int num = 0, den = 0;
    return ReadTimeSignatureDigits(p, *box, &num, &den) ? num * 256 + den : 0;
  }
  return 0;
}

}  // namespace vuvoze
