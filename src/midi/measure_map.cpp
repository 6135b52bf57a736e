#include "midi/measure_map.h"

#include <algorithm>

#include "midi/mid_doc.h"

namespace vuvoze {
namespace {

constexpr uint8_t kDefaultNumerator = 4;
constexpr uint8_t kQuarterPower = 2;
constexpr uint8_t kMaxDenominatorPower = 7;  // a 128th note
constexpr uint64_t kMicrosPerSecond = 1000000;
constexpr size_t kCompactSlack = 64;  // records a map may hold unused
constexpr uint8_t kPlayingMarks = kMarkRepeatFirst | kMarkRepeatLast | kMarkEndingFirst | kMarkEndingLast | kMarkFine;

// The settings with degenerate values replaced by usable ones.
MeasureSettings Usable(MeasureSettings s) {
  if (s.nNumerator == 0) s.nNumerator = kDefaultNumerator;
  if (s.nDenominator > kMaxDenominatorPower) s.nDenominator = kQuarterPower;
  if (s.nTempo == 0) s.nTempo = kDefaultTempoWhole;
  return s;
}

// Ticks a whole note lasts at the tempo, and ticks per second.
void Rates(const MeasureSettings& s, const MeasureTimeBase& base, uint64_t* perWhole, uint64_t* perSecond) {
  if (!base.absolute) {
    *perWhole = base.perWhole;
    *perSecond = base.perWhole * kMicrosPerSecond / s.nTempo;
  } else {
    *perSecond = base.perSecond;
    *perWhole = uint64_t(s.nTempo) * base.perSecond / kMicrosPerSecond;
  }
}

}  // namespace

uint32_t CMeasureMap::LengthOf(const MeasureSettings& settings, const MeasureTimeBase& base) {
  MeasureSettings s = Usable(settings);
  uint64_t perWhole, perSecond;
  Rates(s, base, &perWhole, &perSecond);
  uint64_t length = perWhole * s.nNumerator >> s.nDenominator;
  return uint32_t(std::clamp<uint64_t>(length, 1, kMaxEventTime));
}

bool CMeasureRecord::JumpApplies(int pass) const {
  if (m_wJump & kJumpTaken) return false;
  return m_wJumpOnPass == 0 || m_wJumpOnPass == pass;
}

CMeasureMap::~CMeasureMap() { RemoveAll(); }

CMeasureRecord* CMeasureMap::GetAt(int index) {
  return index >= 0 && index < GetCount() ? &m_Records[size_t(index)] : nullptr;
}

const CMeasureRecord* CMeasureMap::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? &m_Records[size_t(index)] : nullptr;
}

const CMeasureRecord& CMeasureMap::GetMeasure(int index) const {
  const CMeasureRecord* record = GetAt(index);
  return record ? *record : m_Scratch;
}

int CMeasureMap::FindMeasure(int32_t time, int first) const {
  first = std::max(first, 0);
  if (first >= GetCount()) return -1;
  // Records are contiguous and in time order: the first whose end is after time.
  auto it = std::upper_bound(m_Records.begin() + first, m_Records.end(), int64_t(time),
                             [](int64_t t, const CMeasureRecord& r) { return t < int64_t(r.m_nStart) + r.m_nLength; });
  if (it == m_Records.end() || time < it->m_nStart) return -1;
  return int(it - m_Records.begin());
}

int CMeasureMap::FindMark(uint8_t marks) const {
  for (int i = 0; i < GetCount(); ++i)
    if (m_Records[size_t(i)].m_bMarks & marks) return i;
  return -1;
}

int32_t CMeasureMap::SnapToMeasureStart(int32_t time) const {
  int index = FindMeasure(time);
  return index < 0 ? m_nEnd : m_Records[size_t(index)].m_nStart;
}

