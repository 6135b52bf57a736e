#include "recognition/driver/candidate_lists.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/driver/recog_rect.h"
#include "recognition/geometry/recog_mask.h"
#include "recognition/geometry/stave_params.h"
#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/score_editor_bridge.h"
#include "store/signatures.h"
#include "store/staff_block.h"
#include "store/store_context.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

// The "guch" record: 72 bytes, the grid byte (strings x 16 + fret lines) and the string words.
constexpr int kChordDiagramRecordBytes = 72;
constexpr int kChordDiagramGridOffset = 38;
constexpr int kChordDiagramWordsOffset = 40;

// Key-signature signs of the store.
constexpr int kStoreFlats = 0x01;
constexpr int kStoreSharps = 0x10;

void Mark(CRecogMask& mask, const Rect& r) { mask.MarkRect(r.left, r.top, r.right, r.bottom); }

// The rectangle of the staff block row stands on; false when it stands on none.
bool StaffBlockRect(ScoreHeader* header, int row, Rect16* rect) {
  const StoreCursor* c = GetStoreCursor(header, row);
  if (!c || !c->m_pStaff) return false;
  *rect = c->m_pStaff->m_rcStaff;
  return true;
}

}  // namespace

int CCandidateList::Compare(int i, int j) const {
  const CandidateItem& a = ItemAt(i);
  const CandidateItem& b = ItemAt(j);
  if (a.staff < b.staff || (a.staff == b.staff && a.rect.left > b.rect.left)) return -1;
  if (a.staff == b.staff || a.rect.left == b.rect.left) return 0;
  return 1;
}

int CCandidateList::EmitItem(int, CStoreContext&, int) { return 0; }

void CCandidateList::Sort() { SelectionSort(); }

void CCandidateList::SelectionSort() {
  const int n = GetCount();
  for (int i = 0; i + 1 < n; ++i) {
    int m = i;
    for (int j = i + 1; j < n; ++j)
      if (Compare(j, m) < 0) m = j;
    if (m != i) Swap(m, i);
  }
}

int CCandidateList::EmitAll(CStoreContext& context, int row) {
  ScoreHeader* header = context.GetScore();
  SelectionSort();
  const int n = GetCount();
  for (int i = 0; i < n; ++i) {
    // An item whose staff the page lacks is written wherever the row stands; the store refuses
    // what does not fit there.
    if (i == 0 || ItemAt(i).staff != ItemAt(i - 1).staff) SeekStaffOnPage(header, row, ItemAt(i).staff);
    EmitItem(i, context, row);
  }
  return n;
}

void CCandidateList::VisitRects(CRecogMask& mask) const {
  for (int i = 0; i < GetCount(); ++i) Mark(mask, ItemAt(i).rect);
}

void CAreaList::AddDistinct(int staff, const Rect& rect) {
  for (const CandidateItem& a : m_items)
    if (std::abs(a.rect.left - rect.left) < kSameAreaPixels && std::abs(a.rect.top - rect.top) < kSameAreaPixels &&
        std::abs(a.rect.right - rect.right) < kSameAreaPixels &&
        std::abs(a.rect.bottom - rect.bottom) < kSameAreaPixels)
      return;
  Rect r = rect;
  r.right += kAreaMarginPixels;
  r.bottom += kAreaMarginPixels;
  m_items.push_back({staff, r});
}

void CBarlineList::Insert(int staff, const Rect& rect) {
  auto at = std::find_if(m_items.begin(), m_items.end(), [&](const CandidateItem& b) {
    return b.staff > staff || (b.staff == staff && b.rect.left >= rect.left);
  });
  m_items.insert(at, {staff, rect});
}

int CChordDiagramList::EmitItem(int i, CStoreContext& context, int row) {
  ScoreHeader* header = context.GetScore();
  const ChordDiagramCandidate& d = m_items.at(size_t(i));
  Rect16 staff;
  if (!StaffBlockRect(header, row, &staff)) return -1;
  const Rect& r = d.item.rect;
  const int anchor = r.left - staff.left;
  SymbolRecord* record = CreateRecordAtX(header, row, anchor, kChordDiagramRecordBytes, SK_GUITAR_CHORD);
  if (!record) return -1;
  SetRecU8(record, kChordDiagramGridOffset, uint8_t((d.strings & 0x0F) << 4 | (d.lines & 0x0F)));
  for (int k = 0; k < d.strings && k < kChordDiagramWords; ++k)
    SetRecU16(record, kChordDiagramWordsOffset + 2 * k, d.words[k]);
  record->m_rcBounds = Rect16(int16_t(r.left - staff.left), int16_t(r.top - staff.top), int16_t(r.right - staff.left),
                              int16_t(r.bottom - staff.top));
  record->m_nAnchorOffset = int16_t(anchor - record->m_rcBounds.left);
  return 0;
}

int CClefList::EmitItem(int i, CStoreContext& context, int row) {
  ScoreHeader* header = context.GetScore();
  const CodedCandidate& c = m_items.at(size_t(i));
  const Rect& r = c.item.rect;
  const Point at{r.left, int16_t((r.top + r.bottom) / 2)};
  // The store decides itself which clef leads its staff; it gets the clef type alone.
  const int offset = InsertClef(context, at, c.code & kClefTypeMask);
  if (offset < 0) return offset;
  Rect16 staff;
  if (!StaffBlockRect(header, row, &staff)) return offset;
  if (c.code & kClefChangeBit) return context.Editor().LayoutClef(context, offset, r.left - staff.left, kEditRow);
  // A start clef keeps what was recognised, but never stands further in than 3/8 of the
  // staff's height: a wider box took in ink right of the clef.
  Rect16 rel(int16_t(r.left - staff.left), int16_t(r.top - staff.top), int16_t(r.right - staff.left),
             int16_t(r.bottom - staff.top));
  const int h = staff.Height();
  const int limit = (h >> 1) - (h >> 3);
  if (limit < rel.left) {
    const int shift = rel.left - (limit - 1);
    rel.left = int16_t(rel.left - shift);
    rel.right = int16_t(rel.right - shift);
  }
  if (SeekRecord(header, row, offset) >= 0)
    if (SymbolRecord* record = GetCurrentRecord(header, row)) record->m_rcBounds = rel;
  return offset;
}

