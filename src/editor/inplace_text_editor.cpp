/*
 * Edits lyric verses or a plain text in place, as a Windows-1252 byte string in which a header
 * precedes the characters of a verse. Open loads the string, typing, keys and paste change it, and
 * FinishVerse writes the verse's ending and hands the string back. The caret is kept twice:
 * m_nCaretPlace counts from the verse's start and m_nCaret from the string's start, so a change to
 * the first needs a new sum for the second. Edits run between RecordState and PushStep, so each
 * makes at most one undo step.
 */
#include "editor/inplace_text_editor.h"

#include <algorithm>

#include <QFontMetrics>

#include "platform/core/ui.h"
#include "platform/gfx/clipboard_data.h"
#include "platform/gfx/device_units.h"
#include "platform/gfx/windows1252.h"

namespace vuvoze {
namespace {

constexpr int kFirstPlace = kVerseHeaderBytes;  // caret before a verse's first character
constexpr uint8_t kFirstPrintable = 32;         // characters below are refused
constexpr uint8_t kHighBits = 0xF0;

bool IsExtender(uint8_t ending) { return ending == kSyllableLine || ending == kSyllableMelisma; }

uint8_t Ending(uint8_t format) { return format & kSyllableFormatMask; }
uint8_t WithEnding(uint8_t format, uint8_t ending) { return uint8_t((format & kHighBits) | ending); }

// A typed or pasted text as it may stand in a verse: line breaks and tabs become blanks, other
// control characters (the verse marker among them) are left out.
std::string PlainVerseBytes(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    // Plain char may be signed, so without the cast an accented byte such as 0xE9 would compare as
    // -23 and be dropped.
    const auto u = uint8_t(c);
    if (u == '\n' || u == '\t') {
      out += ' ';
    } else if (u >= kFirstPrintable) {
      out += c;
    }
  }
  return out;
}

}  // namespace

// ---- positions ---------------------------------------------------------------------------

int CInPlaceTextEditor::VerseStart(int verse) const {
  if (verse < 0) verse = m_nVerse;
  if (!m_bLyric) return verse == 0 ? 0 : int(GetString().size());
  return m_text.FindVerseStart(verse);
}

// The length includes the header, so a verse without characters is kFirstPlace long.
int CInPlaceTextEditor::VerseLength(int verse) const {
  if (verse < 0) verse = m_nVerse;
  if (!m_bLyric) return int(GetString().size());
  return m_text.GetVerseLength(verse);
}

void CInPlaceTextEditor::BringCaretIntoRange() {
  if (m_bLyric) {
    m_nVerse = std::clamp(m_nVerse, 0, kMaxVerses - 1);
    // A verse that starts at or past the string's end does not exist yet; storing its own text and
    // format again gives it a header for the caret to follow.
    if (m_text.FindVerseStart(m_nVerse) >= int(GetString().size()))
      m_text.SetVerse(m_nVerse, m_text.GetVerse(m_nVerse).c_str(), m_text.GetVerseFormat(m_nVerse));
    const int length = VerseLength();
    if (m_nCaretPlace < kFirstPlace || m_nCaretPlace > length) m_nCaretPlace = length;
  } else {
    m_nVerse = 0;
    const int length = VerseLength();
    if (m_nCaretPlace < 1 || m_nCaretPlace > length) m_nCaretPlace = length;
  }
  m_nCaret = VerseStart() + m_nCaretPlace;
}

void CInPlaceTextEditor::SetString(const std::string& text) {
  m_text.SetText(text.c_str());
  // Every position counts from a verse header: a string without one gets one.
  if (GetString().empty() || GetString()[0] != kVerseMarker) m_text.InsertVerseHeader(0, m_text.DefaultFormat());
}

// ---- opening -----------------------------------------------------------------------------

int CInPlaceTextEditor::Open(uint32_t rowKey, int offset, const char* text, bool shiftHeld, uint8_t newVerseFormat) {
  // The text object is rebuilt first because SetString takes its default format. Verse and caret
  // place are not reset, so editing goes on in the same verse and, if it fits, at the same place
  // in the next text.
  m_text = CLyricText(newVerseFormat);
  SetString(text ? text : "");
  BringCaretIntoRange();
  if (m_bLyric) {
    uint8_t format = m_text.GetVerseFormat(m_nVerse);
    format = uint8_t((format & ~kSyllableLeftAligned) | (m_text.DefaultFormat() & kSyllableLeftAligned));
    m_nPendingEnding = 0;
    if (IsExtender(Ending(format))) {
      // An extender is set aside and shown as a word end while the text is edited. FinishVerse can
      // write it back unless a typed character or a handled key has cleared it.
      m_nPendingEnding = Ending(format);
      format = WithEnding(format, kSyllableWordEnd);
    }
    m_text.SetMarkerFormat(VerseStart(), format);
  }
  // With Shift held the anchor survives the change of text, but clamped to the verse's characters
  // so that it cannot point at a header or past the end.
  const int first = VerseStart() + kFirstPlace, last = VerseStart() + VerseLength();
  if (!shiftHeld)
    m_nAnchor = -1;
  else if (m_nAnchor != -1)
    m_nAnchor = std::clamp(m_nAnchor, first, last);
  m_nOffset = offset;
  m_nRowKey = rowKey;
  ClearHistory();
  return 1;
}

