/*
 * Converts between measure numbers, counted from 1, and the document's range boundaries in ticks,
 * m_nSelStart and m_nSelEnd, where kNoTime means an open side. Setting a range looks up the ticks
 * in the measure map, stores them, and then tells the views which measures lost or gained a mark.
 * Reading goes the other way and rounds inward to whole measures.
 */
#include "midi/play_range.h"

#include "midi/measure_map.h"
#include "midi/mid_doc.h"
#include "midi/midi_types.h"
#include "midi/update_hint.h"

namespace vuvoze {
namespace {

// Holds the measure map still (no rebuild replaces its records) while the range is set.
class MapLock {
 public:
  explicit MapLock(CMeasureMap& map) : m_map(map) { m_map.Lock(); }
  ~MapLock() { m_map.Unlock(); }
  MapLock(const MapLock&) = delete;
  MapLock& operator=(const MapLock&) = delete;

 private:
  CMeasureMap& m_map;
};

void TellMeasure(CMidDoc& doc, int index) {
  // A negative index means that no measure carries the mark, so no hint is sent.
  if (index < 0) return;
  CMidUpdateHint hint;
  hint.m_nData = index;
  doc.UpdateViews(nullptr, kHintEventOrMeasure, &hint);
}

// The measure whose mark an old range boundary set: the one holding it, or its neighbour when
// the boundary lies inside that measure (toward the inside of the old range).
int MarkedMeasure(const CMeasureMap& map, int32_t time, bool isStart) {
  int found = map.FindMeasure(time);
  // A range end equal to the end of the map may lie in no measure, yet it marks the last one.
  if (found < 0 && !isStart && map.GetCount() > 0 && time == map.GetEndTime()) found = map.GetCount() - 1;
  if (found < 0) return -1;
  if (isStart && time > map.GetMeasureStart(found)) return found + 1 < map.GetCount() ? found + 1 : -1;
  // An end on a bar line is found in the measure that starts there, so the mark belongs to the one
  // before.
  if (!isStart && time < map.GetMeasureEnd(found)) return found - 1;
  return found;
}

}  // namespace

bool SetPlayMeasures(CMidDoc& doc, int first, int last) {
  CMeasureMap& map = doc.m_MeasureMap;
  MapLock lock(map);
  int32_t start = kNoTime, end = kNoTime;
  if (first >= 2) {
    map.ExtendToCount(first);
    // If the map could not be extended that far, the boundary stays open.
    if (first <= map.GetCount()) start = map.GetMeasureStart(first - 1);
  }
  if (last >= first && last >= 1) {
    map.ExtendToCount(last);
    if (last <= map.GetCount()) end = map.GetMeasureEnd(last - 1);
  }
  const int32_t oldStart = doc.m_nSelStart, oldEnd = doc.m_nSelEnd;
  // Both boundaries are stored before any hint goes out, so a view that reads the range while
  // updating finds the new one.
  doc.m_nSelStart = start;
  doc.m_nSelEnd = end;
  if (start != oldStart) {
    if (oldStart != kNoTime) TellMeasure(doc, MarkedMeasure(map, oldStart, true));
    if (start != kNoTime) TellMeasure(doc, first - 1);
  }
  if (end != oldEnd) {
    if (oldEnd != kNoTime) TellMeasure(doc, MarkedMeasure(map, oldEnd, false));
    if (end != kNoTime) TellMeasure(doc, last - 1);
  }
  return true;
}

void GetPlayMeasures(const CMidDoc& doc, int* from, int* to) {
  const CMeasureMap& map = doc.m_MeasureMap;
  const int32_t start = doc.m_nSelStart, end = doc.m_nSelEnd;
  *from = 0;
  *to = 0;
  if (start != kNoTime) {
    const int m = map.FindMeasure(start);
    // With measures of 384 ticks, a start at 384 gives 2, and a start at 400 lies inside measure 2
    // and gives 3.
    if (m >= 0) *from = start > map.GetMeasureStart(m) ? m + 2 : m + 1;
  } else if (end != kNoTime) {
    *from = 1;
  }
  if (end == kNoTime || (start != kNoTime && end <= start)) return;
  // Searched from the back, so the first hit is the last measure that fits. A range inside one
  // measure can leave *to below *from.
  for (int m = map.GetCount() - 1; m >= 0; --m)
    if (map.GetMeasureEnd(m) <= end) {
      *to = m + 1;
      return;
    }
}

}  // namespace vuvoze
