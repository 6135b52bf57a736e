// The in-place text editor on its own: typing, the caret, the selection, its history, the
// clipboard and how a verse's ending is set when its edit ends. Strings are written with "|"
// for the marker byte 4 followed by the format byte as two hex digits.

#include <gtest/gtest.h>

#include "common/lyric_strings.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <string>

#include "editor/inplace_text_editor.h"
#include "platform/core/ui_recorder.h"
#include "platform/gfx/clipboard_data.h"
#include "platform/gfx/device_units.h"

namespace vuvoze {
namespace {

using test::LyricBytes;
using test::ReadableLyric;
std::string L(const std::string& readable) { return LyricBytes(readable); }
std::string Readable(const std::string& bytes) { return ReadableLyric(bytes); }

// Unless a test says otherwise, the edited score does not align lyrics to the left.
class InPlaceTextEditorTest : public ::testing::Test {
 protected:

  // A text record's string opened with the caret at its end.
  void OpenText(const std::string& readable) {
    ed.m_bLyric = false;
    ed.m_nCaretPlace = 0;
    ed.Open(7, 100, L(readable).c_str(), false, newVerse);
  }
  void OpenLyric(const std::string& readable, int verse, int place) {
    ed.m_bLyric = true;
    ed.m_nVerse = verse;
    ed.m_nCaretPlace = place;
    ed.Open(7, 100, L(readable).c_str(), false, newVerse);
  }
  void Type(const std::string& s) {
    for (char c : s) ASSERT_EQ(ed.InsertChar(uint8_t(c)), 1);
  }
  int Key(int key, bool shift = false, bool ctrl = false) { return ed.HandleKey(key, shift, ctrl); }
  std::string S() const { return Readable(ed.GetString()); }

