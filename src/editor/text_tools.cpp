// The Text and Lyric tools: a text or a lyric verse under the press is opened for editing
// in place, and the edit is closed again (CommitTextEdit) when the user leaves it or a command
// must not run inside it. The edit of one staff is one undo step, however long it lasts.

#include <algorithm>

#include "editor/hit_test.h"
#include "editor/palette_state.h"
#include "editor/score_drawer.h"
#include "editor/score_editor.h"
#include "editor/symbol_hiding.h"
#include "editor/text_fonts.h"
#include "editor/text_layout.h"
#include "platform/gfx/font_faces.h"
#include "platform/gfx/windows1252.h"
#include "scoremidi/score_midi_api.h"
#include "store/chord_cursors.h"
#include "store/row_guards.h"
#include "store/store.h"
#include "store/text_pool.h"
#include "store/undo_history.h"

#include <QFontMetrics>

namespace vuvoze {
namespace {

constexpr uint32_t kSavedModeMask = 0x30BFF8;  // the mode bits a tool's saved mode keeps
constexpr int kLyricDistance = 20;             // page units from a last staff to its first verse
constexpr int kLeftShift = 5;                  // a left-aligned syllable starts this far left of its column
constexpr int kColumnReach = 20;   // page units either side of a chord column a click under it still means it
constexpr int kRedrawMargin = 10;  // around the lyric band of an edit

Rect Inflate(Rect r, int d) { return {r.left - d, r.top - d, r.right + d, r.bottom + d}; }
Rect Union(const Rect& a, const Rect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The chord columns of the row's staff, in order.
std::vector<int> ChordColumns(CScoreContext& context, int row) {
  std::vector<int> columns;
  const StaffBlock* block = context.GetStaffBlock(row);
  if (!block) return columns;
  for (int at = 0; at <= block->m_nLastRecord && at < block->m_nUsed;) {
    const auto* r = reinterpret_cast<const SymbolRecord*>(block->RecordArea() + at);
    if (r->m_nLength <= 0) break;
    if (r->m_dwTag == kTagChordColumn) columns.push_back(at);
    at += r->m_nLength;
  }
  return columns;
}

// The row's staff converted into the score's sequence again.
void ConvertStaff(CScoreContext& context, int row) {
  ScoreHeader* h = context.GetScore();
  ScoreMidi().UpdateMidiForStaff(h, row, GetStaffIndex(h, row), GetSystemIndex(h, row), GetPageIndex(h, row),
                                 GetPartIndex(h, row), 0);
}

}  // namespace

bool CScoreEditor::IsEditedRecord(int row, int offset) {
  return m_textEditor.IsOpen() && offset == m_textEditor.m_nOffset && GetRowPosition(row) == m_textEditor.m_nRowKey;
}

QFont CScoreEditor::TextEditFont(const CZoomRatio* zoom) {
  const TextStyle* style = nullptr;
  if (m_textEditor.m_bLyric) {
    style = m_TextStyles.Get(m_textEditor.m_nStyle);
  } else if (m_textEditor.IsOpen()) {
    CTextCursor cursor(this, kEditRow, m_textEditor.m_nOffset);
    style = cursor.GetText() ? cursor.GetStyle() : nullptr;
  }
  if (!style) style = m_TextStyles.Get(kStyleDefault);
  if (!style) return QFont();
  return MakeFont(ScaleFont(*style, *this, kEditRow, zoom));
}

// ---- measuring the edit ------------------------------------------------------------------------

int CScoreEditor::MeasureTextObject(int row, int offset) {
  if (offset < 0) return -1;
  const bool edited = IsEditedRecord(row, offset) && !m_textEditor.m_bLyric;
  Rect before{};
  CTextCursor cursor(this, row, offset);
  if (edited) {
    cursor.GetRecordPageRect(&before);
    cursor.SetText(m_textEditor.GetString().c_str());
  }
  if (vuvoze::MeasureTextObject(*this, row, offset) < 0) return -1;
  if (edited) {
    Rect after;
    cursor.GetRecordPageRect(&after);
    m_textEditor.m_rcText = after;
    Rect redraw = Union(before, after);
    redraw.right += redraw.Width() / 10;  // room for the caret and a glyph's overhang
    m_textEditor.m_rcRedraw = {redraw.left + m_textEditor.m_ptOrigin.x, redraw.top + m_textEditor.m_ptOrigin.y,
                               redraw.right + m_textEditor.m_ptOrigin.x, redraw.bottom + m_textEditor.m_ptOrigin.y};
  }
  return offset;
}

int CScoreEditor::MeasureLyricColumn(int row, int offset) {
  if (offset < 0) return -1;
  const bool edited = IsEditedRecord(row, offset) && m_textEditor.m_bLyric;
  CVrteCursor column(this, row, offset);
  if (edited) {
    column.SetLyric(m_textEditor.GetString().c_str());
    column.SetLyricStyleIndex(m_textEditor.m_nStyle);
  }
  if (!edited) return offset;
  const TextStyle* style = column.GetLyricStyle();
  if (!style) style = m_TextStyles.Get(m_textEditor.m_nStyle);
  const int lineHeight = style ? QFontMetrics(MakeFont(ScaleFont(*style, *this, row, nullptr))).height() : 0;
  const int block = lineHeight * (GetRowVerseCount(*this, row) + 1);
  Rect staff;
  if (!GetStaffRect(row, &staff)) return offset;
  Rect area;
  const int index = GetStaffIndex(row);
  Rect next{};
  bool hasNext = false;
  if (index >= 0 && index + 1 < GetStaffCount(row)) {
    CRowPosition guard(this, row, false);
    hasNext = GoToStaff(row, index + 1) && GetStaffRect(row, &next);
  }
  if (!hasNext) {
    area = {staff.left, staff.bottom, staff.right, staff.bottom + staff.Height() + block};
  } else {
    area = {std::min(staff.left, next.left), staff.bottom, std::max(staff.right, next.right), next.top};
    const int shrink = (area.Height() - block + 1) / 2;
    area.top += shrink;
    area.bottom -= shrink;
  }
  area = Inflate(area, kRedrawMargin);
  m_textEditor.m_rcRedraw = {area.left + m_textEditor.m_ptOrigin.x, area.top + m_textEditor.m_ptOrigin.y,
                             area.right + m_textEditor.m_ptOrigin.x, area.bottom + m_textEditor.m_ptOrigin.y};
  return offset;
}

// ---- closing -------------------------------------------------------------------------------------

int CScoreEditor::CommitTextEdit() {
  CInPlaceTextEditor& ed = m_textEditor;
  if (!ed.IsOpen()) return 0;
  // The staff the edit was opened on, whatever row 0 followed meanwhile: its undo step was
  // opened there.
  if (!GoToPosition(ed.m_nRowKey, kEditRow)) {
    // The staff is gone (another score version is live): nothing to write the text into.
    ed.m_nOffset = -1;
    ed.ClearHistory();
    return 1;
  }
  const int offset = ed.m_nOffset;
  const std::optional<std::string> finished = ed.FinishVerse(kFinishRestore, true, true);
  if (ed.m_bLyric) {
    CVrteCursor column(this, kEditRow, offset);
    column.SetLyric(finished ? finished->c_str() : nullptr);
    if (finished) column.SetLyricStyleIndex(ed.m_nStyle);
    ed.m_nOffset = -1;
    vuvoze::LayoutLyrics(*this, kEditRow);
    EndUndo(true);
    ConvertStaff(*this, kEditRow);
  } else {
    CTextCursor text(this, kEditRow, offset);
    text.SetText(finished ? finished->c_str() : nullptr);
    ed.m_nOffset = -1;
    if (!text.GetText()) {
      // A new text left empty leaves nothing behind, not even an undo step; an old text the
      // user emptied is deleted as an edit that Undo gives back.
      text.DeleteText();
      EndUndo(!m_bNewText);
    } else {
      vuvoze::MeasureTextObject(*this, kEditRow, offset);
      EndUndo(true);
    }
  }
  ed.m_nOffset = -1;
  ed.m_nAnchor = -1;
  ed.ClearHistory();
  return 1;
}

bool CScoreEditor::EditTextStyle(bool forSelection) {
  CInPlaceTextEditor& ed = m_textEditor;
  if (!ed.IsOpen()) return forSelection && EditTextStyleOfSelection(*this);
  const std::string example = ed.GetEditText();
  std::vector<int> deleted;
  if (ed.m_bLyric) {
    int style = kStyleLyric;
    return g_TextStyleDialog.Get().Run(m_TextStyles, example.c_str(), &style, &deleted);
  }
  GoToPosition(ed.m_nRowKey, kEditRow);
  CTextCursor text(this, kEditRow, ed.m_nOffset);
  int style = text.GetText() ? text.GetStyleIndex(true) : kStyleDefault;
  if (!g_TextStyleDialog.Get().Run(m_TextStyles, example.c_str(), &style, &deleted)) return false;
  for (int index : deleted) vuvoze::DeleteTextStyle(*this, index);
  CTextCursor(this, kEditRow, ed.m_nOffset).SetStyleIndex(style);
  MeasureAllTexts(*this);
  MeasureTextObject(kEditRow, ed.m_nOffset);
  return true;
}

// ---- the Text tool ---------------------------------------------------------------------------------

int CScoreEditor::ApplyTextTool(int, Rect* rect, const CZoomRatio* zoom) {
  CommitTextEdit();
  CInPlaceTextEditor& ed = m_textEditor;
  ed.m_bLyric = false;
  const uint32_t mode = GetPaletteMode();
  const Point point{rect->left, rect->top};
  switch (mode & kEditModeMask) {
    case kModeInsert: {
      BeginUndo(kScopeStaff);
      const std::string empty{kVerseMarker, char(ScoreVerseFormat(GetScore()))};
      CTextCursor cursor(this, kEditRow, -1);
      const int at = cursor.Insert(Inflate(*rect, 1), empty.c_str());
      if (at < 0) {
        EndUndo(false);
        return kToolNothing;
      }
      if (mode & kModeHiddenSymbols) SetSymbolHidden(*this, kEditRow, at, 1);
      m_nSavedMode = mode & kSavedModeMask;
      if (m_pPalettes) {
        m_pPalettes->SetMode(kModeInsert, kModeChange);
        m_pPalettes->RefreshCursor(false);
      }
      CTextCursor text(this, kEditRow, at);
      text.SetStyleIndex(kStyleDefault);
      m_bNewText = true;
      ed.m_nVerse = 0;
      ed.m_nCaretPlace = 0;
      ed.Open(GetRowPosition(kEditRow), at, text.GetText(), false, ScoreVerseFormat(GetScore()));
      MeasureTextObject(kEditRow, at);
      ScoreMidi().UpdateMidiAtCursor(GetScore(), kEditRow, at);
      return kToolChangedSystem;
    }
    case kModeChange: {
      const int at = FindTextAt(*this, kEditRow, point);
      if (at < 0) {
        // A click beside every text ends the editing of a new one: back to Insert.
        if ((m_nSavedMode & kModeInsert) && m_pPalettes) {
          m_pPalettes->SetMode(kSavedModeMask, m_nSavedMode);
          m_pPalettes->RefreshCursor(false);
        }
        m_nSavedMode = 0;
        return kToolChangedSystem;
      }
      BeginUndo(kScopeStaff);
      CTextCursor text(this, kEditRow, at);
      m_bNewText = false;
      ed.m_nVerse = 0;
      ed.m_nCaretPlace = 0;
      ed.Open(GetRowPosition(kEditRow), at, text.GetText(), false, ScoreVerseFormat(GetScore()));
      MeasureTextObject(kEditRow, at);
      ed.SetClickPoint(point.x, point.y, true, false);
      const CZoomRatio one;
      ed.PlaceCaretAtPoint(TextEditFont(zoom ? zoom : &one), zoom ? *zoom : one);
      return kToolChangedSystem;
    }
    case kModeDeleteGroup: {
      BeginUndo(kScopeStaff);
      CTextCursor cursor(this, kEditRow, -1);
      const int result = cursor.DeleteAt(point) ? kToolChangedSystem : kToolNothing;
      if (result != kToolNothing) ConvertStaff(*this, kEditRow);
      EndUndo(result != kToolNothing);
      return result;
    }
    case kModeEditShape:
      return m_nShapeItem >= 0 ? PlaceShapeItem() : kToolNothing;
    default:
      return kToolNothing;
  }
}

// ---- the Lyric tool ---------------------------------------------------------------------------------

int CScoreEditor::ApplyLyricTool(int, Rect* rect, const CZoomRatio* zoom) {
  CommitTextEdit();
  CInPlaceTextEditor& ed = m_textEditor;
  ed.m_nStyle = kStyleLyric;
  ed.m_bLyric = true;
  const Point point{rect->left, rect->top};
  Rect staff;
  if (!GetStaffRect(kEditRow, &staff)) return kToolNothing;
  const std::vector<int> columns = ChordColumns(*this, kEditRow);

  // The verse boxes are measured in page units (the style's font without the zoom), as the
  // press point and the columns are.
  for (int at : columns) {
    CVrteCursor column(this, kEditRow, at);
    if (column.GetLyric() && column.GetLyricStyle()) {
      ed.m_nStyle = column.GetLyricStyleIndex();
      break;
    }
  }
  const TextStyle* style = m_TextStyles.Get(ed.m_nStyle);
  int found = -1;
  // Where the verses stand under the staff: the first one's top and a verse's height.
  int y0 = staff.bottom + kLyricDistance, h = 0;
  if (style) {
    const QFontMetrics metrics(MakeFont(ScaleFont(*style, *this, kEditRow, nullptr)));
    h = metrics.height();
    const int n = GetRowVerseCount(*this, kEditRow);
    const int index = GetStaffIndex(kEditRow);
    if (index >= 0 && index + 1 < GetStaffCount(kEditRow)) {
      CRowPosition guard(this, kEditRow, false);
      Rect next;
      if (GoToStaff(kEditRow, index + 1) && GetStaffRect(kEditRow, &next))
        y0 = staff.bottom + (next.top - h * n - staff.bottom) / 2;
    }
    for (size_t c = 0; c < columns.size() && found < 0; ++c) {
      CVrteCursor column(this, kEditRow, columns[c]);
      const char* lyric = column.GetLyric();
      if (!lyric) continue;
      const CLyricText text(lyric, ScoreVerseFormat(GetScore()));
      Rect r;
      column.GetColumnRect(&r);
      const int L = r.left + staff.left, R = r.right + staff.left;
      for (int v = 0; v < text.GetVerseCount(); ++v) {
        const std::string verse = text.GetVerse(v) + ' ';
        const int w = metrics.horizontalAdvance(FromWindows1252(verse.data(), int(verse.size())));
        const bool left = (text.GetVerseFormat(v) & 0xF0) == kSyllableLeftAligned;
        Rect box{left ? L - kLeftShift : (L + R - w) / 2, y0 + v * h, left ? L - kLeftShift + w : (L + R + w) / 2,
                 y0 + v * h + h};
        if (point.x >= box.left && point.x <= box.right && point.y >= box.top && point.y <= box.bottom) {
          found = columns[c];
          ed.m_nVerse = v;
          ed.m_rcText = box;
          break;
        }
      }
    }
  }
  if (found < 0) {
    CVrteCursor column(this, kEditRow, -1);
    found = column.FindColumnAt(point.x - staff.left, point.y - staff.top);
    ed.m_nVerse = 0;
    ed.m_rcText = {};
  }
  // Under the staff, where its verses go: the chord column over the point takes a syllable,
  // in the verse whose line the point is on (a new verse at most one below the last).
  if (found < 0 && h > 0 && point.y > staff.bottom && point.y < y0 + kMaxVerses * h) {
    int best = -1;
    for (int at : columns) {
      Rect r;
      CVrteCursor(this, kEditRow, at).GetColumnRect(&r);
      const int L = r.left + staff.left - kColumnReach, R = r.right + staff.left + kColumnReach;
      if (point.x < L || point.x > R) continue;
      Rect b;
      if (best >= 0) CVrteCursor(this, kEditRow, best).GetColumnRect(&b);
      if (best < 0 || std::abs(point.x - (L + R) / 2) < std::abs(point.x - ((b.left + b.right) / 2 + staff.left)))
        best = at;
    }
    if (best >= 0) {
      found = best;
      const int verses = GetRowVerseCount(*this, kEditRow);
      ed.m_nVerse = std::clamp((point.y - y0) / h, 0, std::min(verses, kMaxVerses - 1));
    }
  }
  switch (GetPaletteMode() & kEditModeMask) {
    case kModeInsert:
    case kModeChange:
      if (found >= 0) {
        BeginUndo(kScopeStaff);
        CVrteCursor column(this, kEditRow, found);
        ed.m_nCaretPlace = 0;
        ed.Open(GetRowPosition(kEditRow), found, column.GetLyric(), false, ScoreVerseFormat(GetScore()));
        ed.SetClickPoint(point.x, point.y, true, false);
        const CZoomRatio one;
        ed.PlaceCaretAtPoint(TextEditFont(nullptr), one);
        MeasureLyricColumn(kEditRow, found);
      }
      (void)zoom;
      return kToolChangedSystem;
    case kModeDeleteGroup: {
      if (found < 0) return kToolNothing;
      CVrteCursor column(this, kEditRow, found);
      if (!column.GetLyric()) return kToolNothing;
      BeginUndo(kScopeStaff);
      column.SetLyric(nullptr);
      vuvoze::LayoutLyrics(*this, kEditRow);
      EndUndo(true);
      ScoreMidi().UpdateMidiAtCursor(GetScore(), kEditRow, found);
      return kToolChangedSystem;
    }
    default:
      return kToolNothing;
  }
}

}  // namespace vuvoze
