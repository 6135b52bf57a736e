// The syllable keys of a lyric edit: a blank, "-" and "_" end a syllable and move on to the
// next chord column (with a hyphen, a melisma or an extender), Tab and the arrows move between
// columns and verses, Enter starts the next verse line, and Shift+Enter, Ctrl+Enter,
// Shift+Backspace and Ctrl+Delete insert and remove verse lines. Everything else is the
// in-place editor's.
//
// The edit moves from column to column inside the undo step its tool opened: a column left
// behind is "stored" (its finished string written into it) and the next one "opened".

#include <algorithm>

#include "editor/palette_state.h"
#include "editor/score_drawer.h"
#include "editor/score_editor.h"
#include "store/chord_cursors.h"
#include "store/store.h"

namespace vuvoze {
namespace {

constexpr int kPlaceStart = 2;  // caret before a syllable's first character
constexpr int kPlaceEnd = 0;    // opening brings a place of 0 to the syllable's end

class CLyricTyping {
 public:
  CLyricTyping(CScoreEditor& editor, int row)
      : m_ed(editor), m_text(editor.m_textEditor), m_row(row), m_newVerse(ScoreVerseFormat(editor.GetScore())) {
    const StaffBlock* block = editor.GetStaffBlock(row);
    for (int at = 0; block && at <= block->m_nLastRecord && at < block->m_nUsed;) {
      const auto* r = reinterpret_cast<const SymbolRecord*>(block->RecordArea() + at);
      if (r->m_nLength <= 0) break;
      if (r->m_dwTag == kTagChordColumn) m_columns.push_back(at);
      at += r->m_nLength;
    }
  }

  int Current() const { return m_text.m_nOffset; }
  // The column before or after the edited one; the edited one itself when there is none.
  int Neighbour(int step) const {
    const auto it = std::find(m_columns.begin(), m_columns.end(), Current());
    if (it == m_columns.end()) return Current();
    const long i = (it - m_columns.begin()) + step;
    return i >= 0 && i < long(m_columns.size()) ? m_columns[size_t(i)] : Current();
  }
  bool HasNeighbour(int step) const { return Neighbour(step) != Current(); }
  int First() const { return m_columns.empty() ? Current() : m_columns.front(); }
  const std::vector<int>& Columns() const { return m_columns; }
  // The format of a verse line added in this score.
  uint8_t NewVerse() const { return m_newVerse; }

