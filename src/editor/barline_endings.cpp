/*
 * Writes the ending byte of barlines and derives a barline type from it, on the staves of one
 * system that hold the same key. NumberEndings moves row 0 through the score-part, lists the
 * barlines of each first staff and hands each new ending byte to SetBarlineEnding. Both setters go
 * through one shared walk that visits the staves with the walk row and reports each changed
 * barline to the MIDI sequence. The running number is carried from system to system, so the
 * systems have to be visited in score order.
 */
#include "editor/barline_endings.h"

#include <vector>

#include "editor/system_walk.h"
#include "scorecontext/score_context.h"
#include "scoremidi/score_midi_api.h"
#include "store/barlines.h"
#include "store/measure_numbers.h"
#include "store/record_stream.h"
#include "store/row_guards.h"
#include "store/staff_scanners.h"
#include "store/store_rows.h"
#include "store/symbol_cursor.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

constexpr int kBarlineKeyByte = 18;

int StartsOf(int ending) { return ending & 0x0F; }
int EndsOf(int ending) { return ending >> 4 & 0x0F; }
// The first ending ends at a barline whose byte lies in 16-31, whatever starts there.
constexpr int kFirstEndingLow = 16, kFirstEndingHigh = 31;

SymbolRecord* BarlineAt(CStoreContext& context, int row, int offset) {
  return CSymbolCursor(&context, row, offset).GetRecordOf(kTagBarline, kBarlineBytes);
}

// Runs `change` on every barline with the key on the staves of row 0's system (row 3 standing
// on it), then tells the MIDI sequence.
template <typename Change>
void ForEachSystemBarline(CScoreContext& context, int key, Change change) {
  ScoreHeader* h = context.GetScore();
  CSystemWalk walk(context);
  for (int i = 0; walk.Enter(i); ++i) {
    const int at = CStaffScanner(&context, kWalkRow).FindBarline(key);
    // A staff without the key is passed over and the walk goes on, so the other staves still
    // change.
    if (at < 0 || SeekRecord(h, kWalkRow, at) < 0) continue;
    SymbolRecord* r = BarlineAt(context, kWalkRow, at);
    if (!r) continue;
    change(r);
    // Reported after the change, because the type passed here is read back from the record and
    // must be the new one.
    ScoreMidi().SetNoteMidiFlags(BarlineEventOf(h, kWalkRow, r, RecU8(r, kBarlineTypeOffset)));
  }
}

}  // namespace

int SetBarlineEnding(CScoreContext& context, int key, int ending, int count) {
  ForEachSystemBarline(context, key, [&](SymbolRecord* r) {
    SetRecU8(r, kBarlineRepeatNibblesOffset, uint8_t(ending));
    // A count of 0 leaves the stored passes alone, which NumberEndings relies on when it only
    // renumbers.
    if (count > 0) SetRecU8(r, kBarlineRepeatValueOffset, uint8_t(count));
  });
  return ending;
}

int SetEndingBarline(CScoreContext& context, int key, int ending) {
  int type = 0;
  // 0x10 closes the first ending and 0x21 closes one while starting the next, so both become right
  // repeats; 0x20 only closes and 0x01 only starts. This test has to come first, because 0x10 and
  // 0x21 would also pass the plain closing test below.
  if ((StartsOf(ending) && EndsOf(ending)) || (ending >= kFirstEndingLow && ending <= kFirstEndingHigh))
    type = kBarlineRightRepeat;
  else if (EndsOf(ending))
    type = kBarlineEnding;
  else if (StartsOf(ending))
    type = kBarlineSingle;
  if (type == 0) return 0;
  ForEachSystemBarline(context, key, [&](SymbolRecord* r) { SetRecU8(r, kBarlineTypeOffset, uint8_t(type)); });
  return type;
}

int NumberEndings(CScoreContext& context) {
  ScoreHeader* h = context.GetScore();
  CRowPosition keep(&context, kEditRow, true);
  const int part = GetPartIndex(h, kEditRow);
  if (part < 0) return 0;
  int a = 0;
  ForEachSystemOfPart(context, kEditRow, part, [&] {
    if (!GoToStaff(h, kEditRow, 0)) return;
    std::vector<int> barlines;
    CStaffScanner scan(&context, kEditRow);
    // The list is completed before any record is changed, so the scan never runs over row 0 while
    // the numbering below is using it.
    for (int at = scan.FindNext(0, kTagBarline); at > 0; at = scan.FindNext(at, kTagBarline)) barlines.push_back(at);
    for (int at : barlines) {
      const SymbolRecord* r = BarlineAt(context, kEditRow, at);
      if (!r) continue;
      const int e = RecU8(r, kBarlineRepeatNibblesOffset);
      const int type = RecU8(r, kBarlineTypeOffset);
      if (e == 0) {
        // A repeated section starting afresh begins a new run of endings.
        if (type == kBarlineLeftRepeat || type == kBarlineDoubleRepeat) a = 0;
        continue;
      }
      const int key = RecI16(r, kBarlineKeyByte);
      const int passes = RecU8(r, kBarlineRepeatValueOffset);
      int value = 0;
      if (StartsOf(e)) {
        ++a;
        if (EndsOf(e))
          value = (a & 0x0F) << 4 | (a & 0x0F);
        else if (r->m_rcBounds.left < 0)
          value = a & 0x0F;  // continued from the previous system: it keeps its number
        else
          value = a = 1;
      } else {
        value = (a & 0x0F) << 4;
        if (RecI16(r, kBarlineMeasureOffset) > 0) a = 0;
      }
      SetBarlineEnding(context, key, value, 0);
      // An ending uses up one number per pass: one that starts as 1 with 3 passes leaves the
      // running number at 3, and the next start raises it to 4.
      if (StartsOf(value) && passes != 0) a += passes - 1;
    }
  });
  return a;
}

}  // namespace vuvoze