  CInPlaceTextEditor ed;
  uint8_t newVerse = kSyllableWordEnd;  // the edited score's default verse format
};

TEST_F(InPlaceTextEditorTest, TypingMovingAndDeletingInAText) {
  OpenText("|0DTitle");
  EXPECT_EQ(ed.m_nCaret, 7);
  Key(Qt::Key_Home);
  Type("A ");
  EXPECT_EQ(S(), "|0DA Title");
  EXPECT_EQ(ed.m_nCaretPlace, 4);
  EXPECT_EQ(ed.m_nCaret, ed.VerseStart() + ed.m_nCaretPlace);
  Key(Qt::Key_End);
  Key(Qt::Key_Backspace);
  EXPECT_EQ(S(), "|0DA Titl");
  Key(Qt::Key_Left);
  Key(Qt::Key_Left);
  Key(Qt::Key_Delete);
  EXPECT_EQ(S(), "|0DA Til");
  EXPECT_EQ(ed.GetEditText(), "A Til");
  // The caret never leaves the text: Left at its start and Right at its end do nothing.
  Key(Qt::Key_Home);
  Key(Qt::Key_Left);
  EXPECT_EQ(ed.m_nCaretPlace, 2);
  Key(Qt::Key_End);
  Key(Qt::Key_Right);
  Key(Qt::Key_Delete);
  EXPECT_EQ(ed.m_nCaretPlace, 7);
  EXPECT_EQ(S(), "|0DA Til");
}

TEST_F(InPlaceTextEditorTest, KeysThatDoNotApplyChangeNothing) {
  OpenText("|0Dab");
  Key(Qt::Key_Home);
  EXPECT_EQ(Key(Qt::Key_Backspace), 1) << "used, though nothing is before the caret";
  EXPECT_EQ(S(), "|0Dab");
  EXPECT_EQ(ed.UndoCount(), 0) << "no step for a key that changed nothing";
  EXPECT_EQ(Key(Qt::Key_Z), 0) << "Z without Ctrl is the view's";
  EXPECT_EQ(Key(Qt::Key_F5), 0);
  EXPECT_EQ(ed.InsertChar('\t'), 0) << "control characters are refused";
  EXPECT_EQ(S(), "|0Dab");
}

TEST_F(InPlaceTextEditorTest, ShiftArrowsSelectAndTypingReplacesTheSelection) {
  OpenText("|0Dhello");
  Key(Qt::Key_Home);
  Key(Qt::Key_Right, true);
  Key(Qt::Key_Right, true);
  EXPECT_EQ(ed.GetSelectionText(), "he");
  EXPECT_TRUE(ed.HasSelection());
  Type("J");
  EXPECT_EQ(S(), "|0DJllo");
  EXPECT_FALSE(ed.HasSelection());
  // A selection made leftwards, deleted with Backspace.
  Key(Qt::Key_End);
  Key(Qt::Key_Left, true);
  Key(Qt::Key_Left, true);
  EXPECT_EQ(ed.GetSelectionText(), "lo");
  Key(Qt::Key_Backspace);
  EXPECT_EQ(S(), "|0DJl");
  EXPECT_EQ(ed.m_nAnchor, -1);
  // A plain arrow drops the selection.
  Key(Qt::Key_Left, true);
  Key(Qt::Key_Left);
  EXPECT_EQ(ed.m_nAnchor, -1);
}

TEST_F(InPlaceTextEditorTest, UndoAndRedoGiveBackTheStringAndCaret) {
  OpenText("|0Dx");
  Type("abc");
  ASSERT_EQ(S(), "|0Dxabc");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Key(Qt::Key_Z, false, true), 1);
  EXPECT_EQ(S(), "|0Dx");
  EXPECT_EQ(ed.m_nCaretPlace, 3);
  EXPECT_EQ(ed.RedoCount(), 3);
  Key(Qt::Key_Z, true, true);  // Ctrl+Shift+Z redoes the last undone step
  EXPECT_EQ(S(), "|0Dxa");
  EXPECT_EQ(ed.m_nCaretPlace, 4);
  Key(Qt::Key_Y, false, true);
  EXPECT_EQ(S(), "|0Dxab");
  // A new change empties the redo history.
  Type("!");
  EXPECT_EQ(ed.RedoCount(), 0);
  Key(Qt::Key_Y, false, true);
  EXPECT_EQ(S(), "|0Dxab!");
  // Undo of a deleted selection brings back the selection as it was.
  Key(Qt::Key_Home);
  Key(Qt::Key_Right, true);
  Key(Qt::Key_Right, true);
  Key(Qt::Key_Delete);
  EXPECT_EQ(S(), "|0Db!");
  Key(Qt::Key_Z, false, true);
  EXPECT_EQ(S(), "|0Dxab!");
  EXPECT_EQ(ed.GetSelectionText(), "xa");
}

TEST_F(InPlaceTextEditorTest, TheHistoryKeepsTwentySteps) {
  OpenText("|0D");
  Type(std::string(21, 'q'));
  EXPECT_EQ(ed.UndoCount(), 20);
  for (int i = 0; i < 25; ++i) Key(Qt::Key_Z, false, true);
  EXPECT_EQ(ed.GetEditText(), "q") << "the oldest step was lost";
  EXPECT_EQ(ed.RedoCount(), 20);
}

TEST_F(InPlaceTextEditorTest, ClipboardCopyCutAndPaste) {
  ASSERT_NE(SystemClipboard(), nullptr);
  OpenText("|0Dsing along");
  Key(Qt::Key_Home);
  Key(Qt::Key_Right, true);
  Key(Qt::Key_Right, true);
  ASSERT_TRUE(ed.CopyToClipboard());
  EXPECT_EQ(GetClipboardText(), "si");
  EXPECT_TRUE(CInPlaceTextEditor::CanPaste());
  // Paste over a selection replaces it and leaves the caret after the pasted text.
  Key(Qt::Key_End);
  Key(Qt::Key_Left, true);
  Key(Qt::Key_Left, true);
  Key(Qt::Key_Left, true);
  Key(Qt::Key_Left, true);
  Key(Qt::Key_Left, true);
  ASSERT_EQ(ed.GetSelectionText(), "along");
  EXPECT_TRUE(ed.Paste());
  EXPECT_EQ(S(), "|0Dsing si");
  EXPECT_EQ(ed.m_nCaretPlace, 9);
  // Cut takes the selection off and puts it on the clipboard; Undo gives it back.
  Key(Qt::Key_Home);
  Key(Qt::Key_Right, true);
  Key(Qt::Key_Right, true);
  Key(Qt::Key_Right, true);
  Key(Qt::Key_Right, true);
  ed.Cut();
  EXPECT_EQ(GetClipboardText(), "sing");
  EXPECT_EQ(S(), "|0D si");
  Key(Qt::Key_Z, false, true);
  EXPECT_EQ(S(), "|0Dsing si");
}

TEST_F(InPlaceTextEditorTest, PastedTextIsStoredInTheScoresCodePageOrRefused) {
  ScriptedUi ui;
  ScopedUserInterface scope(ui);
  OpenText("|0D");
  // Accented letters have bytes; a line break becomes a blank, the verse marker never enters.
  PutClipboardText(QString::fromUtf8("Caf\u00e9\nM\u00fcller\u0004"));
  EXPECT_TRUE(ed.Paste());
  EXPECT_EQ(ed.GetEditText(), "Caf\xE9 M\xFCller");
  // A decomposed letter (e and a combining acute) is composed first.
  PutClipboardText(QString::fromUtf8(" e\u0301"));
  EXPECT_TRUE(ed.Paste());
  EXPECT_EQ(ed.GetEditText(), "Caf\xE9 M\xFCller \xE9");
  EXPECT_TRUE(ui.Messages().empty());
  // A letter without a byte refuses the whole paste, with our message.
  const std::string before = ed.GetString();
  PutClipboardText(QString::fromUtf8("ab\u0436cd"));
  EXPECT_FALSE(ed.Paste());
  EXPECT_EQ(ed.GetString(), before);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "The character \u0436 cannot be stored in a score.");
}

