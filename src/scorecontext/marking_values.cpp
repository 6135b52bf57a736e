// Playback values of markings set for the whole score at once: every marking of one kind
// (and, for the paired kinds, its end record) takes the value the user gave in one of them.

#include "scorecontext/marking_values.h"

#include <functional>

#include "scorecontext/score_context.h"
#include "store/record_tags.h"
#include "store/row_guards.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/tagged_cursors.h"

namespace vuvoze {
namespace {

constexpr int kHairpinDirectionOffset = 18, kHairpinValueOffset = 19;
constexpr int kLineFlagsOffset = 20, kLineBeginValueOffset = 22, kLineEndValueOffset = 16;
constexpr int kLineEndIdOffset = 10;  // a line's end record names its begin record here
constexpr int kPairIdOffset = 16;     // hairpin and slur ends share their begin's id here
constexpr int kTrillValueOffset = 19;
constexpr int kCodeOffset = 16;  // tempo words and dynamics: which word or mark
constexpr int kTempoValueOffset = 18;
constexpr int kVelocityOffset = 17;
constexpr int kArpeggioValueOffset = 22;
constexpr uint8_t kCrescendoBit = 0x01, kAccelerandoBit = 0x08;

using RecordTest = std::function<bool(const SymbolRecord*)>;
using RecordWrite = std::function<void(SymbolRecord*)>;

}  // namespace

void ForEveryScoreStaff(CScoreContext& c, const std::function<void()>& f) {
  ScoreHeader* h = c.GetScore();
  if (!h) return;
  CRowPosition back(&c, kEditRow, false);
  for (int p = 0; p < GetPartCount(h); ++p) {
    LeaveToHeader(h, kEditRow);
    if (!GoToPart(h, kEditRow, p)) continue;
    for (int pg = 0; pg < GetPageCount(h, kEditRow); ++pg) {
      LeavePage(h, kEditRow);
      if (!GoToPage(h, kEditRow, pg)) continue;
      for (int s = 0; s < GetSystemCount(h, kEditRow); ++s) {
        LeaveSystem(h, kEditRow);
        if (!GoToSystem(h, kEditRow, s)) continue;
        for (int st = 0; st < GetStaffCount(h, kEditRow); ++st)
          if (c.GoToStaff(kEditRow, st)) f();
      }
    }
  }
}

namespace {

// Every record of the tag that passes the test is written.
void SetEvery(CScoreContext& c, uint32_t tag, const RecordTest& test, const RecordWrite& write) {
  ForEveryScoreStaff(c, [&] {
    CSymbolCursor cursor(&c, kEditRow, -1);
    while (cursor.FindNext(tag) >= 0) {
      SymbolRecord* r = cursor.GetRecord();
      if (r && test(r)) write(r);
    }
  });
}

// Every begin record of the tag that passes the test is written with its end record (the
// first later record of endTag whose 16-bit id at endIdOffset is the begin's). A begin whose
// end is not on its staff leaves the rest of that staff as it is.
void SetEveryPair(CScoreContext& c, uint32_t tag, uint32_t endTag, int endIdOffset, const RecordTest& test,
                  const RecordWrite& writeBegin, const RecordWrite& writeEnd) {
  ForEveryScoreStaff(c, [&] {
    CSymbolCursor cursor(&c, kEditRow, -1);
    while (cursor.FindNext(tag) >= 0) {
      SymbolRecord* r = cursor.GetRecord();
      if (!r || !test(r)) continue;
      const int end = FindEndRecord(cursor, endTag, endIdOffset);
      if (end < 0) return;
      CSymbolCursor endCursor(&c, kEditRow, end);
      writeBegin(cursor.GetRecord());
      writeEnd(endCursor.GetRecord());
    }
  });
}

RecordTest FlagIs(int offset, uint8_t bit, bool on) {
  return [=](const SymbolRecord* r) { return ((RecU8(r, offset) & bit) != 0) == on; };
}
RecordTest CodeIs(int code) {
  return [=](const SymbolRecord* r) { return RecU8(r, kCodeOffset) == uint8_t(code); };
}
bool Every(const SymbolRecord*) { return true; }
RecordWrite Byte(int offset, int value) {
  return [=](SymbolRecord* r) { SetRecU8(r, offset, uint8_t(value)); };
}
RecordWrite Word(int offset, int value) {
  return [=](SymbolRecord* r) { SetRecU16(r, offset, uint16_t(value)); };
}

}  // namespace

int SetAllHairpinValues(CScoreContext& c, int begin, int end, bool crescendo) {
  SetEveryPair(c, CDynamicLineCursor::kTag, CDynamicLineEndCursor::kTag, kPairIdOffset,
               FlagIs(kHairpinDirectionOffset, kCrescendoBit, crescendo), Byte(kHairpinValueOffset, begin),
               Byte(kHairpinValueOffset, end));
  return 0;
}

int SetAllCrescendoLineValues(CScoreContext& c, int begin, int end, bool flag) {
  // These lines keep one byte of each value in their 16-bit fields.
  SetEveryPair(c, CCrescendoCursor::kTag, CCrescendoEndCursor::kTag, kLineEndIdOffset,
               FlagIs(kLineFlagsOffset, kCrescendoBit, flag), Word(kLineBeginValueOffset, begin & 0xFF),
               Word(kLineEndValueOffset, end & 0xFF));
  return 0;
}

int SetAllAccelerandoValues(CScoreContext& c, int begin, int end, bool flag) {
  SetEveryPair(c, CAccelerandoCursor::kTag, CAccelerandoEndCursor::kTag, kLineEndIdOffset,
               FlagIs(kLineFlagsOffset, kAccelerandoBit, flag), Word(kLineBeginValueOffset, begin),
               Word(kLineEndValueOffset, end));
  return 0;
}

int SetAllRitardandoValues(CScoreContext& c, int begin, int end) {
  SetEveryPair(c, CRitardandoCursor::kTag, CRitardandoEndCursor::kTag, kLineEndIdOffset, Every,
               Word(kLineBeginValueOffset, begin), Word(kLineEndValueOffset, end));
  return 0;
}

int SetAllTrillValues(CScoreContext& c, int value) {
  SetEvery(c, CTrillCursor::kTag, Every, Byte(kTrillValueOffset, value));
  return 0;
}

int SetAllTempoWordValues(CScoreContext& c, int tempo, int code) {
  SetEvery(c, CTempoWordCursor::kTag, CodeIs(code),
           [=](SymbolRecord* r) { SetRecU32(r, kTempoValueOffset, uint32_t(uint16_t(tempo))); });
  return 0;
}

int SetAllDynamicVelocities(CScoreContext& c, int velocity, int code) {
  SetEvery(c, CDynamicCursor::kTag, CodeIs(code), Byte(kVelocityOffset, velocity));
  return 0;
}

int SetAllArpeggioValues(CScoreContext& c, int value) {
  SetEvery(c, kTagArpeggio, Every, Byte(kArpeggioValueOffset, value));
  return 0;
}

int SetAllSlurLegato(CScoreContext& c, int percent, bool apply) {
  const int value = CSlurCursor::LegatoByte(percent, apply);
  SetEveryPair(c, CSlurCursor::kTag, CSlurEndCursor::kTag, kPairIdOffset, Every,
               Byte(CSlurCursor::kLegatoOffset, value), Byte(CSlurCursor::kLegatoOffset, value));
  return 0;
}

}  // namespace vuvoze
