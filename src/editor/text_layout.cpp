/*
 * Fits text rectangles to their fonts, renumbers or reassigns text styles, and spreads lyric
 * continuations along a staff. The score-wide operations share a nested walk on cursor row 3 and a
 * record walk that looks the block up afresh after its callback. Operations that change texts
 * gather the record offsets first and then open a cursor for each offset. The style command runs
 * the dialog, deletes, applies and measures last, because the rectangles depend on the final
 * styles. Lyrics are handled apart from this, on the row given, column by column in stored order.
 */
#include "editor/text_layout.h"

#include "editor/score_editor.h"

#include <QFontMetrics>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/lyric_verses.h"
#include "editor/text_fonts.h"
#include "platform/gfx/font_faces.h"
#include "platform/gfx/windows1252.h"
#include "scorecontext/lyric_text.h"
#include "store/chord_cursors.h"
#include "store/record_tags.h"
#include "store/row_guards.h"
#include "store/store.h"
#include "store/text_pool.h"

namespace vuvoze {
namespace {

constexpr int kWalkRow = 3;
constexpr int kBuiltInStyles = 5;
constexpr int kStyleIndexOffset = 2;     // pool entry: the style index after the size
constexpr size_t kFitFlagCharacter = 7;  // a blank here in a style's name asks for width fitting
// The width fitting steps one pixel at a time; a text that no width fits stops here.
constexpr int kMaxFitSteps = 512;
// A LOGFONT begins with its 32-bit height, so the width lies at byte 4.
constexpr int kLogFontWidthOffset = 4;

class CCancelTextStyleDialog final : public ITextStyleDialog {
 public:
  bool Run(CTextStyleLib&, const char*, int*, std::vector<int>*) override { return false; }
};
CCancelTextStyleDialog g_CancelTextStyleDialog;

QString Decode(const std::string& s) { return FromWindows1252(s.data(), int(s.size())); }

// Calls f(row) with row 3 on every staff of the score; row 3 is put back.
template <typename F>
void ForEachStaff(CStoreContext& context, F f) {
  ScoreHeader* h = context.GetScore();
  if (!h) return;
  CRowPosition guard(&context, kWalkRow, false);
  LeaveToHeader(h, kWalkRow);
  for (int part = 0; GoToPart(h, kWalkRow, part); ++part)
    for (int page = 0; GoToPage(h, kWalkRow, page); ++page)
      for (int system = 0; GoToSystem(h, kWalkRow, system); ++system)
        for (int staff = 0; GoToStaff(h, kWalkRow, staff); ++staff) {
          f(kWalkRow);
          // Entering a staff took the row below the system, so it returns to the system before the
          // next staff index is tried.
          GoToSystem(h, kWalkRow, system);
        }
}

// Calls f(offset, record) for every record of the row's staff.
template <typename F>
void ForEachRecord(CStoreContext& context, int row, F f) {
  ScoreHeader* h = context.GetScore();
  StaffBlock* block = h ? h->m_aRow[row].m_pStaff : nullptr;
  if (!block) return;
  for (int at = 0; at <= block->m_nLastRecord && at < block->m_nUsed;) {
    SymbolRecord* r = reinterpret_cast<SymbolRecord*>(block->RecordArea() + at);
    // A length of zero or less would never advance the walk, so it ends here.
    if (r->m_nLength <= 0) break;
    f(at, r);
    block = h->m_aRow[row].m_pStaff;  // f may have grown the block
    // The length is read again at the same offset, since r may point into the old block once f has
    // run.
    at += reinterpret_cast<SymbolRecord*>(block->RecordArea() + at)->m_nLength;
  }
}

int TextWidth(const LogFont& lf, const QString& text) { return QFontMetrics(MakeFont(lf)).horizontalAdvance(text); }

}  // namespace

ServiceSlot<ITextStyleDialog> g_TextStyleDialog("ITextStyleDialog", &g_CancelTextStyleDialog);

// The rectangle goes through up to three stages: the baseline is turned into top and bottom, the
// width of the style is fitted, and the final size is taken from the resulting font. The record is
// written at the end, so a call that returns -1 leaves it as it was.
int MeasureTextObject(CStoreContext& context, int row, int offset) {
  if (offset < 0) return -1;
  CTextCursor cursor(&context, row, offset);
  SymbolRecord* record = cursor.GetRecord();
  if (!record || record->m_dwTag != kTagText || record->m_nLength < kTextRecordBytes) return -1;
  // A text without a string or with a style the library lacks measures in style 0.
  const int styleIndex = cursor.GetText() ? cursor.GetStyleIndex(true) : kStyleDefault;
  const TextStyle* found = context.m_TextStyles.Get(styleIndex);
  if (!found) return -1;
  TextStyle style = *found;
  const QString text = Decode(FirstVerse(cursor.GetText()) + ' ');
  LogFont lf = ScaleFont(style, context, row, nullptr);
  Rect r;
  record->m_rcBounds.ToRect(&r);
  uint16_t flags = RecU16(record, kTextLayoutOffset);
  if (flags & kTextFitToFont) {
    flags &= uint16_t(~kTextFitToFont);
    const QFontMetrics metrics(MakeFont(lf));
    // With the baseline at 100, an ascent of 12 and a descent of 3, the rectangle runs from 88 to
    // 103 before the final size is applied.
    const int baseline = r.top;
    r.top = baseline - metrics.ascent();
    r.bottom = baseline + metrics.descent();
    if (style.m_strName.size() > kFitFlagCharacter && style.m_strName[kFitFlagCharacter] == ' ') {
      // The character width that makes the text as wide as the record: one pixel at a time
      // toward it, until the difference changes its sign; the nearer of the last two. The
      // walk is bounded, and a width stays at least one pixel.
      const int target = r.right - r.left;
      // A LOGFONT width of 0 leaves the width to the font, so the search then starts from the
      // average character width.
      int width = lf.m_nWidth > 0 ? lf.m_nWidth : std::max(1, QFontMetrics(MakeFont(lf)).averageCharWidth());
      auto difference = [&](int w) {
        LogFont probe = lf;
        probe.m_nWidth = w;
        return TextWidth(probe, text) - target;
      };
      int f = difference(width);
      // A text that is too wide is narrowed and any other is widened; an exact fit also tries one
      // wider step, which is then rejected.
      const int step = f > 0 ? -1 : 1;
      for (int i = 0; i < kMaxFitSteps; ++i) {
        const int next = width + step;
        if (next < 1) break;
        const int g = difference(next);
        if ((g > 0) != (f > 0)) {
          // With a target of 100, if width 9 gives 98 and width 10 gives 107, the differences are
          // -2 and 7, so 9 stays. On a tie the later width wins.
          if (std::abs(g) <= std::abs(f)) width = next;
          break;
        }
        width = next;
        f = g;
      }
      // Stored at the style's own scale, so that scaling it again gives the width found.
      ScoreHeader* h = context.GetScore();
      const PageFormat* format = h ? GetPageFormat(h, row) : nullptr;
      const int dpi = format && format->m_nResolution > 0 ? format->m_nResolution : kReferenceDpi;
      const int32_t stored = std::max(1, width * kReferenceDpi / dpi);
      LogFont styleFont = ReadLogFont(style.m_aFont.data());
      // The style here is a copy, so the library changes only through Set, and not at all when the
      // width is already the stored one.
      if (styleFont.m_nWidth != stored) {
        std::memcpy(style.m_aFont.data() + kLogFontWidthOffset, &stored, sizeof stored);
        context.m_TextStyles.Set(styleIndex, style);
      }
      lf.m_nWidth = width;
    }
  }
  // The metrics are taken again because the fitting may have changed the width in lf.
  const QFontMetrics metrics(MakeFont(lf));
  const int cx = metrics.horizontalAdvance(text), cy = metrics.height();
  if (flags & kTextGrowUpwards) {
    flags &= uint16_t(~kTextGrowUpwards);
    r.right = r.left + cx + 1;
    // Continuing the example, growing upwards keeps bottom 103 and gives top 87 for a height of
    // 15; otherwise top 88 stays and bottom becomes 104.
    r.top = r.bottom - cy - 1;
  } else {
    r.right = r.left + cx + 1;
    r.bottom = r.top + cy + 1;
  }
  record = cursor.GetRecord();
  record->m_rcBounds = Rect16(r);
  SetRecU16(record, kTextLayoutOffset, flags);
  return offset;
}

void MeasureAllTexts(CStoreContext& context) {
  ForEachStaff(context, [&](int row) {
    std::vector<int> texts;
    ForEachRecord(context, row, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag == kTagText) texts.push_back(at);
    });
    // Measuring rewrites the bounds and flags inside the record and leaves its length alone, so
    // the offsets gathered before still hold.
    for (int at : texts) MeasureTextObject(context, row, at);
  });
}

