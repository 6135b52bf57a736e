/*
 * Sorts the anchors of the first track into groups of equal time, merges what the mirrors of a
 * group carry, and writes the result into the measure that starts there. A group is applied when a
 * later time is met, so the last one is applied after the loop. The start of the current repeat is
 * carried from group to group, because an ending can still raise the pass count of the measure
 * that opened it.
 */
#include "midi/score_repeats.h"

#include "midi/measure_map.h"
#include "midi/midi_song.h"
#include "midi/score_note.h"

namespace vuvoze {
namespace {

// What the mirrors at one time contribute to the measure that starts there.
struct Group {
  uint8_t repeat = 0;
  int mostPasses = 0;
  uint32_t passSet = 0;
  uint16_t marks = 0;
  bool any = false;
};

int BitLength(uint32_t v) {
  int n = 0;
  for (; v; v >>= 1) ++n;
  return n;
}

constexpr uint16_t kJumpMarks = kMarkFlagDaCapo | kMarkFlagDalSegno | kMarkFlagToCoda;

void Apply(const Group& g, CMeasureMap& map, int index, int& repeatStart) {
  if (CMeasureRecord* prev = map.GetAt(index - 1))
    prev->m_bMarks |= uint8_t(g.repeat & (kRepeatLast | kRepeatEndingLast));
  // A jump is kept on the measure after the barline that carries it: a D.C. on the final
  // barline needs a measure past the end of the music to be taken.
  if (index == map.GetCount() && (g.marks & kJumpMarks)) map.ExtendToCount(index + 1);
  CMeasureRecord* m = map.GetAt(index);
  if (!m) return;
  // The assignment clears old marks; the closing marks of this measure are added when the next
  // group is applied, so the groups must come in ascending order.
  const uint8_t opens = uint8_t(g.repeat & (kRepeatFirst | kRepeatEndingFirst));
  m->m_bMarks = opens;
  m->m_nPasses = (g.repeat & kRepeatFirst) ? uint8_t(g.mostPasses) : 0;
  if (g.repeat & kRepeatFirst) repeatStart = index;
  m->m_dwEndingPasses = (g.repeat & kRepeatEndingFirst) ? g.passSet : 0;
  // The length is the highest pass in the set: passes 0b101 give 3, and the section is raised to
  // at least 3 passes.
  const int n = BitLength(m->m_dwEndingPasses);
  CMeasureRecord* d = map.GetAt(repeatStart);
  if (n > 2) {
    if (d && d->m_nPasses < n) d->m_nPasses = uint8_t(n);
    if (repeatStart == 0 && d) d->m_bMarks |= kMarkRepeatFirst;
  } else if (repeatStart == 0 && (n != 0 || (g.repeat & kRepeatLast))) {
    CMeasureRecord* first = map.GetAt(0);
    if (first) {
      if (first->m_nPasses < 2) first->m_nPasses = 2;
      first->m_bMarks |= kMarkRepeatFirst;
    }
  }
  m->m_wStopMarks = g.marks & (kMarkFlagAlFine | kMarkFlagAlSegno | kMarkFlagAlCoda);
  if (g.marks & kMarkFlagFine) m->m_bMarks |= kMarkFine;
  if (g.marks & kMarkFlagSegno) m->m_bMarks |= kMarkSegno;
  if (g.marks & kMarkFlagCoda) m->m_bMarks |= kMarkCoda;
  if (g.marks & kMarkFlagDaCapo) {
    m->m_wJump = kJumpDaCapo;
    m->m_wJumpOnPass = 0;
  } else if (g.marks & kMarkFlagDalSegno) {
    m->m_wJump = kJumpSegno;
    m->m_wJumpOnPass = 0;
  } else if (g.marks & kMarkFlagToCoda) {
    m->m_wJump = kJumpCoda;
    m->m_wJumpOnPass = 1;
  } else {
    m->m_wJump = kJumpNone;
    m->m_wJumpOnPass = 0;
  }
}

void Add(Group& g, const CMidiScoreNote& a) {
  g.any = true;
  if (const auto* m = dynamic_cast<const CMidiScoreMirrorNote*>(&a)) {
    g.repeat |= m->m_bRepeat;
    if (m->GetLastPass() > g.mostPasses) g.mostPasses = m->GetLastPass();
    g.passSet |= m->m_dwPassSet;
    g.marks |= m->m_wMarks;
  }
}

}  // namespace

int ApplyScoreRepeats(CMidiSong& song, CMeasureMap& map) {
  CMidiTrack* track = song.GetTrack(0);
  if (!track || map.GetCount() == 0) return 0;
  map.Lock();
  int measure = 0;
  int repeatStart = 0;
  Group group;
  int32_t previousTime = 0;
  bool first = true;
  for (CMidiScoreNote* a = FirstScoreNote(*track); a; a = a->m_pNext) {
    const int32_t t = a->AbsTime();
    if (!first && t > previousTime) {
      Apply(group, map, measure, repeatStart);
      measure += a->m_nWord < 1 ? 1 : a->m_nWord;
      group = Group{};
    } else if (!first && a->m_nWord > 1) {
      measure += a->m_nWord - 1;
    }
    // A measure equal to the count is let through, since Apply may extend the map for a jump
    // there.
    if (measure > map.GetCount()) break;
    Add(group, *a);
    previousTime = t;
    first = false;
  }
  if (group.any && measure <= map.GetCount()) Apply(group, map, measure, repeatStart);
  map.Unlock();
  return 1;
}

}  // namespace vuvoze