TEST_F(InPlaceTextEditorTest, LyricModeWorksOnTheCurrentVerseOnly) {
  OpenLyric("|0Dla|0Eli|0Dlo", 1, 2);
  EXPECT_EQ(ed.m_nCaret, 6);
  EXPECT_EQ(ed.GetEditText(), "li");
  Key(Qt::Key_Backspace);
  EXPECT_EQ(S(), "|0Dla|0Eli|0Dlo") << "Backspace at the verse's start does not reach verse 0";
  Key(Qt::Key_End);
  EXPECT_EQ(ed.m_nCaretPlace, 4);
  Key(Qt::Key_Right);
  Key(Qt::Key_Delete);
  EXPECT_EQ(S(), "|0Dla|0Eli|0Dlo") << "Delete at the verse's end does not eat the next marker";
  Type("p");
  EXPECT_EQ(S(), "|0Dla|0Elip|0Dlo");
  // Selecting past the verse with Shift+End and Shift+Home stays inside it.
  Key(Qt::Key_Home, true);
  EXPECT_EQ(ed.GetSelectionText(), "lip");
  // A verse that does not exist yet is made when the caret goes there.
  OpenLyric("|0Dla", 2, 2);
  EXPECT_EQ(S(), "|0Dla|0D|0D");
  EXPECT_EQ(ed.m_nCaret, 8);
}

TEST_F(InPlaceTextEditorTest, AnExtenderEndingIsHeldWhileTheVerseIsEdited) {
  OpenLyric("|0Dla|0Fli", 1, 2);
  EXPECT_EQ(S(), "|0Dla|0Dli") << "shown as a word end while editing";
  EXPECT_EQ(ed.m_nPendingEnding, 0x0F);
  const auto done = ed.FinishVerse(kFinishRestore, true, false);
  ASSERT_TRUE(done);
  EXPECT_EQ(Readable(*done), "|0Dla|0Fli");
  // Typing gives the verse up as an extender.
  OpenLyric("|0Cli", 0, 0);
  Type("p");
  EXPECT_EQ(Readable(*ed.FinishVerse(kFinishRestore, true, false)), "|0Dlip");
}