// ---- the mouse -------------------------------------------------------------------------------

bool CInPlaceTextEditor::SetClickPoint(int x, int y, bool newClick, bool shiftHeld) {
  m_ptClick = {x, y};
  if (newClick) {
    if (!shiftHeld) m_nAnchor = -1;
  } else if (m_nAnchor == -1) {
    // The first move of a drag anchors the selection where the caret is now, so this has to run
    // before PlaceCaretAtPoint moves it.
    m_nAnchor = m_nCaret;
  }
  return shiftHeld;
}

void CInPlaceTextEditor::SetOrigin(int x, int y) { m_ptOrigin = {x, y}; }

bool CInPlaceTextEditor::PlaceCaretAtPoint(const QFont& font, const CZoomRatio& zoom) {
  const Point p = m_ptClick;
  // The point (0, 0) stands for no waiting click. A click is used up here, so a second call
  // without a new one leaves the caret alone.
  if (p.x == 0 && p.y == 0) return false;
  m_ptClick = {0, 0};
  const int before = m_nCaret;
  const int length = VerseLength();
  if (p.x > m_rcText.left && p.y >= m_rcText.top && p.y <= m_rcText.bottom) {
    if (p.x < m_rcText.right) {
      const QFontMetrics metrics(font);
      const std::string& s = GetString();
      const int start = VerseStart() + kFirstPlace, count = length - kFirstPlace;
      const QString verse = FromWindows1252(s.data() + start, count);
      const int d = zoom.Scale(p.x - m_rcText.left);
      // The boundary nearest the point: move on while the next one is nearer than this one.
      int chosen = 0, previous = 0;
      for (int k = 1; k <= verse.size(); ++k) {
        const int w = metrics.horizontalAdvance(verse.left(k));
        // With boundaries at 10 and 20, a point at 14 stops at k = 2 because 6 >= 4, leaving the
        // caret after the first character; at 15 the tie also stays left.
        if (w - d >= d - previous) break;
        chosen = k;
        previous = w;
      }
      m_nCaretPlace = kFirstPlace + chosen;
    } else {
      m_nCaretPlace = length;
    }
  } else {
    m_nCaretPlace = kFirstPlace;
  }
  m_nCaret = VerseStart() + m_nCaretPlace;
  return m_nCaret != before;
}

QString CInPlaceTextEditor::TextBeforeCaret() const {
  const int start = VerseStart() + kFirstPlace;
  const int count = std::max(0, m_nCaret - start);
  return FromWindows1252(GetString().data() + start, count);
}

void CInPlaceTextEditor::MeasureCaret(const QFont& font) {
  const QFontMetrics metrics(font);
  const QString before = TextBeforeCaret();
  m_nCaretX = metrics.horizontalAdvance(before);
  // A caret in an empty text is as high as a blank.
  m_nCaretHeight = metrics.height();
}

Rect CInPlaceTextEditor::CaretRect(const QFont& font, const CZoomRatio& zoom) {
  MeasureCaret(font);
  // Only the corner is scaled. m_nCaretX was measured with the given font and is added as it is,
  // just as PlaceCaretAtPoint compares plain font widths with a scaled distance.
  const int x = zoom.Scale(m_rcText.left + m_ptOrigin.x) + m_nCaretX;
  const int y = zoom.Scale(m_rcText.top + m_ptOrigin.y);
  return {x, y, x + 1, y + m_nCaretHeight};
}

// ---- history --------------------------------------------------------------------------------

void CInPlaceTextEditor::RecordState() {
  m_nSavedCaret = m_nCaretPlace;
  m_nSavedAnchor = m_nAnchor;
  m_snapshot = GetString();
}

void CInPlaceTextEditor::PushStep(bool compare) {
  // A key that changed no text leaves both stacks alone, so moving the caret after an undo does
  // not lose the redo steps.
  if (compare && GetString() == m_snapshot) return;
  m_redo.clear();
  if (int(m_undo.size()) >= kHistorySteps) m_undo.pop_front();
  m_undo.push_back({m_nSavedCaret, m_nSavedAnchor, m_nCaretPlace, m_snapshot});
}

void CInPlaceTextEditor::ClearHistory() {
  m_undo.clear();
  m_redo.clear();
  m_snapshot.clear();
}