void CClefList::VisitRects(CRecogMask& mask) const {
  for (const CodedCandidate& c : m_items) {
    Rect r = c.item.rect;
    const int type = c.code & 0x0F;
    if (!(c.code & kClefChangeBit) && (type == kClefTreble || type == kClefTrebleOctave)) {
      const int grow = (r.bottom - r.top) / 6;
      r.top -= grow;
      r.bottom += grow;
    }
    Mark(mask, r);
  }
}

void CKeySignatureList::Add(int staff, bool flats, int count, const Rect* rects) {
  KeySignatureCandidate k;
  k.item.staff = staff;
  k.flats = flats;
  k.item.rect = {};
  for (int a = 0; a < std::min(count, kKeyCandidateAccidentals); ++a) {
    k.accidentals[a] = rects[a];
    k.item.rect = k.count == 0 ? rects[a] : UnionRect(k.item.rect, rects[a]);
    ++k.count;
  }
  m_items.push_back(k);
}

int CKeySignatureList::Compare(int i, int j) const {
  const CandidateItem& a = ItemAt(i);
  const CandidateItem& b = ItemAt(j);
  if (a.staff != b.staff) return a.staff < b.staff ? -1 : 1;
  return a.rect.left < b.rect.left ? -1 : a.rect.left == b.rect.left ? 0 : 1;
}

int CKeySignatureList::EmitItem(int i, CStoreContext& context, int row) {
  ScoreHeader* header = context.GetScore();
  const KeySignatureCandidate& k = m_items.at(size_t(i));
  Rect16 staff;
  if (!StaffBlockRect(header, row, &staff)) return -1;
  const int x = k.item.rect.left - staff.left;
  // The record keeps the box the signature was read in. Laid out by the editor, a key change
  // read inside a staff (a natural before a note can be read as one) took the room its
  // accidentals are given and reached over the chord printed right after it, which the
  // clean-up then deleted as a chord read on a signature.
  return InsertKeySignatureRecord(context, x, k.flats ? kStoreFlats : kStoreSharps, k.count);
}

void CKeySignatureList::VisitRects(CRecogMask& mask) const {
  for (const KeySignatureCandidate& k : m_items)
    for (int a = 0; a < k.count; ++a) Mark(mask, k.accidentals[a]);
}

void CTimeSignatureList::Add(bool firstOfSystem, int staff, const Rect& rect, int first, int second) {
  const Reading r{firstOfSystem, staff, rect, first, second};
  if (firstOfSystem || m_votes.empty()) {
    // After every vote that stands before it on the page or at the same place.
    const auto before = [](const Reading& x, const Vote& v) {
      const Reading& a = v.front();
      return x.staff < a.staff || (x.staff == a.staff && x.rect.left < a.rect.left);
    };
    const auto at = std::upper_bound(m_votes.begin(), m_votes.end(), r, before);
    m_open = size_t(at - m_votes.begin());
    m_votes.insert(at, Vote{r});
  } else {
    m_votes[m_open].push_back(r);
  }
  m_items.clear();
  for (const Vote& v : m_votes)
    for (const Reading& each : v) Group(each);
}

void CTimeSignatureList::RemoveAll() {
  CCandidateArray::RemoveAll();
  m_votes.clear();
  m_open = 0;
}

void CTimeSignatureList::Group(const Reading& r) {
  if (!m_items.empty()) {
    TimeSignatureCandidate& last = m_items.back();
    // A group stays within its system: one reaching into the next would be written on the
    // wrong system, and its box, spanning both, would hide the notes between its members.
    const bool sameSystem = !r.firstOfSystem || last.item.staff == r.staff;
    if (sameSystem && last.first == r.first && last.second == r.second) {
      if (last.count < kTimeCandidateMembers) {
        last.members[last.count++] = r.rect;
        last.item.rect = UnionRect(last.item.rect, r.rect);
      }
      return;
    }
  }
  if (!r.firstOfSystem) return;
  TimeSignatureCandidate t;
  t.item = {r.staff, r.rect};
  t.first = r.first;
  t.second = r.second;
  t.count = 1;
  t.members[0] = r.rect;
  m_items.push_back(t);
}

int CTimeSignatureList::EmitItem(int i, CStoreContext& context, int row) {
  const TimeSignatureCandidate& t = m_items.at(size_t(i));
  if (t.count <= 0) return 0;
  auto centre = [](const Rect& r) { return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  const Point at = centre(t.members[0]);
  int16_t offsets[kTimeCandidateMembers] = {};
  for (int k = 1; k < t.count; ++k) offsets[k] = int16_t(centre(t.members[k]).x - at.x);
  (void)row;
  return InsertTimeSignatures(context, at, offsets, t.first, t.second, 0);
}

void CTimeSignatureList::VisitRects(CRecogMask& mask) const {
  for (const TimeSignatureCandidate& t : m_items)
    for (int k = 0; k < t.count; ++k) Mark(mask, t.members[k]);
}

}  // namespace vuvoze
