#include "scorefile/vez_old_versions.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "scorecontext/default_curve.h"
#include "scorecontext/lyric_text.h"
#include "store/record_tags.h"
#include "store/store.h"

namespace vuvoze {
namespace {

constexpr int kPoolStyleOffset = 2;  // an entry's style index after its size
constexpr int kShiftFromStyle = 2;   // styles from here on moved
constexpr int kStylesInserted = 3;   // by the three header styles inserted before them
constexpr int kLyricStyle = 1;

// Curve points of slur and tie records: start, first control, second control, end.
constexpr int kCurveStart = 22;
constexpr int kCurveControl1 = 26;
constexpr int kCurveControl2 = 30;
constexpr int kCurveEnd = 34;

// Offsets of the records of the row's staff whose tag is `tag`, up to the staff-end record.
std::vector<int> RecordsOfTag(const StaffBlock* sb, uint32_t tag) {
  std::vector<int> offsets;
  const uint8_t* area = sb->RecordArea();
  for (int off = 0; off + kRecordLengthOffset < sb->m_nUsed;) {
    const uint32_t t = RecU32(area, off);
    if (t == kTagStaffEnd) break;
    if (t == tag) offsets.push_back(off);
    const int length = area[off + kRecordLengthOffset];
    if (length <= 0) break;
    off += length;
  }
  return offsets;
}

StaffBlock* RowStaff(CStoreContext& context, int row) {
  ScoreHeader* h = context.GetScore();
  return h && h->m_aRow[row].m_nDepth >= kDepthStaff ? h->m_aRow[row].m_pStaff : nullptr;
}

// The lyric of the column at `column`; an empty lyric when it has none.
CLyricText ColumnLyric(CStoreContext& context, int row, int column) {
  CTextPool pool(&context, row);
  StaffBlock* sb = RowStaff(context, row);
  const char* text = pool.GetText(RecI16(sb->RecordArea() + column, kColumnLyricOffset));
  return CLyricText(text ? text : "", ScoreVerseFormat(context.GetScore()));
}

// Stores the lyric of the column at `column`: in place when its length is unchanged, else as
// a new string of the lyric style. The column keeps its old string when the new one does not
// fit.
void StoreColumnLyric(CStoreContext& context, int row, int column, const CLyricText& lyric) {
  CTextPool pool(&context, row);
  const int oldId = RecI16(RowStaff(context, row)->RecordArea() + column, kColumnLyricOffset);
  const char* old = pool.GetText(oldId);
  if (old && lyric.GetText().size() == std::strlen(old)) {
    const int id = pool.Set(oldId, lyric.GetText().c_str());
    if (id) SetRecU16(RowStaff(context, row)->RecordArea() + column, kColumnLyricOffset, uint16_t(id));
    return;
  }
  // Added first, so that a string that does not fit leaves the old one in place; removing
  // the old one then moves the new id down by the old entry's size.
  int newId = pool.Add(lyric.GetText().c_str());
  if (!newId) return;
  if (old) newId -= pool.Remove(oldId);
  SetRecU16(pool.GetEntry(newId), kPoolStyleOffset, kLyricStyle);
  SetRecU16(RowStaff(context, row)->RecordArea() + column, kColumnLyricOffset, uint16_t(newId));
}

}  // namespace

void ConvertOldLyrics(CStoreContext& context, int row) {
  StaffBlock* sb = RowStaff(context, row);
  if (!sb) return;
  const std::vector<int> columns = RecordsOfTag(sb, kTagChordColumn);
  if (columns.empty()) return;
  int remembered[kMaxVerses];
  for (int& r : remembered) r = columns.front();
  for (size_t c = 1; c < columns.size(); ++c) {
    const int current = columns[c];
    const CLyricText lyric = ColumnLyric(context, row, current);
    const int verses = std::min(lyric.GetVerseCount(), kMaxVerses);
    for (int i = 0; i < verses; ++i) {
      CLyricText before = ColumnLyric(context, row, remembered[i]);
      const uint8_t was = before.GetVerseFormat(i);
      uint8_t format = was;
      if ((lyric.GetVerseFormat(i) & kSyllableFormatMask) == kSyllableHyphen)
        format = uint8_t((format & ~kSyllableFormatMask) | kSyllableHyphen);
      else if ((format & kSyllableFormatMask) == kSyllableHyphen)
        format = uint8_t((format & ~kSyllableFormatMask) | kSyllableWordEnd);
      if ((format & kSyllableFormatMask) != (was & kSyllableFormatMask)) {
        before.SetVerseFormat(i, format);
        StoreColumnLyric(context, row, remembered[i], before);
      }
      remembered[i] = current;
    }
  }
}

void ShiftTextStyles(CStoreContext& context, int row) {
  StaffBlock* sb = RowStaff(context, row);
  if (!sb) return;
  CTextPool pool(&context, row);
  for (int off : RecordsOfTag(sb, kTagText)) {
    uint8_t* entry = pool.GetEntry(RecI16(sb->RecordArea() + off, kTextIdOffset));
    if (!entry) continue;
    const int style = RecI16(entry, kPoolStyleOffset);
    if (style >= kShiftFromStyle) SetRecU16(entry, kPoolStyleOffset, uint16_t(style + kStylesInserted));
  }
}

void ConvertOldCurve(uint8_t* rec, bool tie) {
  const Point e1{RecI16(rec, 30), RecI16(rec, 32)};
  const Point e2{RecI16(rec, 34), RecI16(rec, 36)};
  const int top = RecI16(rec, offsetof(SymbolRecord, m_rcBounds) + 2);
  const bool below = e1.y == top || e2.y == top;
  Point k1, k2;
  ComputeDefaultCurve(e1, e2, below, tie, &k1, &k2);
  const Point points[4] = {below ? e1 : e2, below ? k1 : k2, below ? k2 : k1, below ? e2 : e1};
  const int at[4] = {kCurveStart, kCurveControl1, kCurveControl2, kCurveEnd};
  for (int i = 0; i < 4; ++i) {
    SetRecI16(rec, at[i], int16_t(points[i].x));
    SetRecI16(rec, at[i] + 2, int16_t(points[i].y));
  }
}

}  // namespace vuvoze