  // The edited column's string finished and written into it.
  void Store() {
    const std::optional<std::string> s = m_text.FinishVerse(kFinishRestore, true, true);
    CVrteCursor column(&m_ed, m_row, Current());
    column.SetLyric(s ? s->c_str() : nullptr);
    if (s) column.SetLyricStyleIndex(m_text.m_nStyle);
  }
  // The column's lyric loaded into the editor at m_nVerse and m_nCaretPlace.
  void Open(int offset) {
    CVrteCursor column(&m_ed, m_row, offset);
    m_text.Open(m_ed.GetRowPosition(m_row), offset, column.GetLyric(), false, m_newVerse);
  }
  void Measure() { m_ed.MeasureLyricColumn(m_row, Current()); }
  // A format rule applied to the edited syllable (FinishVerse without storing).
  void Format(int code, bool keep) { m_text.FinishVerse(code, keep, false); }
  // Moves the edit to another column with the caret at `place`.
  void MoveTo(int offset, int place) {
    m_text.m_nCaretPlace = place;
    Open(offset);
  }
  uint8_t Ending() const {
    const std::string& s = m_text.GetString();
    const size_t at = size_t(m_text.VerseStart()) + 1;
    return at < s.size() ? uint8_t(s[at]) & kSyllableFormatMask : 0;
  }
  bool SyllableHasText() const { return !m_text.GetEditText().empty(); }
  // The largest verse count of the row's columns (0 when none has a lyric).
  int RowVerses() const {
    int most = 0;
    for (int at : m_columns) {
      CVrteCursor column(&m_ed, m_row, at);
      if (at == Current())
        most = std::max(most, CLyricText(m_text.GetString().c_str(), m_newVerse).GetVerseCount());
      else if (const char* lyric = column.GetLyric())
        most = std::max(most, CLyricText(lyric, m_newVerse).GetVerseCount());
    }
    return most;
  }
  // Changes the lyric of every column that has one, and of the edited one.
  template <typename F>
  void ForEachLyric(F change) {
    for (int at : m_columns) {
      CVrteCursor column(&m_ed, m_row, at);
      const char* lyric = column.GetLyric();
      if (!lyric && at != Current()) continue;
      CLyricText text(lyric, m_newVerse);
      change(text);
      column.SetLyric(text.GetVerseCount() > 0 ? text.GetText().c_str() : nullptr);
      if (text.GetVerseCount() > 0) column.SetLyricStyleIndex(m_text.m_nStyle);
    }
  }
  // The next column opened at its syllable's start (none: this one); that syllable becomes
  // plain unless it carries a hyphen.
  void EnterNextSyllable() {
    MoveTo(Neighbour(+1), kPlaceStart);
    Format(kFinishKeepHyphen, true);
    Measure();
  }
  // "-" or "_" on an empty syllable: the previous syllable hands its hyphen over to a
  // continuation of `code` that this column carries.
  void ContinueFromEmpty(int code) {
    const int here = Current();
    Store();
    if (HasNeighbour(-1)) {
      MoveTo(Neighbour(-1), kPlaceEnd);
      const uint8_t ending = m_text.m_nPendingEnding ? m_text.m_nPendingEnding : Ending();
      if (ending == kSyllableHyphen)
        Format(kSyllableWordEnd, false);
      else if (ending == kSyllableLine || ending == kSyllableMelisma)
        Format(code, false);
      Store();
      Measure();
    }
    MoveTo(here, kPlaceStart);
    Format(code, false);
    Store();
    Measure();
    MoveTo(Neighbour(+1), kPlaceStart);
    Measure();
  }

