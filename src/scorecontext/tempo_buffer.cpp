/*
 * Keeps a score's tempo curve as a list of events ordered by measure and ticks, and moves it
 * between three places: the block held by the score header, the tempo symbols on the staves, and a
 * point list drawn over one selected staff. Attaching a score loads the block's user events and,
 * on request, scans the staves to derive further events from tempo words, marks and ritardando or
 * accelerando lines. Selecting a staff builds its curve; storing edited points turns x positions
 * back into musical time and writes the user events to the header. The measure range and start
 * index are shared state that a scan reads, so they must be set before it. The free functions at
 * the end give conversions the same events, through the editor's buffer or straight from the
 * header's block.
 */
#include "scorecontext/tempo_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scorecontext/score_context.h"
#include "store/store.h"

namespace vuvoze {
namespace {

constexpr int kMinTempoWord = 20;
constexpr int kMaxTempoWord = 400;
constexpr int kRampSteps = 10;
constexpr int kRampStepDivisions = 9;  // the k-th step of ten takes k/9 of the way
constexpr int kDisplayStepDivisor = 10;

// Symbol kinds the walk reads.
constexpr int kKindBarline = 1;
constexpr int kKindStaffEnd = 9;
constexpr int kKindColumn = 15;
constexpr int kKindTempoWord = 17;
constexpr int kKindTempoMark = 37;
constexpr int kKindRitardando = 42;
constexpr int kKindRitardandoEnd = 43;
constexpr int kKindAccelerando = 44;
constexpr int kKindAccelerandoEnd = 45;

// Record fields.
constexpr int kBarNumberField = 20;
constexpr int kBarLengthField = 26;
constexpr int kColumnTimeField = 18;
constexpr int kTempoWordValue = 18;
constexpr int kLinePairing = 16;
// The percentages refer to the tempo in force where the line begins; the start value sits in the
// begin record and the end value in the end record.
constexpr int kLineStartPercent = 22;
constexpr int kLineEndPairing = 10;
constexpr int kLineEndPercent = 16;

// These kinds carry the walk forward in x and time; tempo symbols in between get their time from
// the position records on either side.
bool IsPositionKind(int kind) { return kind == kKindBarline || kind == kKindStaffEnd || kind == kKindColumn; }
bool IsTempoKind(int kind) {
  return kind == kKindTempoWord || kind == kKindTempoMark || (kind >= kKindRitardando && kind <= kKindAccelerandoEnd);
}
bool IsLineBegin(int kind) { return kind == kKindRitardando || kind == kKindAccelerando; }
bool IsLineEnd(int kind) { return kind == kKindRitardandoEnd || kind == kKindAccelerandoEnd; }

int StaffWidth(const StaffBlock* sb) { return sb->m_rcStaff.right - sb->m_rcStaff.left; }

// The records of a staff block in order; a record of length 0 ends the walk.
template <typename F>
void ForEachRecord(StaffBlock* sb, F f) {
  // The used size is read once, so f must not add or remove records while the walk runs.
  const int used = sb->m_nUsed;
  for (int at = 0; at + kRecordHeaderBytes <= used;) {
    SymbolRecord* r = reinterpret_cast<SymbolRecord*>(sb->RecordArea() + at);
    // A record reaching past the used bytes also ends the walk, so f sees whole records only; a
    // length of 0 would otherwise keep the loop in place forever.
    if (r->m_nLength == 0 || at + r->m_nLength > used) return;
    if (!f(at, r)) return;
    at += r->m_nLength;
  }
}

// A record too short for the beat fields, or a conversion that gives no positive tempo, falls back
// to the default quarter tempo; a bpm of 0 is first replaced by kDefaultBpm.
int QuarterTempoOfMark(const SymbolRecord* r) {
  if (r->m_nLength < kTempoMarkBytes) return CGrCtTempoBuffer::kDefaultTempo;
  int bpm = RecU16(r, kTempoBpmOffset);
  if (bpm == 0) bpm = kDefaultBpm;
  const int q = QuarterTempoOf(bpm, RecU16(r, kTempoBeatOffset));
  return q > 0 ? q : CGrCtTempoBuffer::kDefaultTempo;
}

// The tempo events of the editor of h's score while that editor works on h; null otherwise.
CGrCtTempoBuffer* EditorTempoOf(ScoreHeader* h) {
  CScoreStore* store = h ? StoreOf(h) : nullptr;
  CGrCtTempoBuffer* b = store ? store->m_pEditorTempo : nullptr;
  return b && b->m_pScore && b->m_pScore->GetScore() == h ? b : nullptr;
}

// Events in the order of their positions (measure, then ticks in it).
bool EarlierEvent(const GrCtEvent& a, const GrCtEvent& b) {
  return a.nMeasure != b.nMeasure ? a.nMeasure < b.nMeasure : a.dX < b.dX;
}

// Adds the enabled flag to EditorTempoOf: while the editor's buffer is disabled, the conversions
// behave as if there were none.
CGrCtTempoBuffer* BufferOf(ScoreHeader* h) {
  CGrCtTempoBuffer* b = EditorTempoOf(h);
  return b && b->m_bEnabled ? b : nullptr;
}

}  // namespace

// ---- CGrCtBuffer ----------------------------------------------------------------------------

CGrCtBuffer::~CGrCtBuffer() {
  // Frees an owned block only. The tempo buffer clears the handle in its own destructor, which
  // runs first, so the header's block survives.
  if (m_bOwnsBlock && m_hBuffer) MemFree(m_hBuffer);
}

void CGrCtBuffer::Attach(MemHandle block, uint32_t size) {
  m_hBuffer = block;
  m_dwSize = size;
  m_pBuffer = block ? MemLock(block) : nullptr;
  // One below the smallest value lies outside the range and so stands for no current value.
  m_nCurrent = int16_t(m_nMinValue - 1);
}

// Locks on first use and keeps the pointer; without a block the result comes from OnNoBlock.
void* CGrCtBuffer::Lock() {
  if (!m_pBuffer && m_hBuffer) m_pBuffer = MemLock(m_hBuffer);
  if (!m_hBuffer) return OnNoBlock();
  return m_pBuffer;
}

bool CGrCtBuffer::Resize(uint32_t bytes) {
  // Equal sizes need no work, except a nonzero size without a block, which still has to be
  // allocated.
  if (bytes == m_dwSize && (bytes == 0 || m_hBuffer)) return true;
  if (bytes == 0) {
    if (m_hBuffer) {
      if (m_pBuffer) MemUnlock(m_hBuffer);
      MemFree(m_hBuffer);
    }
    m_hBuffer = 0;
    m_pBuffer = nullptr;
    m_dwSize = 0;
    return true;
  }
  if (m_hBuffer) {
    // The old pointer is given up before the block may move; if growing fails, the old block is
    // locked again and its size stays, so the contents remain usable.
    if (m_pBuffer) MemUnlock(m_hBuffer);
    m_pBuffer = nullptr;
    const MemHandle grown = MemReAlloc(m_hBuffer, bytes, kMemMovableZero);
    if (!grown) {
      m_pBuffer = MemLock(m_hBuffer);
      return false;
    }
    m_hBuffer = grown;
  } else {
    m_hBuffer = MemAlloc(kMemMovableZero, bytes);
    if (!m_hBuffer) return false;
    // Only a block allocated here becomes owned; one that was attached and then grown keeps the
    // ownership it had.
    m_bOwnsBlock = true;
  }
  m_pBuffer = MemLock(m_hBuffer);
  m_dwSize = bytes;
  return m_pBuffer != nullptr;
}

// Lets go of the block without freeing it; whoever else holds the handle is then responsible for
// it.
void CGrCtBuffer::Detach() {
  m_hBuffer = 0;
  m_pBuffer = nullptr;
  m_dwSize = 0;
  m_bOwnsBlock = false;
  m_pCurve.reset();
}

// Leaves an empty curve with ranges and default set; it adds no points itself.
bool CGrCtBuffer::BuildCurve() {
  if (!m_pCurve) m_pCurve = std::make_unique<CGrCtPointList>();
  m_pCurve->m_Points.clear();
  m_pCurve->SetRanges(m_nMinX, m_nMaxX, m_nMinValue, m_nMaxValue);
  m_pCurve->m_nDefault = m_nDefault;
  Lock();
  return true;
}

void CGrCtBuffer::UpdateCurrentValue(double position) {
  if (m_bTrackCurve && BuildCurve() && m_pCurve) {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    const double x = std::clamp(position, m_pCurve->m_dMinX, std::max(m_pCurve->m_dMinX, m_pCurve->m_dMaxX));
    m_nCurrent = int16_t(m_pCurve->GetValueAt(x, m_nDefault));
  } else {
    m_nCurrent = m_nDefault;
  }
}

// ---- CGrCtTempoBuffer: the score and the stored events ----------------------------------

CGrCtTempoBuffer::CGrCtTempoBuffer(CScoreContext* context) {
  m_nDefault = kDefaultTempo;
  m_nMinValue = kMinTempo;
  m_nMaxValue = kMaxTempo;
  m_nCurrent = int16_t(kMinTempo - 1);
  // The value range must be set before this, because AttachScore deselects the staff and that
  // derives m_nCurrent from m_nMinValue. With a null context it returns at once and the values
  // above stand.
  AttachScore(context, true);
}

CGrCtTempoBuffer::~CGrCtTempoBuffer() {
  DeselectStaff();
  m_Events.clear();
  // The block belongs to the score header, never to the buffer.
  m_hBuffer = 0;
  m_pBuffer = nullptr;
  m_bOwnsBlock = false;
  m_pHeader = nullptr;
}

bool CGrCtTempoBuffer::Resize(uint32_t bytes) {
  // The block is the header's, whichever buffer last replaced it.
  TakeHeaderBlock();
  if (m_pHeader && uint32_t(std::max<int16_t>(0, m_pHeader->m_nTempoCurveSize)) == bytes && (bytes == 0 || m_hBuffer))
    return true;
  const bool owned = m_bOwnsBlock;
  m_bOwnsBlock = false;
  // The base class works on the handle TakeHeaderBlock has just fetched, so it resizes the
  // header's current block and not one this buffer remembered from earlier.
  const bool ok = CGrCtBuffer::Resize(bytes);
  m_bOwnsBlock = owned && m_hBuffer;
  if (m_pHeader) {
    // Written back after a failure too: the base has then locked the old block again, perhaps at
    // another address, and the header's pointer must follow.
    m_pHeader->m_hTempoCurve = m_hBuffer;
    m_pHeader->m_pTempoCurve = m_pBuffer;
    m_pHeader->m_nTempoCurveSize = int16_t(m_dwSize);
  }
  // The block is the header's to free, with its version.
  m_bOwnsBlock = false;
  return ok;
}

void CGrCtTempoBuffer::TakeHeaderBlock() {
  if (!m_pHeader) return;
  ScoreHeader* h = m_pHeader;
  // The lock is recorded in the header, so each buffer attached to that header shares the same
  // pointer.
  if (h->m_hTempoCurve && !h->m_pTempoCurve) h->m_pTempoCurve = MemLock(h->m_hTempoCurve);
  m_hBuffer = h->m_hTempoCurve;
  m_pBuffer = h->m_pTempoCurve;
  // A negative size counts as 0, and so does a header without a block.
  m_dwSize = m_hBuffer ? uint32_t(std::max<int16_t>(0, h->m_nTempoCurveSize)) : 0;
}

std::vector<GrCtEvent> CGrCtTempoBuffer::BlockEvents() const {
  std::vector<GrCtEvent> events;
  if (m_pBuffer)
    for (uint32_t at = 0; at + sizeof(GrCtEvent) <= m_dwSize; at += sizeof(GrCtEvent)) {
      GrCtEvent e;
      std::memcpy(&e, static_cast<const uint8_t*>(m_pBuffer) + at, sizeof e);
      events.push_back(e);
    }
  return events;
}

// A null context changes nothing. A context without a header still becomes m_pScore with an empty
// event list, and SelectStaff tries to attach again later.
void CGrCtTempoBuffer::AttachScore(CScoreContext* context, bool collect) {
  if (!context) return;
  ++m_nAttachments;
  m_pScore = context;
  DeselectStaff();
  m_Events.clear();
  m_hBuffer = 0;
  m_pBuffer = nullptr;
  m_dwSize = 0;
  m_pHeader = nullptr;
  ScoreHeader* h = context->m_pHeader;
  if (!h) return;
  m_pHeader = h;
  // The sign of the header's tempo is dropped and 0 means the default, so -90 and 90 both give 90.
  m_nDefault = int16_t(std::abs(h->m_nTempo ? h->m_nTempo : kDefaultTempo));
  TakeHeaderBlock();
  LoadEvents(collect);
}

// Starts from the stored user events. With collect, it also visits each staff of each system, page
// and part and adds the events its symbols imply; these are not in the block and must be derived
// anew.
void CGrCtTempoBuffer::LoadEvents(bool collect) {
  if (!m_pHeader) return;
  m_Events = BlockEvents();
  if (collect && m_pScore) {
    ScoreHeader* h = m_pHeader;
    CRowPosition guard(m_pScore, kEditRow, false);
    LeaveToHeader(h, kEditRow);
    for (int p = 0; GoToPart(h, kEditRow, p == 0 ? 0 : kStepNext); ++p)
      for (int g = 0; GoToPage(h, kEditRow, g == 0 ? 0 : kStepNext); ++g) {
        for (int s = 0; GoToSystem(h, kEditRow, s == 0 ? 0 : kStepNext); ++s) {
          for (int t = 0; GoToStaff(h, kEditRow, t == 0 ? 0 : kStepNext); ++t) {
            StaffBlock* sb = GetStoreCursor(h, kEditRow)->m_pStaff;
            // ScanStaff and StepOver read these two members as the range of the staff being
            // scanned, so they are lent to each staff in turn and then given back to the selected
            // one.
            const int saveFirst = m_nFirstBarLn, saveLast = m_nLastBarLn;
            bool ramp = false;
            GetStaffMeasureRange(sb, &m_nFirstBarLn, &m_nLastBarLn, &ramp);
            ScanStaff(sb, kEditRow, true, -1, -1);
            m_nFirstBarLn = saveFirst;
            m_nLastBarLn = saveLast;
          }
        }
      }
  }
  // The inserts above do not touch the measure index, so it is rebuilt once at the end.
  RebuildMeasureIndex();
}

// Stores user events alone, since the others can be derived from the symbols again. With none
// left, the resize to 0 frees the header's block; if the resize fails, nothing is copied.
void CGrCtTempoBuffer::StoreToScore() {
  if (!m_pHeader) return;
  std::vector<GrCtEvent> user;
  for (const GrCtEvent& e : m_Events)
    if ((e.bFlags & kTempoOriginMask) == kTempoUserEvent) user.push_back(e);
  if (!Resize(uint32_t(user.size() * sizeof(GrCtEvent)))) return;
  if (!user.empty() && m_pBuffer) std::memcpy(m_pBuffer, user.data(), user.size() * sizeof(GrCtEvent));
}

// Empties the list in memory; the header's block keeps its events until StoreToScore runs.
void CGrCtTempoBuffer::RemoveAllEvents() {
  m_Events.clear();
  m_MeasureIndex.clear();
}

// ---- events ----------------------------------------------------------------------------------

bool CGrCtTempoBuffer::SamePosition(const GrCtEvent& e, int measure, uint32_t dX) const {
  if (e.nMeasure != measure) return false;
  // Subtracting the smaller from the larger keeps the unsigned difference from wrapping around.
  const uint32_t d = e.dX > dX ? e.dX - dX : dX - e.dX;
  return d <= m_dwTolerance;
}

// Keeps the list ordered with at most one event per position, within the tolerance. Returns the
// index of a new event, or -1 when an existing one was overwritten and no index moved.
int CGrCtTempoBuffer::InsertEvent(const GrCtEvent& event, bool adjustIndexes) {
  for (GrCtEvent& e : m_Events)
    if (SamePosition(e, event.nMeasure, event.dX)) {
      // The whole event is replaced, origin flags included, so the later one wins whatever its
      // source.
      e = event;
      return -1;
    }
  size_t i = 0;
  for (; i < m_Events.size(); ++i) {
    const GrCtEvent& e = m_Events[i];
    if (e.nMeasure > event.nMeasure || (e.nMeasure == event.nMeasure && e.dX + m_dwTolerance >= event.dX)) break;
  }
  m_Events.insert(m_Events.begin() + long(i), event);
  if (adjustIndexes) {
    // Indexes at or behind the insertion point move along with their events; an unset index of -1
    // is never at or behind it and stays -1.
    if (m_nStartIndex >= int(i)) ++m_nStartIndex;
    if (m_nEndIndex >= int(i)) ++m_nEndIndex;
  }
  return int(i);
}

int CGrCtTempoBuffer::AddTempoEvent(int measure, uint32_t dX, int value) {
  GrCtEvent e;
  e.nMeasure = int16_t(measure);
  e.dX = dX;
  e.nValue = int16_t(value);
  return InsertEvent(e, false);
}

// Removes events of the measures from first up to but not including end, optionally just derived
// ones or those of one partStaff. Returns where the first event at or after first stood, or -1.
// With events in measures 1, 3, 4 and 7, first 3 and end 5, the result is 1, now the place of the
// event in 7, so StorePoints can insert there.
int CGrCtTempoBuffer::RemoveEvents(int first, int end, bool derivedOnly, int partStaff) {
  int found = -1;
  for (size_t i = 0; i < m_Events.size(); ++i)
    if (m_Events[i].nMeasure >= first) {
      found = int(i);
      break;
    }
  m_Events.erase(std::remove_if(m_Events.begin(), m_Events.end(),
                                [&](const GrCtEvent& e) {
                                  if (e.nMeasure < first || e.nMeasure >= end) return false;
                                  if (derivedOnly && (e.bFlags & kTempoOriginMask) == 0) return false;
                                  if (partStaff != -1 && ((e.bFlags >> kTempoPartStaffShift) & 0x0F) != partStaff)
                                    return false;
                                  return true;
                                }),
                 m_Events.end());
  return found;
}

// The last event at or before the position decides, and the default applies before the first one.
// With events of 100 at measure 2 and 80 at measure 4, a query in measure 3 stops at the second
// and returns 100. This relies on the list being ordered.
int CGrCtTempoBuffer::GetTempoAt(int measure, uint32_t dX) const {
  for (size_t i = 0; i < m_Events.size(); ++i) {
    const GrCtEvent& e = m_Events[i];
    if (e.nMeasure > measure || (e.nMeasure == measure && e.dX > dX + m_dwTolerance))
      return i == 0 ? m_nDefault : m_Events[i - 1].nValue;
  }
  return m_Events.empty() ? m_nDefault : m_Events.back().nValue;
}

int CGrCtTempoBuffer::GetNextTempoEvent(int partStaff, int first, int end, int* index, uint32_t* dX, int* value,
                                        int* initial) {
  if (m_Events.empty()) return 0;
  // The initial request asks for the starting tempo and leaves *dX alone. For a range from measure
  // 1 whose first event comes later, that is the default, and *index stays put so the event is
  // still delivered afterwards; otherwise index 0 marks the first event as used.
  if (*initial) {
    const GrCtEvent& e = m_Events.front();
    if (first == 1 && (e.nMeasure > 1 || e.dX != 0)) {
      *value = m_nDefault;
    } else {
      *value = e.nValue;
      *index = 0;
    }
    return 1;
  }
  // An index of -1 starts a new search just before the first event of the measure. If that measure
  // has no entry, the loop starts at the front and skips earlier measures.
  if (*index == -1) {
    auto it = m_MeasureIndex.find(first);
    if (it != m_MeasureIndex.end()) *index = it->second - 1;
  }
  for (int i = *index + 1; i < int(m_Events.size()); ++i) {
    const GrCtEvent& e = m_Events[size_t(i)];
    if (e.nMeasure >= end) break;
    if (e.nMeasure < first) continue;
    const bool user = (e.bFlags & kTempoOriginMask) == 0;
    // User events apply to whichever partStaff asks; derived ones just to the partStaff whose
    // symbols made them.
    if (user || ((e.bFlags >> kTempoPartStaffShift) & 0x0F) == partStaff) {
      *dX = e.dX;
      *value = e.nValue;
      *index = i;
      return 1;
    }
  }
  return 0;
}

// Maps each measure to its first event, the starting point for GetNextTempoEvent. Indexes shift
// with inserts and removals, so an outdated map would start that search in the wrong place.
void CGrCtTempoBuffer::RebuildMeasureIndex() {
  m_MeasureIndex.clear();
  int highest = INT32_MIN;
  for (size_t i = 0; i < m_Events.size(); ++i)
    if (m_Events[i].nMeasure > highest) {
      highest = m_Events[i].nMeasure;
      m_MeasureIndex[highest] = int(i);
    }
}

// Pulls the values toward the middle of the lowest and highest one. With 60 and 120 and fraction
// 0.5 the middle is 90: 60 gains trunc(15.5) = 15 and becomes 75, while 120 changes by
// trunc(-14.5) = -14 and becomes 106. Returns 0 with nothing changed when the fraction is outside
// 0 to 1 or all values are equal.
int CGrCtTempoBuffer::NormalizeValues(double fraction) {
  if (!(fraction > 0 && fraction < 1) || m_Events.empty()) return 0;
  int lo = kMaxTempo, hi = kMinTempo;
  for (const GrCtEvent& e : m_Events) {
    lo = std::min<int>(lo, e.nValue);
    hi = std::max<int>(hi, e.nValue);
  }
  if (lo >= hi) return 0;
  const int mid = (lo + hi) / 2;
  for (GrCtEvent& e : m_Events) {
    const int v = e.nValue + int(std::trunc(fraction * (mid - e.nValue) + 0.5));
    e.nValue = int16_t(std::clamp<int>(v, kMinTempo, kMaxTempo));
  }
  return 1;
}

// With the map 1 to 1, 2 to 3 and 4 to 5, an event in measure 2 moves to 3, one in measure 3 is
// dropped, and one in measure 9 keeps its number because it lies beyond the known barlines.
void CGrCtTempoBuffer::RenumberMeasures(const std::map<int, int>& newOfOld) {
  if (newOfOld.empty()) return;
  const int lowest = newOfOld.begin()->first, highest = newOfOld.rbegin()->first;
  std::vector<GrCtEvent> kept;
  kept.reserve(m_Events.size());
  for (GrCtEvent e : m_Events) {
    const auto it = newOfOld.find(e.nMeasure);
    if (it != newOfOld.end()) {
      e.nMeasure = int16_t(it->second);
    } else if (e.nMeasure > lowest && e.nMeasure < highest) {
      continue;  // its measure is gone: no barline opens it any more
    }
    kept.push_back(e);
  }
  // Every event moves at once: a measure that takes the number another one gives up must not
  // take that one's events as well.
  std::stable_sort(kept.begin(), kept.end(), EarlierEvent);
  m_Events = std::move(kept);
}

// Replaces the user events in memory by the stored ones and keeps the derived events. User changes
// not yet passed through StoreToScore are lost.
void CGrCtTempoBuffer::ReloadStoredEvents() {
  if (!m_pHeader) return;
  // The block is the header's: another buffer (a conversion, an undo) may have replaced it.
  TakeHeaderBlock();
  std::vector<GrCtEvent> events = BlockEvents();
  for (const GrCtEvent& e : m_Events)
    if ((e.bFlags & kTempoOriginMask) != kTempoUserEvent) events.push_back(e);
  // Stored events were put first, and a stable sort keeps them ahead of derived ones at the same
  // position.
  std::stable_sort(events.begin(), events.end(), EarlierEvent);
  m_Events = std::move(events);
  RebuildMeasureIndex();
}

// Works as a pair of calls around a renumbering: with before set it notes the barline numbers, and
// without it compares them with the new ones and moves the events. Numbers 1, 2, 3 that became 1,
// 3, 4 send events of measure 2 to 3 and of measure 3 to 4.
int CGrCtTempoBuffer::RenumberFromBarlines(int part, bool before) {
  if (!m_pScore || !m_pHeader) return 0;
  ScoreHeader* h = m_pHeader;
  // The numbers of the first staff's barlines, system by system, in the order they stand:
  // renumbering changes the numbers and nothing else, so the n-th barline before is the n-th
  // after (their keys tell nothing: the barlines of a score not yet paired with its sequence
  // all have key 0).
  auto barlineNumbers = [&] {
    std::vector<int> numbers;
    CRowPosition guard(m_pScore, kWalkRow, false);
    LeaveToHeader(h, kWalkRow);
    if (!GoToPart(h, kWalkRow, part)) return numbers;
    for (int g = 0; GoToPage(h, kWalkRow, g == 0 ? 0 : kStepNext); ++g)
      for (int s = 0; GoToSystem(h, kWalkRow, s == 0 ? 0 : kStepNext); ++s)
        if (GoToStaff(h, kWalkRow, 0))
          ForEachRecord(GetStoreCursor(h, kWalkRow)->m_pStaff, [&](int, SymbolRecord* r) {
            if (GetKindOfTag(r) == kKindBarline) numbers.push_back(RecI16(r, kBarNumberField));
            return true;
          });
    return numbers;
  };
  if (before) {
    // The events renumbered are the ones the score holds now.
    ReloadStoredEvents();
    m_BarNumbersBefore = barlineNumbers();
    return 1;
  }
  const std::vector<int> after = barlineNumbers();
  std::map<int, int> newOfOld;
  bool any = false;
  // Pairing by order holds only while the count is unchanged; otherwise the map stays empty and
  // the events keep their measures.
  if (after.size() == m_BarNumbersBefore.size())
    for (size_t i = 0; i < after.size(); ++i) {
      const int oldNumber = m_BarNumbersBefore[i], newNumber = after[i];
      if (oldNumber <= 0 || newNumber <= 0) continue;
      // Of two barlines that gave the same number, the first opened that measure.
      if (newOfOld.emplace(oldNumber, newNumber).second) any = any || oldNumber != newNumber;
    }
  // The noted numbers serve one pair of calls, so a later renumbering must note them afresh.
  m_BarNumbersBefore.clear();
  if (any) {
    RenumberMeasures(newOfOld);
    RebuildMeasureIndex();
    StoreToScore();
  }
  return 1;
}

// Takes over ranges, selection and events; the score, header and block remain this buffer's own.
void CGrCtTempoBuffer::CopyFrom(const CGrCtTempoBuffer& other) {
  m_nMinX = other.m_nMinX;
  m_nMaxX = other.m_nMaxX;
  m_nDefault = other.m_nDefault;
  m_nMinValue = other.m_nMinValue;
  m_nMaxValue = other.m_nMaxValue;
  m_nCurrent = other.m_nCurrent;
  if (other.m_lpStave)
    SelectStaff(other.m_lpStave, other.m_dwScorePos);
  else
    DeselectStaff();
  m_Events = other.m_Events;
}

// Without a built curve the target list is left as it was; its ranges are not touched in either
// case.
void CGrCtTempoBuffer::CopyCurveTo(CGrCtPointList& list) const {
  if (!m_pCurve) return;
  list.m_Points = m_pCurve->m_Points;
  list.m_nDefault = m_pCurve->m_nDefault;
}

// Clearing the staff also defeats the shortcut in SelectStaff, so choosing the same staff and
// position again rebuilds the curve.
void CGrCtTempoBuffer::DeselectStaff() {
  if (m_pCurve) m_pCurve->m_Points.clear();
  m_nFirstBarLn = m_nLastBarLn = m_nStartIndex = m_nEndIndex = -1;
  m_dwScorePos = 0xFFFFFFFFu;
  m_lpStave = nullptr;
  m_nCurrent = int16_t(m_nMinValue - 1);
}

std::string CGrCtTempoBuffer::Dump() const {
  char line[256];
  std::snprintf(line, sizeof line,
                "CGrCtTempoBuffer:\n  m_hBuffer = %X\n  m_pBuffer = %X\n  m_pScore = %X\n  m_lpStave = %X\n  "
                "m_dwScorePos = %X\n  m_nFirstBarLn = %d    m_nLastBarLn = %d\n",
                unsigned(m_hBuffer), unsigned(reinterpret_cast<uintptr_t>(m_pBuffer)),
                unsigned(reinterpret_cast<uintptr_t>(m_pScore)), unsigned(reinterpret_cast<uintptr_t>(m_lpStave)),
                unsigned(m_dwScorePos), m_nFirstBarLn, m_nLastBarLn);
  std::string text = line;
  for (size_t i = 0; i < m_Events.size(); ++i) {
    const GrCtEvent& e = m_Events[i];
    std::snprintf(line, sizeof line, "[%d] nMeasure=%d  dX=%lu  nValue=%d  bFlags=%d\n", int(i), e.nMeasure,
                  static_cast<unsigned long>(e.dX), e.nValue, e.bFlags);
    text += line;
  }
  return text;
}

// ---- the walk over a staff's symbols --------------------------------------------------------

void CGrCtTempoBuffer::GetStaffMeasureRange(StaffBlock* sb, int* first, int* last, bool* hasRamp) {
  *first = *last = -1;
  *hasRamp = false;
  if (!sb) return;
  bool notesAfterBarline = false, notesBeforeFirst = false;
  ForEachRecord(sb, [&](int, SymbolRecord* r) {
    const int kind = GetKindOfTag(r);
    if (kind == kKindBarline) {
      const int n = RecI16(r, kBarNumberField);
      if (n > 0) {
        if (*first == -1) *first = n;
        *last = n;
      } else {
        if (*first == -1) *first = -n;
        *last = -n;
      }
      notesAfterBarline = false;
    } else if (kind == kKindColumn) {
      notesAfterBarline = true;
      if (*first == -1) notesBeforeFirst = true;
    } else if (IsLineBegin(kind)) {
      *hasRamp = true;
    }
    return true;
  });
  // Barline n opens measure n. Barlines 5 and 6 with columns before, between and after them give
  // first 4 and last 7, so last acts as an exclusive end; without columns after barline 6 it stays
  // 6, as that measure has no notes here.
  if (notesBeforeFirst) --*first;
  if (notesAfterBarline) ++*last;
}

void CGrCtTempoBuffer::SelectStaffInRow(StaffBlock* staff, int row, uint32_t position) {
  // The row is set first because SelectStaff and the scan it starts read m_nRow.
  m_nRow = row;
  SelectStaff(staff, position);
}

void CGrCtTempoBuffer::SelectStaff(StaffBlock* staff, uint32_t position) {
  if (!m_pScore || !staff) return;
  // Must come before the selection is recorded, since attaching deselects the staff.
  if (!m_pHeader) AttachScore(m_pScore, true);
  if (staff == m_lpStave && position == m_dwScorePos) return;
  m_dwScorePos = position;
  m_lpStave = staff;
  bool ramp = false;
  GetStaffMeasureRange(staff, &m_nFirstBarLn, &m_nLastBarLn, &ramp);
  if (m_nFirstBarLn == -1) {
    // No barline: count the systems back to a staff whose last measure is known.
    StorePosition saved{};
    SavePosition(m_pHeader, m_nRow, &saved);
    ScorePos pos = position, prev = 0;
    int steps = 0;
    // Used when no earlier staff with a known last measure turns up. Otherwise each system stepped
    // back counts as one measure: a staff two systems back ending at 12 gives 14.
    m_nFirstBarLn = 1;
    while (m_pScore->GetPrevSystemStaff(pos, &prev, true, m_nRow)) {
      ++steps;
      pos = prev;
      int f = -1, l = -1;
      bool r = false;
      GetStaffMeasureRange(GetStoreCursor(m_pHeader, m_nRow)->m_pStaff, &f, &l, &r);
      if (l >= 0) {
        m_nFirstBarLn = l + steps;
        break;
      }
    }
    // The backward search moved the row's cursor, so it is brought to the staff's position and
    // then to the place saved above.
    m_pScore->GoToPosition(position, m_nRow);
    RestorePosition(m_pHeader, m_nRow, &saved);
  }
  if (m_nLastBarLn == -1) m_nLastBarLn = m_nFirstBarLn + 1;
  // Curve x runs from 0 to the staff's width, the same scale on which symbol positions are
  // clamped.
  m_nMinX = 0;
  m_nMaxX = int16_t(StaffWidth(staff));
  BuildCurve();
}

bool CGrCtTempoBuffer::BuildCurve() {
  if (!CGrCtBuffer::BuildCurve()) return false;
  m_pCurve->SetRanges(m_nMinX, m_nMaxX, kMinTempo, kMaxTempo);
  if (!m_lpStave || m_nFirstBarLn == -1 || m_nLastBarLn == -1) return false;
  // Must precede the scan, which takes m_nStartIndex as its first event and adds points to the
  // curve; PrepareCurveStart does nothing once points exist.
  PrepareCurveStart();
  ScanStaff(nullptr, -1, false, -1, -1);
  return true;
}

// Finds the tempo carried into the staff and the event index at which drawing starts. With events
// in measures 1, 3 and 5 and a staff starting at 4, the curve's default is the value from measure
// 3 and the start index is 1.
void CGrCtTempoBuffer::PrepareCurveStart() {
  if (!m_lpStave || !m_pCurve || !m_pCurve->m_Points.empty()) return;
  int value = m_nDefault;
  for (const GrCtEvent& e : m_Events) {
    if (e.nMeasure >= m_nFirstBarLn) break;
    value = e.nValue;
  }
  m_pCurve->m_nDefault = value;
  m_nStartIndex = m_nEndIndex = -1;
  for (size_t i = 0; i < m_Events.size(); ++i)
    if (m_Events[i].nMeasure >= m_nFirstBarLn) {
      m_nStartIndex = i == 0 ? 0 : int(i) - 1;
      break;
    }
}

// Keeps a word's stored value within 20 to 400, so 10 becomes 20 and 500 becomes 400.
int CGrCtTempoBuffer::GetTempoWordValue(int value) { return std::clamp(value, kMinTempoWord, kMaxTempoWord); }

// Turns an x between two walk points into a measure and offset, in proportion to the distance. It
// returns p itself when n is not later than p or stands at the same x, which also rules out
// dividing by zero. The length is that of the measure p lies in.
CGrCtTempoBuffer::Position CGrCtTempoBuffer::InterpolatePosition(const WalkPoint& p, int32_t length, const WalkPoint& n,
                                                                 int32_t x) const {
  if (n.measure < p.measure || (n.measure == p.measure && n.offset <= p.offset + m_dwTolerance) || p.x == n.x)
    return {p.measure, p.offset};
  if (n.measure == p.measure) {
    // Half the width is added before cutting off, which rounds to the nearest tick. From offset 0
    // at x 100 to offset 480 at x 200, x 150 gives (480 * 50 + 50) / 100 = 240.5, so 240.
    const double t = double(n.offset - p.offset) * std::max<int32_t>(x - p.x, 0) + double(n.x - p.x) / 2;
    return {p.measure, p.offset + uint32_t(std::trunc(t / double(n.x - p.x)))};
  }
  if (length <= 0) return {p.measure, p.offset};
  // Across a barline the cumulative ticks form one scale. From offset 960 in measure 4 at x 100 to
  // the start of measure 5 at x 200, with length 1920, x 150 gives 960 + 480 = 1440, still in
  // measure 4, while x 200 gives 1920, which the division below turns into measure 5, offset 0.
  const double ticks =
      double(p.cumulative) + p.offset +
      std::trunc((double(n.x - p.x) / 2 + (double(n.cumulative) + n.offset - p.cumulative - p.offset) * (x - p.x)) /
                 double(n.x - p.x));
  const int64_t offset = int64_t(ticks) - int64_t(p.cumulative);
  if (offset < 0) return {p.measure, p.offset};
  return {p.measure + int(offset / length), uint32_t(offset % length)};
}

void CGrCtTempoBuffer::AddEventAt(int partStaff, int measure, uint32_t offset, int value, int* index) {
  GrCtEvent e;
  e.nMeasure = int16_t(measure);
  e.dX = offset;
  e.nValue = int16_t(value);
  // The origin takes the low three bits and partStaff the next four; the mask cuts off anything
  // higher, so a partStaff of 16 would read as 0.
  e.bFlags = uint8_t((partStaff * 8 + kTempoFromSymbol) & 0x7F);
  const int i = InsertEvent(e, true);
  if (index) *index = i;
}

// Replaces a line by ten steps between two percentages of the tempo at its beginning, then an
// event that restores that tempo at its end. Needs m_MeasureTicks filled for the measures the line
// crosses; a line that ends before it begins, or has no duration, adds nothing.
void CGrCtTempoBuffer::AddRamp(int partStaff, const Position& begin, const Position& end, int startPercent,
                               int endPercent) {
  const int t0 = GetTempoAt(begin.measure, begin.offset);
  const int start = std::max<int>(kMinTempo, t0 * startPercent / 100);
  const int finish = std::min<int>(kMaxTempo, t0 * endPercent / 100);
  if (end.measure < begin.measure || (end.measure == begin.measure && end.offset < begin.offset)) return;
  int64_t span;
  if (end.measure == begin.measure) {
    span = int64_t(end.offset) - begin.offset;
  } else {
    auto ticksOf = [&](int m) -> int64_t {
      auto it = m_MeasureTicks.find(m);
      return it == m_MeasureTicks.end() ? 0 : it->second;
    };
    // The rest of the first measure, the part of the last, and the whole measures between. From
    // offset 960 in measure 3 to 480 in measure 5, with measures of 1920, this is 960 + 480 + 1920
    // = 3360, hence steps of 336.
    span = ticksOf(begin.measure) - begin.offset + end.offset;
    for (int m = begin.measure + 1; m < end.measure; ++m) span += ticksOf(m);
  }
  if (span <= 0) return;
  // Rounding down keeps the ten steps within the line. A span under 10 gives a step of 0, and each
  // event then overwrites the one before.
  const int64_t step = span / kRampSteps;
  int measure = begin.measure;
  int64_t offset = begin.offset;
  const uint8_t stepFlags = uint8_t((partStaff * 8 + kTempoRampStep) & 0x7F);
  for (int k = 0; k < kRampSteps; ++k) {
    GrCtEvent e;
    e.nMeasure = int16_t(measure);
    e.dX = uint32_t(offset);
    // Dividing by 9 makes the first step the start value and the tenth the finish. From 100 to
    // 150, k = 1 gives 100 + trunc(6.06) = 106 and k = 9 gives 150.
    e.nValue = int16_t(start + int(std::trunc(double(k) * (finish - start) / kRampStepDivisions + 0.5)));
    e.bFlags = stepFlags;
    InsertEvent(e, true);
    offset += step;
    // Carries the offset over barlines: 1632 + 336 = 1968 in a measure of 1920 becomes offset 48
    // in the next. It loops because a step can pass several short measures, and stops at a measure
    // of unknown length.
    for (;;) {
      auto it = m_MeasureTicks.find(measure);
      const int64_t length = it == m_MeasureTicks.end() ? 0 : it->second;
      if (length <= 0 || offset < length) break;
      offset -= length;
      ++measure;
    }
  }
  GrCtEvent closing;
  closing.nMeasure = int16_t(end.measure);
  closing.dX = end.offset;
  closing.nValue = int16_t(t0);
  closing.bFlags = uint8_t((partStaff * 8 + kTempoFromSymbol) & 0x7F);
  InsertEvent(closing, true);
}

// Gives the length of the measure being left. When a staff starts inside a measure, the first
// point has no length yet, but StepOver has already added an assumed one to the next point's
// cumulative ticks; dividing that by the measures passed recovers it.
int32_t CGrCtTempoBuffer::LengthLeft(const WalkPoint& from, const WalkPoint& to) {
  if (from.length > 0 || to.measure <= from.measure) return std::max<int32_t>(0, from.length);
  return int32_t((to.cumulative - from.cumulative) / uint32_t(to.measure - from.measure));
}

// Moves a walk point over one position record: a column sets the offset inside the measure, while
// a barline or staff end closes the measure and starts the next at offset 0. ScanStaff and
// StorePoints share it so that drawing and storing use one time scale.
void CGrCtTempoBuffer::StepOver(WalkPoint& w, int kind, const SymbolRecord* r, int width, bool keepLengths) {
  w.x = std::min((r->m_rcBounds.left + r->m_rcBounds.right) / 2, width);
  if (kind != kKindBarline && kind != kKindStaffEnd) {
    w.offset = r->m_nLength >= kColumnTimeField + 4 ? RecU32(r, kColumnTimeField) : 0;
    return;
  }
  const bool hasLength = kind == kKindBarline && r->m_nLength >= kBarLengthField + 4;
  const int32_t barLength = hasLength ? int32_t(RecU32(r, kBarLengthField)) : 0;
  // A staff that begins inside a measure (no barline before its first notes) does not say
  // how long that measure is: it is taken to have the metre of the measure after it (and to
  // reach past its last note). Without it, times before and after the first barline would not
  // lie on one scale, and points there would be drawn and stored in the wrong places.
  if (w.length <= 0 && barLength > 0) w.length = std::max<int32_t>(barLength, int32_t(w.offset) + 1);
  // Recorded for AddRamp; StorePoints passes false and so leaves the map of the last scan alone.
  if (keepLengths) m_MeasureTicks[w.measure] = w.length;
  // A barline names the measure it opens, whatever its sign; the staff's end leads to
  // m_nLastBarLn, which must therefore belong to the staff being walked.
  const int next = kind == kKindBarline ? std::abs(RecI16(r, kBarNumberField)) : std::max(w.measure, m_nLastBarLn);
  // A jump in numbers counts each skipped measure at the current length: from 5 to 9 with 1920
  // ticks adds 7680. An equal or lower number adds nothing.
  if (next > w.measure) w.cumulative += uint32_t(next - w.measure) * uint32_t(std::max<int32_t>(0, w.length));
  w.measure = next;
  w.offset = 0;
  // Comes last, because the length read here belongs to the measure being opened, while the lines
  // above account for the one being closed. A barline without a length keeps the previous one.
  if (hasLength) w.length = barLength;
}

// Walks a staff in one of two modes: with collect it turns tempo symbols into events, without it
// adds curve points for events and symbols. A null staff or negative row means the selected one.
// Returns 0 if there is no staff to walk, no curve to fill, or no way to tell the starting
// measure.
int CGrCtTempoBuffer::ScanStaff(StaffBlock* staff, int row, bool collect, int firstMeasure, int endMeasure) {
  if (!m_pHeader) return 0;
  if (!staff) staff = m_lpStave;
  if (row < 0) row = m_nRow;
  if (!staff) return 0;
  if (!collect && !m_pCurve) return 0;
  const int width = StaffWidth(staff);
  // The measure the staff starts in.
  WalkPoint cur;
  cur.measure = m_nFirstBarLn;
  {
    int firstBarline = 0;
    bool leading = false;
    int index = 0;
    ForEachRecord(staff, [&](int, SymbolRecord* r) {
      const int kind = GetKindOfTag(r);
      // A barline as the second record means the staff opens with one, and the caller's
      // m_nFirstBarLn holds. Otherwise the start comes from the first barline found: number 5
      // means the staff begins in measure 4.
      if (index == 1 && kind == kKindBarline) leading = true;
      ++index;
      if (kind == kKindBarline) {
        firstBarline = RecI16(r, kBarNumberField);
        return false;
      }
      return true;
    });
    if (!leading) {
      if (firstBarline == 0) return 0;
      cur.measure = firstBarline > 0 ? firstBarline - 1 : -firstBarline;
    }
  }
  // Measure lengths are gathered anew for each staff, so none from another staff can enter a ramp.
  m_MeasureTicks.clear();
  // The end is exclusive, and a negative limit means no limit on that side.
  auto within = [&](int m) { return (firstMeasure < 0 || m >= firstMeasure) && (endMeasure < 0 || m < endMeasure); };
  const int partStaff = m_pScore ? std::max(0, m_pScore->GetStaffPart(row, GetStaffIndex(m_pHeader, row))) : 0;
  // The position records of the staff, as the walk sees them (for looking ahead).
  struct Record {
    int at;
    SymbolRecord* r;
    int kind;
  };
  std::vector<Record> records;
  ForEachRecord(staff, [&](int at, SymbolRecord* r) {
    records.push_back({at, r, GetKindOfTag(r)});
    return true;
  });
  // Advances a walk point over a position record.
  auto step = [&](WalkPoint& w, const Record& rec) { StepOver(w, rec.kind, rec.r, width, true); };
  WalkPoint prev = cur;
  std::map<uint16_t, std::pair<Position, int>> lines;  // pairing word -> begin position, record index
  int eventIndex = m_nStartIndex < 0 ? 0 : m_nStartIndex;
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& rec = records[i];
    if (IsPositionKind(rec.kind)) {
      // prev and cur always enclose the stretch just passed, so events in it can be placed between
      // their two x positions.
      prev = cur;
      step(cur, rec);
      if (!collect && m_pCurve) {
        // Events that fall between the previous and this position record are drawn where
        // their time lies.
        while (eventIndex < int(m_Events.size())) {
          const GrCtEvent& e = m_Events[size_t(eventIndex)];
          if (e.nMeasure > cur.measure || (e.nMeasure == cur.measure && e.dX > cur.offset)) break;
          // Puts the event on the cumulative scale. From measure 4 with length 1920, an event at
          // offset 0 of measure 5 lies at prev.cumulative + 1920, which is exactly where a barline
          // opening 5 stands.
          const int64_t eventTicks =
              int64_t(prev.cumulative) + e.dX + int64_t(std::max(0, e.nMeasure - prev.measure)) * LengthLeft(prev, cur);
          const int64_t t1 = int64_t(prev.cumulative) + prev.offset, t2 = int64_t(cur.cumulative) + cur.offset;
          double x = prev.x;
          // Skipped when both records have the same time, since the division would be by zero; the
          // event then takes the earlier x.
          if (t2 != t1) x = prev.x + double(eventTicks - t1) * (cur.x - prev.x) / double(t2 - t1);
          // Ramp steps are left out here because the line symbol below draws them spread over its
          // own width. The index advances even when nothing is drawn.
          if (x >= 0 && x <= width && (e.bFlags & kTempoOriginMask) != kTempoRampStep)
            m_pCurve->AddPoint(x, e.nValue, e.bFlags);
          ++eventIndex;
        }
      }
      continue;
    }
    if (!IsTempoKind(rec.kind) || !within(cur.measure)) continue;
    int value = m_nDefault;
    if (rec.kind == kKindTempoWord && rec.r->m_nLength >= kTempoWordValue + 4)
      value = GetTempoWordValue(int32_t(RecU32(rec.r, kTempoWordValue)));
    else if (rec.kind == kKindTempoMark)
      value = QuarterTempoOfMark(rec.r);
    int32_t x = 0;
    if (IsLineEnd(rec.kind)) {
      auto it = lines.find(RecU16(rec.r, kLineEndPairing));
      // A line's extent is taken from its begin symbol, so the end lies at that symbol's right
      // edge; without a known begin, the current position serves.
      x = it != lines.end() ? records[size_t(it->second.second)].r->m_rcBounds.right : cur.x;
    } else {
      x = rec.r->m_rcBounds.left;
    }
    x = std::clamp(x, 0, width);
    if (collect) {
      // Look ahead to the next position record for the symbol's musical place.
      WalkPoint next = cur;
      for (size_t j = i + 1; j < records.size(); ++j)
        if (IsPositionKind(records[j].kind)) {
          step(next, records[j]);
          break;
        }
      const Position at = InterpolatePosition(cur, LengthLeft(cur, next), next, x);
      if (rec.kind == kKindTempoWord || rec.kind == kKindTempoMark) {
        AddEventAt(partStaff, at.measure, at.offset, value, nullptr);
      } else if (IsLineBegin(rec.kind)) {
        lines[RecU16(rec.r, kLinePairing)] = {at, int(i)};
      } else {
        // Until the walk steps over the barline closing this measure, the line's end offset stands
        // as the measure's length; StepOver then replaces it.
        m_MeasureTicks[at.measure] = int32_t(at.offset);
        auto it = lines.find(RecU16(rec.r, kLineEndPairing));
        // An end whose pairing word matches no begin seen on this staff produces no ramp.
        if (it != lines.end()) {
          const SymbolRecord* begin = records[size_t(it->second.second)].r;
          AddRamp(partStaff, it->second.first, at, RecU16(begin, kLineStartPercent), RecU16(rec.r, kLineEndPercent));
        }
      }
    } else if (m_pCurve && (rec.kind == kKindTempoWord || rec.kind == kKindTempoMark)) {
      m_pCurve->AddPoint(x, value, kTempoFromSymbol);
    } else if (m_pCurve && IsLineBegin(rec.kind)) {
      lines[RecU16(rec.r, kLinePairing)] = {Position{cur.measure, cur.offset}, int(i)};
      // The steps of a line spread over its width in tenths.
      int k = 0;
      const int stepX = (rec.r->m_rcBounds.right - rec.r->m_rcBounds.left) / kDisplayStepDivisor;
      for (const GrCtEvent& e : m_Events)
        if ((e.bFlags & kTempoOriginMask) == kTempoRampStep && e.nMeasure == cur.measure && k < kRampSteps)
          m_pCurve->AddPoint(std::min(width, rec.r->m_rcBounds.left + k++ * stepX), e.nValue, e.bFlags);
    }
  }
  return 1;
}