void CInPlaceTextEditor::Undo() {
  if (m_undo.empty()) return;
  Step step = std::move(m_undo.back());
  m_undo.pop_back();
  if (int(m_redo.size()) >= kHistorySteps) m_redo.pop_front();
  // The entry swaps its text for the current one: undo entries hold the string before the change,
  // redo entries the string after it. Typing c after ab stores ab; undoing stores abc here and
  // brings ab back.
  m_redo.push_back({step.caretBefore, step.anchorBefore, step.caretAfter, GetString()});
  SetString(step.text);
  m_nCaretPlace = step.caretBefore;
  m_nAnchor = step.anchorBefore;
  BringCaretIntoRange();
}

void CInPlaceTextEditor::Redo() {
  if (m_redo.empty()) return;
  Step step = std::move(m_redo.back());
  m_redo.pop_back();
  if (int(m_undo.size()) >= kHistorySteps) m_undo.pop_front();
  m_undo.push_back({step.caretBefore, step.anchorBefore, step.caretAfter, GetString()});
  SetString(step.text);
  m_nCaretPlace = step.caretAfter;
  m_nAnchor = -1;
  BringCaretIntoRange();
}

// ---- typing ---------------------------------------------------------------------------------

bool CInPlaceTextEditor::SelectionRange(int* from, int* to) const {
  if (m_nAnchor == -1) return false;
  const int first = VerseStart() + kFirstPlace, last = VerseStart() + VerseLength();
  // Both ends are held inside the current verse's characters, so a selection cannot take in a
  // verse header.
  const int a = std::clamp(m_nAnchor, first, last), c = std::clamp(m_nCaret, first, last);
  *from = std::min(a, c);
  *to = std::max(a, c);
  return *from < *to;
}

void CInPlaceTextEditor::EraseSelection() {
  int from = 0, to = 0;
  if (SelectionRange(&from, &to)) {
    m_text.Replace(from, to - from, {});
    m_nCaret = from;
    m_nCaretPlace = from - VerseStart();
  }
  m_nAnchor = -1;
}

int CInPlaceTextEditor::InsertChar(uint8_t c) {
  if (c < kFirstPrintable) return 0;
  // The state is taken before the selection is erased, so a single undo removes the new character
  // and brings the replaced text back.
  RecordState();
  m_nPendingEnding = 0;
  EraseSelection();
  m_text.Replace(m_nCaret, 0, std::string(1, char(c)));
  ++m_nCaretPlace;
  m_nCaret = VerseStart() + m_nCaretPlace;
  PushStep(false);
  return 1;
}

int CInPlaceTextEditor::HandleKey(int key, bool shift, bool ctrl) {
  // An anchor at the caret selects nothing yet; it has to be set before the switch moves the
  // caret.
  if (shift && m_nAnchor == -1) m_nAnchor = m_nCaret;
  RecordState();
  const int length = VerseLength();
  switch (key) {
    case Qt::Key_Backspace:
      if (HasSelection()) {
        EraseSelection();
      } else if (m_nCaretPlace >= kFirstPlace + 1) {
        m_text.Replace(m_nCaret - 1, 1, {});
        --m_nCaretPlace;
      }
      m_nAnchor = -1;
      break;
    case Qt::Key_End:
      m_nCaretPlace = length;
      break;
    case Qt::Key_Home:
      m_nCaretPlace = kFirstPlace;
      break;
    case Qt::Key_Left:
      if (m_nCaretPlace > kFirstPlace) --m_nCaretPlace;
      break;
    case Qt::Key_Right:
      if (m_nCaretPlace < length) ++m_nCaretPlace;
      break;
    case Qt::Key_Delete:
      if (HasSelection()) {
        EraseSelection();
      } else if (m_nCaretPlace < length) {
        m_text.Replace(m_nCaret, 1, {});
      }
      m_nAnchor = -1;
      break;
    case Qt::Key_Y:
    case Qt::Key_Z:
      if (ctrl) {
        m_nPendingEnding = 0;
        if (key == Qt::Key_Z && !shift)
          Undo();
        else
          Redo();
        // Leaving here skips the PushStep below, which would record the undo as a fresh edit and
        // empty the redo list.
        return 1;
      }
      PushStep(true);
      return 0;
    default:
      PushStep(true);
      return 0;
  }
  m_nCaret = VerseStart() + m_nCaretPlace;
  m_nPendingEnding = 0;
  if (!shift) m_nAnchor = -1;
  PushStep(true);
  return 1;
}

// ---- the selection and the clipboard --------------------------------------------------------

std::string CInPlaceTextEditor::GetSelectionText() const {
  int from = 0, to = 0;
  if (!SelectionRange(&from, &to)) return {};
  return GetString().substr(size_t(from), size_t(to - from));
}