int CMeasureMap::Add(const CMeasureRecord& record, int index) {
  try {
    if (index < 0 || index == GetCount()) {
      m_Records.push_back(record);
      return GetCount() - 1;
    }
    if (index > GetCount()) m_Records.resize(size_t(index) + 1);
    m_Records[size_t(index)] = record;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return index;
}

bool CMeasureMap::Reserve(int count) {
  try {
    m_Records.reserve(size_t(std::clamp(count, 0, kMaxMeasures)));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

namespace {

// A copy of the last record that continues the map: same metre and tempo, no playing marks.
CMeasureRecord Continuation(const CMeasureRecord& last) {
  CMeasureRecord next = last;
  next.m_pFirstTool = nullptr;
  next.m_nStart = last.End();
  next.m_bMarks &= uint8_t(~kPlayingMarks) & uint8_t(~(kMarkSegno | kMarkCoda));
  next.m_dwEndingPasses = 0;
  next.m_nPasses = 0;
  next.m_wStopMarks = 0;
  next.m_wJumpOnPass = 0;
  next.m_wJump = kJumpNone;
  next.m_nSeekCount = next.m_nEntryCount = 0;
  return next;
}

}  // namespace

int CMeasureMap::ExtendToTime(int32_t time) {
  if (m_Records.empty()) return 0;
  while (m_Records.back().m_nStart < time && GetCount() < kMaxMeasures)
    if (Add(Continuation(m_Records.back())) < 0) return 0;
  if (m_Records.back().m_nStart < time) {
    // At the most measures, the last one reaches the time.
    CMeasureRecord& last = m_Records.back();
    last.m_nLength = uint32_t(std::max<int64_t>(last.m_nLength, int64_t(time) - last.m_nStart + 1));
  }
  m_nEnd = m_Records.back().End();
  return 1;
}

int CMeasureMap::ExtendToCount(int count) {
  if (m_Records.empty() || GetCount() >= count) return 0;
  count = std::min(count, kMaxMeasures);
  while (GetCount() < count)
    if (Add(Continuation(m_Records.back())) < 0) return 0;
  m_nEnd = m_Records.back().End();
  return 1;
}

int CMeasureMap::Truncate(int count) {
  if (GetCount() <= count) return 0;
  for (size_t i = size_t(std::max(count, 0)); i < m_Records.size(); ++i) m_Records[i].DetachEditTools();
  m_Records.resize(size_t(std::max(count, 0)));
  return 1;
}

void CMeasureMap::Compact() {
  // Only a map that shrank a lot gives memory back: a rebuild of about the same size (every
  // tempo or metre edit makes one) keeps its records where they are.
  if (m_Records.capacity() <= 2 * m_Records.size() + kCompactSlack) return;
  int locks = m_nLockCount;
  m_nLockCount = 0;
  m_Records.shrink_to_fit();
  m_nLockCount = locks;
}

void CMeasureMap::RemoveAll() {
  m_nLockCount = 0;
  for (CMeasureRecord& record : m_Records) record.DetachEditTools();
  m_Records.clear();
  m_Records.shrink_to_fit();
  m_nEnd = 0;
}

void CMeasureMap::ResetPasses() {
  for (CMeasureRecord& record : m_Records) {
    record.m_nSeekCount = 0;
    if (record.m_wJump != kJumpNone) record.m_wJump &= uint16_t(~kJumpTaken);
  }
}

void CMeasureMap::SetMeasure(CMeasureRecord& record, int32_t start, const MeasureSettings& settings,
                             const MeasureTimeBase& base) {
  MeasureSettings s = Usable(settings);
  uint64_t perWhole, perSecond;
  Rates(s, base, &perWhole, &perSecond);
  record.m_nStart = start;
  record.m_nLength = LengthOf(s, base);
  record.m_nTicksPerSecond = uint32_t(std::clamp<uint64_t>(perSecond, 1, UINT32_MAX));
  record.m_nNumerator = s.nNumerator;
  record.m_bMeter = uint8_t((s.nDenominator & kMeterDenominatorMask) | (s.bMinor ? kMeterMinor : 0));
  record.m_nKey = s.nKey;
}

int CMidiSong::BuildMeasureMap(CMeasureMap& map) const {
  if (m_pDoc->m_bHoldNotify) return 0;
  CMidiTrack* track = GetTrack(0);
  if (!track) return 0;
  MeasureTimeBase base = m_pDoc->GetMeasureTimeBase();
  MeasureSettings current;
  int64_t sum = 0;
  int index = 0;
  // Room for the measures of the song in the opening metre, so that the records are laid out
  // in place rather than moved as the map grows.
  map.Reserve(int(std::min<int64_t>(m_pDoc->m_nSongLength / CMeasureMap::LengthOf(current, base) + 2, kMaxMeasures)));
  map.Lock();
  // Lays measures out with the current settings up to `until`; a reused record keeps its
  // marks, which stay with the measure index across rebuilds.
  auto layOut = [&](int64_t until) {
    while (sum < until && index < kMaxMeasures) {
      CMeasureRecord* reused = map.GetAt(index);
      CMeasureRecord fresh;
      CMeasureRecord& record = reused ? *reused : fresh;
      CMeasureMap::SetMeasure(record, int32_t(sum), current, base);
      if (!reused && map.Add(record) < 0) return;
      sum += record.m_nLength;
      ++index;
    }
    if (sum < until && index == kMaxMeasures) {
      // At the most measures the last one reaches to the end.
      CMeasureRecord* last = map.GetAt(index - 1);
      last->m_nLength = uint32_t(std::min<int64_t>(until - last->m_nStart, kMaxEventTime));
      sum = int64_t(last->m_nStart) + last->m_nLength;
    }
  };
  for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos)) {
    const CMidiEvent* event = track->EventAt(pos);
    int32_t time = 0;
    uint32_t tempo = current.nTempo;
    uint8_t numerator = current.nNumerator, denominator = current.nDenominator, minor = current.bMinor;
    int8_t key = current.nKey;
    if (!event->GetMetaValues(&time, &tempo, &numerator, &denominator, &key, &minor)) continue;
    layOut(time);
    current = {tempo, numerator, denominator, key, minor != 0};
  }
  layOut(std::min<int64_t>(int64_t(m_pDoc->m_nSongLength) + CMeasureMap::LengthOf(current, base), kMaxEventTime));
  map.Truncate(index);
  map.SetEndTime(int32_t(std::min<int64_t>(sum, kMaxEventTime)));
  map.Unlock();
  map.Compact();
  return 1;
}

}  // namespace vuvoze