// Renews the derived events of one partStaff in a range of measures and leaves user events in
// place until the scan.
int CGrCtTempoBuffer::CollectStaffTempo(StaffBlock* staff, int partStaff, int row, int firstMeasure, int endMeasure) {
  int first = -1, last = -1;
  bool ramp = false;
  GetStaffMeasureRange(staff, &first, &last, &ramp);
  // A line's steps can spread beyond the requested measures, so a staff containing one is redone
  // over its whole range.
  if (ramp) {
    firstMeasure = first;
    endMeasure = last + 1;
  }
  // Must come before the scan: older steps would otherwise remain between the new ones and could
  // be read by AddRamp as the starting tempo.
  RemoveEvents(firstMeasure, endMeasure, true, partStaff);
  const int saveFirst = m_nFirstBarLn, saveLast = m_nLastBarLn;
  // Lent to the scan as in LoadEvents and restored afterwards, so the selection keeps its range.
  m_nFirstBarLn = first;
  m_nLastBarLn = last;
  ScanStaff(staff, row, true, firstMeasure, endMeasure);
  m_nFirstBarLn = saveFirst;
  m_nLastBarLn = saveLast;
  RebuildMeasureIndex();
  return 1;
}

// Replaces the events of the selected staff's measures by the edited points, each converted from x
// to time, then stores the result and ends the selection.
int CGrCtTempoBuffer::StorePoints(const CGrCtPointList& points) {
  if (!m_lpStave) return 0;
  if (!m_pCurve) m_pCurve = std::make_unique<CGrCtPointList>();
  m_pCurve->CopyPoints(points);
  // Clears the range of user and derived events alike, for any partStaff. k is then the place
  // where new events go, or the end of the list when nothing lies at or behind the range.
  int k = RemoveEvents(m_nFirstBarLn, m_nLastBarLn, false, -1);
  if (k < 0) k = int(m_Events.size());
  const int width = StaffWidth(m_lpStave);
  for (const GrCtPoint& p : m_pCurve->m_Points) {
    // Points that came from symbols or ramp steps are not user input and are not stored.
    if (p.flags & kPointOriginMask) continue;
    // The position records around the point's x, walked as the display walks them (the
    // staff's end closing its last measure), so that a point is stored at the time it is drawn.
    WalkPoint cur, prev;
    cur.measure = m_nFirstBarLn;
    bool found = false;
    bool started = false;
    int32_t lastX = 0;
    ForEachRecord(m_lpStave, [&](int, SymbolRecord* r) {
      const int kind = GetKindOfTag(r);
      if (!IsPositionKind(kind)) return true;
      prev = cur;
      StepOver(cur, kind, r, width, false);
      lastX = cur.x;
      // The first position record only opens a stretch; a point needs one on each side before its
      // time can be worked out.
      if (started && cur.x >= int32_t(std::lround(p.x))) {
        found = true;
        return false;
      }
      started = true;
      return true;
    });
    const int32_t px = int32_t(std::lround(p.x));
    // Points left of the first position record or right of the last have no time on this staff and
    // are dropped.
    if (!found || px < prev.x || px > lastX) continue;
    const Position at = InterpolatePosition(prev, LengthLeft(prev, cur), cur, px);
    auto same = [&](int i) {
      return i >= 0 && i < int(m_Events.size()) && m_Events[size_t(i)].nMeasure == at.measure &&
             m_Events[size_t(i)].dX == at.offset;
    };
    // Since k moves past each inserted event, k - 1 is the one just added. A second point at the
    // same time then overwrites it if marked, and is dropped if not.
    int hit = same(k) ? k : same(k - 1) ? k - 1 : -1;
    if (hit >= 0) {
      if (p.flags & kPointMarked) {
        m_Events[size_t(hit)].nValue = int16_t(p.value);
        m_Events[size_t(hit)].bFlags = uint8_t(p.flags & ~kPointMarked);
      }
      continue;
    }
    GrCtEvent e;
    e.nMeasure = int16_t(at.measure);
    e.dX = at.offset;
    e.nValue = int16_t(p.value);
    e.bFlags = uint8_t(p.flags & ~kPointMarked);
    // Points are inserted one after another without searching for their place, so they must come
    // in ascending x for the event list to stay ordered.
    m_Events.insert(m_Events.begin() + std::min<long>(k, long(m_Events.size())), e);
    ++k;
  }
  StoreToScore();
  m_pCurve->m_Points.clear();
  DeselectStaff();
  return 1;
}