bool CInPlaceTextEditor::CopyToClipboard() const {
  const std::string bytes = GetSelectionText();
  return PutClipboardText(FromWindows1252(bytes.data(), int(bytes.size())));
}

void CInPlaceTextEditor::DeleteSelection() {
  RecordState();
  EraseSelection();
  PushStep(true);
}

void CInPlaceTextEditor::Cut() {
  CopyToClipboard();
  DeleteSelection();
}

bool CInPlaceTextEditor::CanPaste() { return ClipboardHasText(); }

bool CInPlaceTextEditor::Paste() {
  RecordState();
  if (!ClipboardHasText()) return false;
  std::string bytes;
  QString refused;
  // The encoding is checked before anything is erased, so a refused paste leaves the text and the
  // selection as they were.
  if (!EncodeWindows1252(GetClipboardText(), &bytes, &refused)) {
    MessageBoxId(kIdsCharacterNotStorable, kMbOk | kMbIconWarning, 0, refused.toStdString());
    return false;
  }
  bytes = PlainVerseBytes(bytes);
  EraseSelection();
  m_text.Replace(m_nCaret, 0, bytes);
  m_nCaretPlace += int(bytes.size());
  m_nCaret = VerseStart() + m_nCaretPlace;
  PushStep(true);
  return GetString() != m_snapshot;
}

// ---- the string -------------------------------------------------------------------------------

std::string CInPlaceTextEditor::GetEditText(int verse) const {
  if (!IsOpen()) return kSampleEditText;
  if (m_bLyric) return m_text.GetVerse(verse < 0 ? m_nVerse : verse);
  const std::string& s = GetString();
  return s.size() > size_t(kVerseHeaderBytes) ? s.substr(kVerseHeaderBytes) : std::string();
}

// The code selects how the verse's ending is rewritten, worked out on the copy f before the string
// is touched. The result is the whole string with all its verses. No value comes back only with
// trim, when nothing but a bare header is left and no verse is counted.
std::optional<std::string> CInPlaceTextEditor::FinishVerse(int code, bool keep, bool trim) {
  const int at = VerseStart();
  uint8_t f = m_text.GetMarkerFormat(at);
  const uint8_t high = m_text.DefaultFormat() & kHighBits;
  const bool empty = VerseLength() <= kFirstPlace;
  auto hyphenToWordEnd = [](uint8_t g) { return Ending(g) == kSyllableHyphen ? WithEnding(g, kSyllableWordEnd) : g; };
  auto keepHyphenOnly = [](uint8_t g) { return Ending(g) == kSyllableHyphen ? g : WithEnding(g, kSyllableWordEnd); };
  bool removeText = false;
  // A set-aside extender returns with the default format's upper bits. Failing that, a verse
  // without characters loses its hyphen, and one with characters keeps its ending.
  auto restore = [&] {
    if (m_nPendingEnding)
      f = uint8_t(high | m_nPendingEnding);
    else if (empty && (Ending(f) == kSyllableWordEnd || Ending(f) == kSyllableHyphen))
      f = WithEnding(f, kSyllableWordEnd);
  };
  // A pending extender overrides keep, so the extender codes below then write the new ending and
  // remove the text.
  const bool keepExtended = keep && m_nPendingEnding == 0;
  switch (code) {
    case kFinishKeepHyphen:
      if (keep)
        f = keepHyphenOnly(f);
      else
        restore();
      break;
    case kSyllableWordEnd:
      f = keep ? keepHyphenOnly(f) : hyphenToWordEnd(f);
      break;
    case kSyllableHyphen:
      f = keep ? keepHyphenOnly(f) : WithEnding(f, kSyllableHyphen);
      break;
    case kSyllableLine:
    case kSyllableToStaffEnd:
    case kSyllableMelisma:
      if (keepExtended) {
        f = hyphenToWordEnd(f);
        if (code == kSyllableToStaffEnd) f = WithEnding(f, kSyllableToStaffEnd);
      } else {
        f = uint8_t(high | code);
        removeText = true;
      }
      break;
    default:
      restore();
      break;
  }
  // The range test depends on the numeric order of the ending constants, so renumbering them would
  // change which codes clear the pending ending.
  if (code >= kSyllableToStaffEnd && code <= kSyllableLine) m_nPendingEnding = 0;
  m_text.SetMarkerFormat(at, f);
  if (removeText) {
    m_text.Replace(at + kFirstPlace, VerseLength() - kFirstPlace, {});
    m_nAnchor = -1;
    m_nCaretPlace = kFirstPlace;
    m_nCaret = at + kFirstPlace;
  }
  if (trim) {
    m_text.TrimEmptyVerses();
    const std::string& s = GetString();
    if (s.size() <= size_t(kVerseHeaderBytes) && m_text.GetVerseCount() == 0) return std::nullopt;
  }
  return GetString();
}

}  // namespace vuvoze
