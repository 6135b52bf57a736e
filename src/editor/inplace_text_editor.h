#pragma once
// CInPlaceTextEditor: the editor of one text or lyric string typed straight onto the score
// page, where it is drawn.
//
// The score editor owns one (CScoreEditor::m_textEditor) and opens it on the string of one
// record: a text record's whole string (text mode) or one verse of a chord column's lyric
// (lyric mode). The view feeds it clicks, keys, characters and the clipboard commands; the
// drawing hands it the box where the edited text stands, so that it can place its caret.
//
// Strings are lyric strings (scorecontext/lyric_text.h): verses of a two-byte header (the marker 4
// and a format byte) and their Windows-1252 characters, one byte each. Positions inside a
// verse count from its marker: 2 is before its first character, the verse's length (header
// included) after its last. The caret and its place in the verse always agree: m_nCaret =
// (start of the current verse) + m_nCaretPlace. In text mode verse 0 starts at 0.
//
// The editor keeps its own undo and redo histories of 20 steps each, apart from the score's
// undo: a step is the whole string before it and the carets around it.
//
// Points are page units of the edited record's page; "device" widths are those of the font
// the caller hands over (already scaled by the view's zoom).

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include <QFont>
#include <QString>

#include "platform/core/geometry.h"
#include "scorecontext/lyric_text.h"

namespace vuvoze {

class CZoomRatio;

// The keys the editor acts on (Qt key codes; the view hands them over as they come).
// The ending codes of FinishVerse besides the syllable formats: 8 keeps a hyphen only, 0
// writes back an extender held while the verse was edited.
constexpr int kFinishKeepHyphen = 8;
constexpr int kFinishRestore = 0;

// The text an empty editor shows in previews of a style.
constexpr const char* kSampleEditText = "Aa Bb Cc Dd Ee";

// String id of the message refusing a character the score's code page lacks ("%1": it).
constexpr uint32_t kIdsCharacterNotStorable = 65440;

class CInPlaceTextEditor {
 public:
  static constexpr int kHistorySteps = 20;

  // One history step: the carets around the change and the string on the other side of it
  // (before it in the undo history, after it in the redo history).
  struct Step {
    int caretBefore = 2;   // caret in verse before the step
    int anchorBefore = -1; // selection anchor before the step
    int caretAfter = 2;    // caret in verse after the step
    std::string text;
  };

  CInPlaceTextEditor() = default;
  virtual ~CInPlaceTextEditor() = default;

  // ---- opening ---------------------------------------------------------------------------
  // Opens the edit on `text` (null: one empty verse) of the record at `offset`, reached
  // through the cursor row whose position key is rowKey. The caret goes into the current
  // verse (m_nVerse, m_nCaretPlace as the caller set them: a place of 0 is the verse's end);
  // in lyric mode the verse takes the score option's alignment bit, and an extender ending (0xF,
  // 0xC) is held as the pending ending while the verse is edited as a word end. The anchor
  // stays only while Shift is held, and only within the verse. Both histories are emptied.
  // newVerseFormat is the default verse format of the edited record's score (its alignment
  // option, ScoreVerseFormat): the edit's new verses and endings follow it. 1.
  int Open(uint32_t rowKey, int offset, const char* text, bool shiftHeld, uint8_t newVerseFormat);
  bool IsOpen() const { return m_nOffset != -1; }

  // ---- the mouse ---------------------------------------------------------------------------
  // A page point for PlaceCaretAtPoint. A new click drops the selection unless Shift is held;
  // a drag starts one at the caret. Returns shiftHeld.
  bool SetClickPoint(int x, int y, bool newClick, bool shiftHeld);
  // The page slot's origin in the view (page units), added where the caret is shown.
  void SetOrigin(int x, int y);
  // Uses and clears the pending click point: inside the text box the caret goes to the
  // character boundary nearest to it (measured in `font` after the zoom), at or beyond its
  // right edge to the verse's end, elsewhere before the verse's first character. True when
  // the caret moved.
  bool PlaceCaretAtPoint(const QFont& font, const CZoomRatio& zoom);
  // m_nCaretX and m_nCaretHeight in `font`.
  void MeasureCaret(const QFont& font);
  // The caret's device rectangle (one unit wide) at the view's zoom; measured first.
  Rect CaretRect(const QFont& font, const CZoomRatio& zoom);