TEST_F(InPlaceTextEditorTest, FinishVerseSetsTheEnding) {
  struct Case {
    const char* name;
    const char* string;
    int verse;
    int code;
    bool keep;
    const char* result;  // nullptr: nothing left to store
  };
  const Case cases[] = {
      {"8 keeps a hyphen", "|0Ela", 0, 8, true, "|0Ela"},
      {"8 makes any other ending a word end", "|0Bla", 0, 8, true, "|0Dla"},
      {"13 drops a hyphen", "|0Ela", 0, 13, false, "|0Dla"},
      {"13 leaves other endings", "|0Bla", 0, 13, false, "|0Bla"},
      {"14 hyphenates", "|0Dla", 0, 14, false, "|0Ela"},
      {"14 with keep keeps a hyphen only", "|0Bla", 0, 14, true, "|0Dla"},
      {"15 makes an extender column without text", "|1Dla", 0, 15, false, "|0F"},
      {"15 with keep drops a hyphen", "|0Ela", 0, 15, true, "|0Dla"},
      {"11 with keep extends to the staff's end", "|0Ela", 0, 11, true, "|0Bla"},
      {"11 without keep clears the text", "|0Dla", 0, 11, false, "|0B"},
      {"12 makes a melisma column", "|0Ela", 0, 12, false, "|0C"},
      {"0 leaves a syllable with text as it is", "|0Ela", 0, 0, false, "|0Ela"},
      {"0 makes an empty hyphen a word end", "|0Dx|0E", 1, 0, false, "|0Dx|0D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenLyric(c.string, c.verse, 0);
    // Open held no ending here, so "keep" decides (the extender cases start without one).
    ASSERT_EQ(ed.m_nPendingEnding, 0);
    const auto done = ed.FinishVerse(c.code, c.keep, false);
    ASSERT_TRUE(done);
    EXPECT_EQ(Readable(*done), c.result);
  }
}

TEST_F(InPlaceTextEditorTest, TheEditedVerseTakesTheAlignmentOfItsScore) {
  struct Case {
    uint8_t newVerse;
    const char* string;
    int verse;
    const char* opened;
    const char* finished;  // after an extender typed over and ended with 0
  };
  const Case cases[] = {
      {0x1D, "|0Dla|0Eli", 1, "|0Dla|1Eli", "|0Dla|1Eli"},
      {0x0D, "|1Dla|1Eli", 1, "|1Dla|0Eli", "|1Dla|0Eli"},
      {0x1D, "|0Dla|0Fli", 1, "|0Dla|1Dli", "|0Dla|1Fli"},
      {0x0D, "|1Dla|1Fli", 1, "|1Dla|0Dli", "|1Dla|0Fli"},
      {0x1D, "", 0, "|1D", "|1D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.string);
    newVerse = c.newVerse;
    OpenLyric(c.string, c.verse, 0);
    EXPECT_EQ(S(), c.opened);
    const auto done = ed.FinishVerse(kFinishRestore, true, false);
    ASSERT_TRUE(done);
    EXPECT_EQ(Readable(*done), c.finished);
  }
}

TEST_F(InPlaceTextEditorTest, FinishingWithTrimLeavesNothingOfAnEmptyText) {
  OpenText("|0D");
  EXPECT_FALSE(ed.FinishVerse(kFinishRestore, true, true));
  OpenLyric("|0Dla|0D|0D", 2, 2);
  EXPECT_EQ(Readable(*ed.FinishVerse(kFinishRestore, true, true)), "|0Dla");
}

TEST_F(InPlaceTextEditorTest, ClickingPlacesTheCaretAtTheNearestBoundary) {
  QFont font("Liberation Serif");
  font.setPixelSize(20);
  const QFontMetrics metrics(font);
  OpenText("|0DWord");
  ed.m_rcText = {100, 50, 100 + metrics.horizontalAdvance("Word ") + 1, 50 + metrics.height() + 1};
  const CZoomRatio zoom(1, 1);
  const int wW = metrics.horizontalAdvance("W"), wWo = metrics.horizontalAdvance("Wo");
  struct Case {
    const char* name;
    int x, y;
    int place;
  };
  const Case cases[] = {
      {"just after W, nearer to it than to the start", 100 + wW - 1, 60, 3},
      {"just right of the middle of o", 100 + (wW + wWo) / 2 + 1, 60, 4},
      {"at the left edge", 101, 60, 2},
      {"beyond the right edge", 500, 60, 6},
      {"above the box", 120, 10, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ed.SetClickPoint(c.x, c.y, true, false);
    ed.PlaceCaretAtPoint(font, zoom);
    EXPECT_EQ(ed.m_nCaretPlace, c.place);
    EXPECT_EQ(ed.m_ptClick.x, 0) << "the click is used once";
  }
  // At twice the size the same page point lies half as far into the text.
  QFont twice = font;
  twice.setPixelSize(40);
  ed.SetClickPoint(100 + wW - 1, 60, true, false);
  ed.PlaceCaretAtPoint(twice, CZoomRatio(2, 1));
  EXPECT_EQ(ed.m_nCaretPlace, 3);
  // A drag from there selects up to the new point.
  ed.SetClickPoint(500, 60, false, false);
  EXPECT_TRUE(ed.PlaceCaretAtPoint(twice, CZoomRatio(2, 1)));
  EXPECT_EQ(ed.GetSelectionText(), "ord");
  // The caret stands after the text before it.
  ed.SetOrigin(10, 20);
  const Rect caret = ed.CaretRect(font, zoom);
  EXPECT_EQ(caret.left, 110 + metrics.horizontalAdvance("Word"));
  EXPECT_EQ(caret.top, 70);
  EXPECT_EQ(caret.Height(), metrics.height());
}

}  // namespace
}  // namespace vuvoze