 private:
  CScoreEditor& m_ed;
  CInPlaceTextEditor& m_text;
  int m_row;
  std::vector<int> m_columns;
  uint8_t m_newVerse;
};

}  // namespace

int CScoreEditor::TypeTextChar(int row, int code, bool isChar, bool shift, bool ctrl) {
  CInPlaceTextEditor& ed = m_textEditor;
  if (!ed.IsOpen() || !ed.m_bLyric) return 0;
  GoToPosition(ed.m_nRowKey, row);
  CLyricTyping t(*this, row);
  const int start = t.Current();
  const int place = ed.m_nCaretPlace, end = ed.VerseLength();

  if (!isChar) {
    if (ed.m_nAnchor != -1 && ed.m_nAnchor != ed.m_nCaret) return 0;
    switch (code) {
      case Qt::Key_Backspace:
        if (shift) {
          if (t.RowVerses() == 0) return 0;
          // The verse line above the caret's (its own on the first line) goes from every
          // column; the lines below keep their syllables' endings as they move up.
          const int gone = std::max(0, ed.m_nVerse - 1);
          t.Store();
          t.ForEachLyric([gone](CLyricText& text) { text.DeleteVerse(gone); });
          ed.m_nVerse = gone;
          t.MoveTo(start, kPlaceStart);
          t.Measure();
          return 1;
        }
        if (place != kPlaceStart) return 0;
        t.Format(kFinishKeepHyphen, true);
        t.Store();
        t.MoveTo(t.Neighbour(-1), kPlaceEnd);
        t.Format(kSyllableWordEnd, false);
        t.Measure();
        return 1;
      case Qt::Key_Left:
        if (shift || place != kPlaceStart) return 0;
        t.Store();
        t.MoveTo(t.Neighbour(-1), kPlaceEnd);
        t.Measure();
        return 1;
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        ed.m_nAnchor = -1;
        t.Store();
        t.MoveTo(t.Neighbour(shift || code == Qt::Key_Backtab ? -1 : +1), kPlaceStart);
        t.Measure();
        return 1;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (shift) {
          if (t.RowVerses() >= kMaxVerses) return 1;
          const int after = ed.m_nVerse + 1;
          t.Store();
          const uint8_t format = t.NewVerse();
          t.ForEachLyric([after, format](CLyricText& text) { text.InsertVerse(after, false, format); });
          t.MoveTo(start, ed.m_nCaretPlace);
          t.Measure();
          return 1;
        }
        if (ctrl) {
          t.Format(kFinishRestore, true);
          CLyricText text(ed.GetString().c_str(), t.NewVerse());
          text.InsertVerse(ed.m_nVerse, true, t.NewVerse());
          ed.Open(ed.m_nRowKey, start, text.GetText().c_str(), false, t.NewVerse());
          t.Store();
          ed.m_nVerse = std::min(ed.m_nVerse + 1, kMaxVerses - 1);
          t.MoveTo(start, kPlaceStart);
          t.Measure();
          return 1;
        }
        t.Store();
        ed.m_nVerse = std::min(ed.m_nVerse + 1, kMaxVerses - 1);
        t.MoveTo(t.First(), kPlaceStart);
        t.Measure();
        return 1;
      case Qt::Key_Escape:
        t.Measure();
        return CommitTextEdit();
      case Qt::Key_Up:
        if (shift) return 0;
        t.Store();
        ed.m_nVerse = std::max(ed.m_nVerse - 1, 0);
        t.MoveTo(start, ed.m_nCaretPlace);
        t.Measure();
        return 1;
      case Qt::Key_Down: {
        if (shift) return 0;
        const int verses = std::max(1, t.RowVerses());
        t.Store();
        if (ed.m_nVerse < verses - 1) ++ed.m_nVerse;
        t.MoveTo(start, ed.m_nCaretPlace);
        t.Measure();
        return 1;
      }
      case Qt::Key_Right:
        if (shift || place != end) return 0;
        t.Store();
        t.MoveTo(t.Neighbour(+1), kPlaceStart);
        t.Measure();
        return 1;
      case Qt::Key_Delete:
        if (shift) return 0;
        if (ctrl) {
          const int verse = ed.m_nVerse;
          t.Format(kFinishRestore, true);
          CLyricText text(ed.GetString().c_str(), t.NewVerse());
          text.DeleteVerse(verse);
          ed.Open(ed.m_nRowKey, start, text.GetText().c_str(), false, t.NewVerse());
          t.Store();
          t.MoveTo(start, kPlaceStart);
          t.Measure();
          return 1;
        }
        if (place != end) return 0;
        t.Format(kSyllableWordEnd, false);
        t.Store();
        t.EnterNextSyllable();
        return 1;
      default:
        return 0;
    }
  }

  const uint32_t editMode = GetPaletteMode() & kEditModeMask;
  if (editMode != kModeInsert && editMode != kModeChange) return 0;
  switch (code) {
    case ' ':
      t.Format(kSyllableWordEnd, false);
      t.Store();
      t.EnterNextSyllable();
      return 1;
    case '-':
      if (!t.SyllableHasText()) {
        t.ContinueFromEmpty(kSyllableMelisma);
        return 1;
      }
      t.Format(kSyllableHyphen, false);
      t.Store();
      t.MoveTo(start, kPlaceEnd);
      t.Measure();
      t.EnterNextSyllable();
      return 1;
    case '_':
      if (!t.SyllableHasText()) {
        t.ContinueFromEmpty(kSyllableLine);
        return 1;
      }
      if (!t.HasNeighbour(+1)) {
        t.Format(kSyllableToStaffEnd, true);
        t.Store();
        t.MoveTo(start, kPlaceEnd);
        t.Measure();
        return 1;
      }
      {
        const uint8_t ending = ed.m_nPendingEnding ? ed.m_nPendingEnding : t.Ending();
        if (ending == kSyllableHyphen)
          t.Format(kSyllableWordEnd, false);
        else if (ending == kSyllableLine || ending == kSyllableMelisma)
          t.Format(kSyllableLine, false);
        t.Store();
        t.Measure();
        const int next = t.Neighbour(+1);
        t.MoveTo(next, kPlaceStart);
        t.Format(kSyllableLine, false);
        t.Store();
        t.Measure();
        t.MoveTo(t.Neighbour(+1), kPlaceStart);
        t.Measure();
      }
      return 1;
    default:
      return 0;
  }
}

}  // namespace vuvoze