  // ---- typing ----------------------------------------------------------------------------
  // Inserts one Windows-1252 character at the caret, replacing a selection. Characters below
  // 32 are refused (0); 1 otherwise.
  int InsertChar(uint8_t c);
  // A key press (Qt key code): Backspace, Delete, Home, End, Left, Right, and Ctrl+Z, Ctrl+Y,
  // Ctrl+Shift+Z. 1 when the key was used, 0 when the view should handle it.
  int HandleKey(int key, bool shift, bool ctrl);
  void Undo();
  void Redo();
  int UndoCount() const { return int(m_undo.size()); }
  int RedoCount() const { return int(m_redo.size()); }
  // Empties both histories and the snapshot.
  void ClearHistory();

  // ---- the selection and the clipboard --------------------------------------------------------
  // The bytes between the anchor and the caret (empty without an anchor).
  std::string GetSelectionText() const;
  bool HasSelection() const { return !GetSelectionText().empty(); }
  // Puts the selected text on the system clipboard as plain text; false without a clipboard.
  bool CopyToClipboard() const;
  // Deletes the selection as one history step.
  void DeleteSelection();
  void Cut();
  // Replaces the selection by the clipboard's plain text. Line breaks and tabs become blanks,
  // other control characters are left out; a character the code page lacks refuses the whole
  // paste with a message. True when the text changed.
  bool Paste();
  // Plain text is on the clipboard.
  static bool CanPaste();

  // ---- the string --------------------------------------------------------------------------
  // The text of a verse (-1: the current one) in lyric mode, the whole string less its header
  // in text mode; the sample text while no edit is open.
  std::string GetEditText(int verse = -1) const;
  // Sets the current verse's ending as its edit ends (code: a syllable format 11..15, 8, or
  // 0 for the ending held while it was edited) and returns the string to store; none when
  // trimming leaves nothing.
  std::optional<std::string> FinishVerse(int code, bool keep, bool trim);
  // Offset of a verse's marker (-1: the current verse) and its length with the header.
  int VerseStart(int verse = -1) const;
  int VerseLength(int verse = -1) const;
  const std::string& GetString() const { return m_text.GetText(); }

  // ---- state (read by the score editor, the drawing and the view) ------------------------------
  int m_nCaret = 0;         // byte index of the caret in the string
  int m_nAnchor = -1;       // byte index where the selection started; -1 none
  int m_nOffset = -1;       // edited record's offset in its staff block; -1 no edit open
  uint32_t m_nRowKey = 0;   // position key of the row the record was reached through
  bool m_bLyric = false;    // a multi-verse lyric (else one text)
  int m_nStyle = 0;         // text style given to a lyric column
  Rect m_rcText{};          // the edited text's box, page units
  Rect m_rcRedraw{};        // what to repaint when the edit closes, page units of the view
  Point m_ptClick{0, 0};    // pending click, page units; (0, 0) none
  Point m_ptOrigin{0, 0};   // added to the text box where the caret is shown
  uint8_t m_nPendingEnding = 0;  // extender ending held while its verse is edited
  int m_nCaretPlace = 2;    // caret counted from the current verse's marker
  int m_nVerse = 0;         // current verse, 0..7
  int m_nCaretX = 0;        // device width of the verse's text before the caret
  int m_nCaretHeight = 0;

 private:
  // The carets and the whole string before a change.
  void RecordState();
  // Appends a history step; with compare nothing when the string is still the snapshot.
  void PushStep(bool compare);
  void BringCaretIntoRange();
  // Removes the selection's bytes; the caret goes to its start and the anchor is dropped.
  void EraseSelection();
  // The selection as byte indexes clamped to the current verse; false when there is none.
  bool SelectionRange(int* from, int* to) const;
  // The verse's characters before the caret, decoded.
  QString TextBeforeCaret() const;
  void SetString(const std::string& text);

  std::deque<Step> m_undo, m_redo;
  int m_nSavedCaret = 2, m_nSavedAnchor = -1;
  std::string m_snapshot;
  CLyricText m_text{kSyllableWordEnd};
};

}  // namespace vuvoze