bool MeasureTextsAwaitingFit(CStoreContext& context) {
  bool waiting = false;
  ForEachStaff(context, [&](int row) {
    if (waiting) return;
    ForEachRecord(context, row, [&](int, SymbolRecord* r) {
      // The length is checked before the flags are read, because a shorter record may not reach
      // that far.
      waiting = waiting || (r->m_dwTag == kTagText && r->m_nLength >= kTextRecordBytes &&
                            (RecU16(r, kTextLayoutOffset) & kTextFitToFont));
    });
  });
  if (waiting) MeasureAllTexts(context);
  return waiting;
}

// Texts are not measured again here; a caller that needs current rectangles does that after its
// last deletion.
bool DeleteTextStyle(CStoreContext& context, int index) {
  CTextStyleLib& styles = context.m_TextStyles;
  if (index < kBuiltInStyles || index >= styles.Count()) return false;
  ForEachStaff(context, [&](int row) {
    CTextPool pool(&context, row);
    for (int id = pool.FirstId(); id > 0;) {
      uint8_t* entry = pool.NextEntry(&id);
      if (!entry) break;
      const int style = RecU16(entry, kStyleIndexOffset);
      // Both tests use the number read before any change. Deleting style 6 turns 8 into 7 and 6
      // into the default, while an entry that moves from 7 to 6 is not caught by the second test.
      if (style > index) SetRecU16(entry, kStyleIndexOffset, uint16_t(style - 1));
      if (style == index) SetRecU16(entry, kStyleIndexOffset, uint16_t(kStyleDefault));
    }
  });
  styles.Remove(index);
  return true;
}