// ---- the conversions' view ------------------------------------------------------------------

bool HasScoreTempoBuffer(ScoreHeader* h) { return BufferOf(h) != nullptr; }

// Returns 0 both when no enabled editor buffer works on h and when no further event is found.
int LookupScoreTempo(ScoreHeader* h, int partStaff, int firstMeasure, int endMeasure, int* index, uint32_t* dX,
                     int* value, int* initial) {
  CGrCtTempoBuffer* b = BufferOf(h);
  return b ? b->GetNextTempoEvent(partStaff, firstMeasure, endMeasure, index, dX, value, initial) : 0;
}

int AddScoreTempoEvent(ScoreHeader* h, StaffBlock* staff, int partStaff, int row, int firstMeasure, int endMeasure) {
  CGrCtTempoBuffer* b = BufferOf(h);
  return b ? b->CollectStaffTempo(staff, partStaff, row, firstMeasure, endMeasure) : 0;
}

int RenumberScoreTempoEvents(ScoreHeader* h, int part, bool before) {
  CGrCtTempoBuffer* b = BufferOf(h);
  return b ? b->RenumberFromBarlines(part, before) : 0;
}

namespace {

class CScoreTempoRenumbering final : public IScoreControllerBridge {
 public:
  int RenumberScoreTempoEvents(ScoreHeader* h, int part, int phase) override {
    // A nonzero phase is the call before the renumbering, 0 the one after it.
    return vuvoze::RenumberScoreTempoEvents(h, part, phase != 0);
  }
};

CScoreTempoRenumbering g_TempoRenumbering;

}  // namespace

IScoreControllerBridge& ScoreTempoRenumbering() { return g_TempoRenumbering; }

// Returns a copy of the stored records as raw bytes, cut to whole events, in the form
// StoreTempoEvents accepts; empty when the header holds none.
std::vector<uint8_t> StoredTempoEvents(ScoreHeader* h) {
  std::vector<uint8_t> out;
  if (!h || !h->m_hTempoCurve || h->m_nTempoCurveSize <= 0) return out;
  if (!h->m_pTempoCurve) h->m_pTempoCurve = MemLock(h->m_hTempoCurve);
  if (!h->m_pTempoCurve) return out;
  const auto* bytes = static_cast<const uint8_t*>(h->m_pTempoCurve);
  const size_t whole = size_t(h->m_nTempoCurveSize) / sizeof(GrCtEvent) * sizeof(GrCtEvent);
  out.assign(bytes, bytes + whole);
  return out;
}

bool StoreTempoEvents(CScoreContext& context, const std::vector<uint8_t>& records) {
  if (!context.GetScore()) return false;
  CGrCtTempoBuffer buffer(&context);
  // The constructor has already loaded and derived events; they are dropped so that the given
  // records replace them instead of joining them.
  buffer.RemoveAllEvents();
  for (size_t at = 0; at + sizeof(GrCtEvent) <= records.size(); at += sizeof(GrCtEvent)) {
    GrCtEvent e;
    std::memcpy(&e, records.data() + at, sizeof e);
    // Appended as they come, bypassing InsertEvent, so the order and any near duplicates of the
    // records are preserved. StoreToScore still leaves out those not flagged as user events.
    buffer.m_Events.push_back(e);
  }
  buffer.StoreToScore();
  return true;
}

// Makes the editor's buffer follow a block changed elsewhere. Attaching again also ends the staff
// selection, and without collect the list holds the stored events alone.
void ReloadScoreTempoBuffer(ScoreHeader* h) {
  CGrCtTempoBuffer* b = BufferOf(h);
  if (!b) return;
  b->RemoveAllEvents();
  b->AttachScore(b->m_pScore, false);
}

}  // namespace vuvoze