bool ApplyTextStyle(CStoreContext& context, int index, bool testOnly) {
  ScoreHeader* h = context.GetScore();
  int count = 0;
  // The walk cannot be broken off from inside the callback, so this flag makes the remaining
  // staves return at once.
  bool stop = false;
  ForEachStaff(context, [&](int row) {
    if (stop) return;
    // h is not null here, because ForEachStaff makes no calls without a score.
    const StoreCursor& c = h->m_aRow[row];
    // One selected level above the records is enough to take in all texts of the staff, whatever
    // their own flags say.
    const bool levelSelected = (c.m_pPart && (c.m_pPart->m_bFlags & kLevelSelected)) ||
                               (c.m_pPage && (c.m_pPage->m_bFlags & kLevelSelected)) ||
                               (c.m_pSystem && (c.m_pSystem->m_bFlags & kLevelSelected)) ||
                               (c.m_pStaff && (c.m_pStaff->m_bFlags & kLevelSelected));
    std::vector<int> texts;
    ForEachRecord(context, row, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag == kTagText && (levelSelected || (r->m_bFlags & kRecordSelected))) texts.push_back(at);
    });
    if (testOnly && !texts.empty()) {
      count = 1;
      stop = true;
      return;
    }
    for (int at : texts) {
      CTextCursor cursor(&context, row, at);
      cursor.SetStyleIndex(index);
      ++count;
    }
  });
  return count > 0;
}

bool EditTextStyleOfSelection(CStoreContext& context) {
  int style = kStyleDefault;
  std::vector<int> deleted;
  if (!g_TextStyleDialog.Get().Run(context.m_TextStyles, "", &style, &deleted)) return false;
  for (int index : deleted) DeleteTextStyle(context, index);
  ApplyTextStyle(context, style, false);
  // Deleting and applying both change which font a text uses, so measuring has to follow them.
  MeasureAllTexts(context);
  return true;
}

// ---- lyrics ---------------------------------------------------------------------------------

void LayoutLyrics(CStoreContext& context, int row) {
  // Formats are left alone while a syllable is being typed: the editor holds its own.
  if (const auto* editor = dynamic_cast<const CScoreEditor*>(&context);
      editor && editor->m_textEditor.IsOpen() && editor->m_textEditor.m_bLyric)
    return;
  ScoreHeader* h = context.GetScore();
  if (!h || !h->m_aRow[row].m_pStaff) return;
  // For each verse, the index in columns of the latest chord column with text in that verse; -1
  // until there is one.
  std::array<int, kMaxVerses> remembered;
  remembered.fill(-1);
  // The columns in stored order, grace columns included (a continuation fills those too).
  std::vector<std::pair<int, bool>> columns;  // offset, is a "vrte"
  ForEachRecord(context, row, [&](int at, SymbolRecord* r) {
    if (IsColumnTag(r->m_dwTag)) columns.emplace_back(at, r->m_dwTag == kTagChordColumn);
  });
  const uint8_t newVerse = ScoreVerseFormat(h);
  // A column without a lyric reads as an empty text, so continuations can be filled into it.
  auto lyricOf = [&](int column) {
    CVrteCursor cursor(&context, row, column);
    const char* text = cursor.GetLyric();
    return CLyricText(text ? text : "", newVerse);
  };
  auto store = [&](int column, const CLyricText& lyric, size_t oldLength) {
    CVrteCursor cursor(&context, row, column);
    cursor.SetLyric(lyric.GetText().c_str());
    // Changing only a format byte keeps the length and so the column's own style; a text whose
    // length changed gets the lyric style.
    if (lyric.GetText().size() != oldLength) cursor.SetLyricStyleIndex(kStyleLyric);
  };
  bool first = true;
  for (size_t k = 0; k < columns.size(); ++k) {
    if (!columns[k].second) continue;
    const int column = columns[k].first;
    CVrteCursor cursor(&context, row, column);
    if (!cursor.GetLyric()) {
      // A first chord column without a lyric uses up the left alignment; it does not pass to the
      // next one.
      first = false;
      continue;
    }
    CLyricText lyric = lyricOf(column);
    const int n = lyric.GetVerseCount();
    if (first && n > 0) {
      const size_t length = lyric.GetText().size();
      for (int i = 0; i < n; ++i)
        lyric.SetVerseFormat(i, uint8_t((lyric.GetVerseFormat(i) & kSyllableFormatMask) | kSyllableLeftAligned));
      store(column, lyric, length);
    }
    first = false;
    // Verses past kMaxVerses have no slot in remembered and are left as they are.
    for (int i = 0; i < n && i < kMaxVerses; ++i) {
      // Read again for each verse, because filling an earlier verse may have rewritten this same
      // column.
      lyric = lyricOf(column);
      const uint8_t format = lyric.GetVerseFormat(i);
      const int e = format & kSyllableFormatMask;
      if (e == 15 || e == 12) {
        const int s = remembered[size_t(i)];
        // A continuation with no syllable before it has nothing to extend and stays unchanged.
        if (s < 0) continue;
        CLyricText held = lyricOf(columns[size_t(s)].first);
        const uint8_t heldFormat = held.GetVerseFormat(i);
        if ((heldFormat & kSyllableFormatMask) == 14) {
          const size_t length = held.GetText().size();
          // Turns low digit 14 into 13 and keeps the high digit: 0x1E becomes 0x1C, then 0x1D.
          held.SetVerseFormat(i, uint8_t((heldFormat & 0xFD) | 0x0D));
          store(columns[size_t(s)].first, held, length);
        }
        // The range includes column k itself: with the syllable at 2 and the continuation at 5,
        // columns 3, 4 and 5 are filled, grace columns among them.
        for (size_t j = size_t(s) + 1; j <= k; ++j) {
          CLyricText filled = lyricOf(columns[j].first);
          const size_t length = filled.GetText().size();
          // The low digit comes from the continuation, while the high one, which holds the
          // alignment, stays that of the column being filled.
          filled.SetVerse(i, "", uint8_t(e | (filled.GetVerseFormat(i) & 0xF0)));
          store(columns[j].first, filled, length);
        }
      } else {
        const std::vector<Verse> verses = ReadVerses(lyric.GetText().c_str(), newVerse);
        // Empty verses and continuations do not replace the remembered syllable, so a later
        // continuation fills again from the same start.
        if (size_t(i) < verses.size() && !verses[size_t(i)].text.empty()) remembered[size_t(i)] = int(k);
      }
    }
  }
}

}  // namespace vuvoze
