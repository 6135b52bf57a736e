// Texts and lyrics typed straight onto the page of the editing fixture score (a text "dolce"
// above the treble staff, the lyric "la" under its first chord): the Text and Lyric tools
// through the mouse, then keys and characters as the keyboard sends them.

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QMdiArea>
#include <QTest>

#include "common/lyric_strings.h"
#include "editor/text_layout.h"
#include "platform/gfx/clipboard_data.h"
#include "platform/gfx/windows1252.h"
#include "store/chord_cursors.h"
#include "store/record_tags.h"
#include "store/text_pool.h"
#include "store/vez_doc_settings.h"
#include "view/tool_fixture.h"

namespace vuvoze::test {
namespace {

std::string Readable(const std::string& bytes) { return ReadableLyric(bytes); }

class TextEditing : public ToolEditing {
 protected:
  CInPlaceTextEditor& Edit() { return Ed().m_textEditor; }
  // The dark pixels of the view's picture within `area` (what is drawn there).
  int DarkPixels(const QRect& area) {
    const QImage shot = m_view->grab().toImage();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        n += shot.rect().contains(x, y) && qGray(shot.pixel(x, y)) < 100;
    return n;
  }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(m_view, Qt::Key(key), mods);
    ViewHarness::Pump();
  }
  void Type(const QString& text) {
    QTest::keyClicks(m_view, text);
    ViewHarness::Pump();
  }
  // Characters that no key of the test's keyboard has, as a layout with them sends them.
  void TypeForeign(const QString& text) {
    for (const QChar ch : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(m_view, &press);
    }
    ViewHarness::Pump();
  }
  // The string of the n-th text record of the treble staff.
  std::string TextOf(int n) {
    Enter(0);
    const int at = Nth(kTagText, n);
    if (at < 0) return "(none)";
    const char* s = CTextCursor(&Ed(), kEditRow, at).GetText();
    return s ? Readable(s) : "(no string)";
  }
  // The lyric of the n-th chord column of the treble staff.
  std::string LyricOf(int n) {
    Enter(0);
    const int at = Nth(kTagChordColumn, n);
    if (at < 0) return "(none)";
    const char* s = CVrteCursor(&Ed(), kEditRow, at).GetLyric();
    return s ? Readable(s) : "";
  }
  // The middle of the n-th chord column's rectangle, page units.
  Point ColumnPoint(int n) {
    Enter(0);
    const Rect r = PageRect(Nth(kTagChordColumn, n));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Pixels of the edit's grey box in the view as it is painted now.
  int GreyPixels() {
    const QImage shot = m_view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) n += shot.pixel(x, y) == qRgb(0xD0, 0xD0, 0xD0);
    return n;
  }
};

TEST_F(TextEditing, TypingMovingSelectingAndDeletingInATextMark) {
  const Rect before = PageRect(Nth(kTagText));
  const int greyBefore = GreyPixels();
  Use(kModeChange, kToolText);
  // A click just inside the text's left edge puts the caret before its first letter.
  Click({before.left + 2, (before.top + before.bottom) / 2});
  ASSERT_TRUE(Edit().IsOpen());
  EXPECT_FALSE(Edit().m_bLyric);
  EXPECT_EQ(Edit().m_nCaretPlace, 2);
  EXPECT_GT(GreyPixels(), greyBefore + 100) << "the edited text stands on its grey box";
  const Rect opened = PageRect(Nth(kTagText));

  Key(Qt::Key_End);
  Type(" e molto");
  Key(Qt::Key_Left);
  Key(Qt::Key_Left, Qt::ShiftModifier);
  Key(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(Edit().GetSelectionText(), "lt");
  Key(Qt::Key_Delete);
  Key(Qt::Key_Home);
  Key(Qt::Key_Delete);
  Key(Qt::Key_Backspace);  // nothing before the caret: nothing happens
  EXPECT_EQ(Edit().GetEditText(), "olce e moo");
  // Every key re-measures the record: its box follows the text while it is typed.
  EXPECT_EQ(Readable(CTextCursor(&Ed(), kEditRow, Edit().m_nOffset).GetText()), "|0Dolce e moo");
  EXPECT_GT(PageRect(Nth(kTagText)).Width(), opened.Width());

  // Enter ends the edit: the string stays, the grey box goes.
  Key(Qt::Key_Return);
  EXPECT_FALSE(Edit().IsOpen());
  EXPECT_EQ(TextOf(0), "|0Dolce e moo");
  EXPECT_LT(GreyPixels(), greyBefore + 50) << "the grey box is gone (a few anti-aliased pixels may match)";
}

// A new title typed with the Text tool is drawn as it is typed and stays drawn after the edit
// closes and the view scrolls away and back (it had shown only after a zoom change and gone
// again at the next scroll).
TEST_F(TextEditing, ANewTitleIsTypedFromInsertModeAndEscapeReturnsToIt) {
  Use(kModeInsert, kToolText);
  const int texts = Count(0, kTagText);
  // The dark pixels right of where the title starts, in the window as it paints itself.
  const QRect area = m_view->PageToClient({900, 120, 1500, 280});
  auto ink = [&] { return DarkPixels(area); };
  const int before = ink();
  Click({900, 200});
  ASSERT_TRUE(Edit().IsOpen());
  EXPECT_EQ(Count(0, kTagText), texts + 1);
  EXPECT_EQ(m_harness->Palettes().Mode() & kEditModeMask, kModeChange) << "the new text is edited in Change mode";
  Type("Sonatina");
  EXPECT_GT(ink(), before + 40) << "the letters show as they are typed";
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Edit().IsOpen());
  EXPECT_EQ(m_harness->Palettes().Mode() & kEditModeMask, kModeInsert);
  int found = -1;
  for (int n = 0; n <= texts; ++n)
    if (TextOf(n) == "|0DSonatina") found = n;
  EXPECT_GE(found, 0);
  const int typed = ink();
  EXPECT_GT(typed, before + 40) << "the title stays drawn once its edit is closed";
  const int64_t x = m_view->Scroll().TrueX(), y = m_view->Scroll().TrueY();
  m_view->ScrollToDevicePoint(x, y + 2000);
  m_view->ScrollToDevicePoint(x, y);
  EXPECT_EQ(ink(), typed) << "scrolled away and back, the title is drawn as before";
}

TEST_F(TextEditing, ANewTextLeftEmptyLeavesNoTraceAndAChangeClickBesideItGoesBackToInsert) {
  const std::string before = Bytes();
  const bool couldUndo = Doc().CanEditUndo();
  Use(kModeInsert, kToolText);
  Click({900, 200});
  ASSERT_TRUE(Edit().IsOpen());
  Key(Qt::Key_Escape);
  EXPECT_EQ(FirstDifference(Bytes(), before), "same");
  EXPECT_EQ(Doc().CanEditUndo(), couldUndo) << "no undo step for an abandoned text";

  // Insert, type, then click beside every text: the edit closes and Insert mode comes back.
  Click({900, 200});
  Type("x");
  ASSERT_EQ(m_harness->Palettes().Mode() & kEditModeMask, kModeChange);
  Click({2000, 150});
  EXPECT_FALSE(Edit().IsOpen());
  EXPECT_EQ(m_harness->Palettes().Mode() & kEditModeMask, kModeInsert);
}

TEST_F(TextEditing, UndoAndRedoGiveBackTheBytesOfATypedText) {
  const std::string before = Bytes();
  const Rect text = PageRect(Nth(kTagText));
  Use(kModeChange, kToolText);
  Click({text.right - 2, (text.top + text.bottom) / 2});
  Type(" assai");
  // The edit's own history first: Ctrl+Z takes back the last character only.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Edit().GetEditText(), "dolce assa");
  Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Edit().GetEditText(), "dolce assai");
  // Edit > Undo with the edit open writes the text into the score first, so that the whole
  // typing is one step.
  Doc().OnEditUndo();
  Enter(0);
  EXPECT_FALSE(Edit().IsOpen());
  EXPECT_EQ(FirstDifference(Bytes(), before), "same");
  Doc().OnEditRedo();
  Enter(0);
  EXPECT_EQ(TextOf(0), "|0Ddolce assai");
  const std::string after = Bytes();
  ExpectOneUndoStep(before, after, "a typed text");
}

TEST_F(TextEditing, RepaginationWithAnEditOpenCommitsItFirst) {
  const Rect text = PageRect(Nth(kTagText));
  Use(kModeChange, kToolText);
  Click({text.right - 2, (text.top + text.bottom) / 2});
  Type("!");
  ASSERT_TRUE(Edit().IsOpen());
  Doc().OnFormatScore();
  Enter(0);
  EXPECT_FALSE(Edit().IsOpen());
  EXPECT_EQ(TextOf(0), "|0Ddolce!");
}

TEST_F(TextEditing, AccentedLettersAreStoredInTheScoresCodePageAndReopenTheSame) {
  const Rect text = PageRect(Nth(kTagText));
  Use(kModeChange, kToolText);
  Click({text.right - 2, (text.top + text.bottom) / 2});
  TypeForeign(QString::fromUtf8(" caf\u00e9"));
  // A dead key composed by the input method arrives as a base letter and a combining mark.
  QInputMethodEvent composed;
  composed.setCommitString(QString::fromUtf8(" mu\u0308ller"));
  QApplication::sendEvent(m_view, &composed);
  ViewHarness::Pump();
  EXPECT_TRUE(m_harness->Ui().Messages().empty());
  // A character the code page lacks is refused with a message and never stored.
  TypeForeign(QString::fromUtf8("\u0436"));
  ASSERT_EQ(m_harness->Ui().Messages().size(), 1u);
  EXPECT_EQ(m_harness->Ui().Messages()[0].text, "The character \u0436 cannot be stored in a score.");
  Key(Qt::Key_Return);
  EXPECT_EQ(TextOf(0), "|0Ddolce caf\xE9 m\xFCller");

  const std::filesystem::path saved = m_dir / "accents.vez";
  ASSERT_TRUE(Doc().OnSaveDocument(saved.string()));
  // Opened as another document (the saved one stays open under its own name).
  const std::filesystem::path copy = m_dir / "accents copy.vez";
  std::filesystem::copy_file(saved, copy);
  CEMFView* reopened = m_harness->Open(copy.string());
  ASSERT_NE(reopened, nullptr);
  CEMFDoc* doc = &reopened->Document();
  ASSERT_NE(doc, &Doc());
  ScoreHeader* h = doc->m_pEditor->GetScore();
  ASSERT_TRUE(LeaveToHeader(h, kEditRow) && GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 0) &&
              GoToSystem(h, kEditRow, 0) && GoToStaff(h, kEditRow, 0));
  std::string shown;
  WalkRecords(doc->m_pEditor->GetStaffBlock(kEditRow), 0, [&](int at, SymbolRecord* r) {
    if (r->m_dwTag != kTagText) return true;
    const char* s = CTextCursor(doc->m_pEditor.get(), kEditRow, at).GetText();
    if (s) shown = FromWindows1252Z(s, 256).toStdString();
    return false;
  });
  EXPECT_EQ(shown,
            "\x04\x0D"
            "dolce caf\u00e9 m\u00fcller");
}

TEST_F(TextEditing, ClipboardAcceleratorsActOnTheEditedTextAndOtherAcceleratorsStayWithIt) {
  CMDIFrameWnd& frame = m_harness->Frame();
  ASSERT_TRUE(frame.LoadAccelTable(128));
  const Rect text = PageRect(Nth(kTagText));
  Use(kModeChange, kToolText);
  Click({text.left + 2, (text.top + text.bottom) / 2});
  ASSERT_TRUE(Edit().IsOpen());
  m_view->activateWindow();
  m_view->setFocus();
  ViewHarness::Pump();
  ASSERT_EQ(QApplication::focusWidget(), m_view);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  // Ctrl+C reaches the frame's Copy, which copies the selected text, not score symbols.
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(frame.TranslateAccelerator(&copy));
  EXPECT_EQ(GetClipboardText(), "do");
  // Ctrl+Z is the edit's own Undo: the frame leaves it to the view.
  QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(frame.TranslateAccelerator(&undo));
  Key(Qt::Key_End);
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(frame.TranslateAccelerator(&paste));
  EXPECT_EQ(Edit().GetEditText(), "dolcedo");
  // Cut and Delete through the commands, on a selection made by dragging across the text.
  Drag({text.left + 2, (text.top + text.bottom) / 2}, {text.right + 40, (text.top + text.bottom) / 2});
  ASSERT_TRUE(Edit().IsOpen());
  EXPECT_EQ(Edit().GetSelectionText(), "dolcedo");
  EXPECT_TRUE(Route(ID_EDIT_CUT));
  EXPECT_EQ(GetClipboardText(), "dolcedo");
  EXPECT_EQ(Edit().GetEditText(), "");
  // Without an edit the keys are the frame's again.
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Edit().IsOpen());
  EXPECT_TRUE(frame.TranslateAccelerator(&undo));
}

TEST_F(TextEditing, LyricsTypedUnderFourNotesWithAHyphenAnExtenderAndASecondVerse) {
  Use(kModeInsert, kToolLyric);
  Click(ColumnPoint(0));
  ASSERT_TRUE(Edit().IsOpen());
  ASSERT_TRUE(Edit().m_bLyric);
  Key(Qt::Key_End);
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Backspace);
  // "Hap-py day_" : a hyphen after the first syllable, an extender after the third.
  Type("Hap-py day_");
  EXPECT_EQ(Edit().m_nOffset, Nth(kTagChordColumn, 4))
      << "the extender took the fourth column; typing goes on at the fifth";
  // Enter starts verse 2 at the row's first column.
  Key(Qt::Key_Return);
  EXPECT_EQ(Edit().m_nOffset, Nth(kTagChordColumn, 0));
  EXPECT_EQ(Edit().m_nVerse, 1);
  Type("Oh my");
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Edit().IsOpen());

  // The first column's verses are left-aligned by the layout; the low nibbles are the endings.
  EXPECT_EQ(LyricOf(0), "|1EHap|1DOh");
  EXPECT_EQ(LyricOf(1), "|0Dpy|0Dmy");
  EXPECT_EQ(LyricOf(2), "|0Dday");
  EXPECT_EQ(LyricOf(3), "|0F");
  EXPECT_EQ(LyricOf(4), "");
  EXPECT_EQ(GetRowVerseCount(Ed(), kEditRow), 2);

  // The syllables stand where the Lyric tool finds them: a click on the second verse of the
  // second column reopens exactly that syllable.
  Click(ColumnPoint(1));
  ASSERT_TRUE(Edit().IsOpen());
  const int row = Edit().m_nVerse;
  const Rect box = Edit().m_rcText;
  Key(Qt::Key_Escape);
  EXPECT_EQ(row, 0);
  Click({(box.left + box.right) / 2, box.bottom + box.Height() / 2});
  ASSERT_TRUE(Edit().IsOpen());
  EXPECT_EQ(Edit().m_nOffset, Nth(kTagChordColumn, 1));
  EXPECT_EQ(Edit().m_nVerse, 1);
  EXPECT_EQ(Edit().GetEditText(), "my");
  Key(Qt::Key_Escape);
}

// A click under a note with the Lyric tool opens its syllable, as the verses stand there, and
// what is typed is drawn under the note.
TEST_F(TextEditing, ALyricClickedUnderANoteTakesWhatIsTypedAndShowsIt) {
  Use(kModeInsert, kToolLyric);
  const Point column = ColumnPoint(2);
  ASSERT_EQ(LyricOf(2), "") << "the third chord has no syllable yet";
  const Point under{column.x, kEditTrebleTop + 4 * kEditSpacing + 45};
  const QRect area = m_view->PageToClient({column.x - 60, under.y - 40, column.x + 60, under.y + 40});
  auto ink = [&] { return DarkPixels(area); };
  const int before = ink();
  Click(under);
  ASSERT_TRUE(Edit().IsOpen()) << "the click under the note opens its syllable";
  EXPECT_EQ(Edit().m_nOffset, Nth(kTagChordColumn, 2));
  EXPECT_EQ(Edit().m_nVerse, 0);
  Type("mi");
  Key(Qt::Key_Escape);
  EXPECT_EQ(LyricOf(2), "|0Dmi");
  EXPECT_GT(ink(), before + 20) << "the syllable is drawn under the note";
}

// The caret of an open edit blinks where the next letter goes: one thin upright line that
// comes and goes at the desktop's blink rate, shown at once when a key moves it.
TEST_F(TextEditing, TheCaretBlinksAndShowsAtOnceWhenAKeyMovesIt) {
  const int flash = QApplication::cursorFlashTime();
  QApplication::setCursorFlashTime(300);
  m_view->window()->activateWindow();
  m_view->setFocus();
  const Rect text = PageRect(Nth(kTagText));
  Use(kModeChange, kToolText);
  Click({text.left + 2, (text.top + text.bottom) / 2});
  ASSERT_TRUE(Edit().IsOpen());
  ASSERT_TRUE(m_view->hasFocus());
  // The edited text and what is around it, in the window: other parts of the window (the
  // layout buttons) may repaint on their own meanwhile.
  const QRect around = m_view->PageToClient(text).adjusted(-60, -60, 60, 60);
  auto shot = [&] { return m_view->grab(around).toImage().convertToFormat(QImage::Format_RGB32); };
  // The pixels that differ between two pictures, as their bounding box and count.
  auto differ = [](const QImage& a, const QImage& b, QRect* box) {
    int n = 0;
    *box = QRect();
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (a.pixel(x, y) != b.pixel(x, y)) {
          ++n;
          *box |= QRect(x, y, 1, 1);
        }
    return n;
  };
  // The window as it stands once the paints the click asked for are done (two pictures taken
  // one after the other the same).
  QRect box;
  QImage first = shot();
  for (int tries = 0; tries < 20; ++tries) {
    ViewHarness::Pump();
    const QImage again = shot();
    if (differ(first, again, &box) == 0) break;
    first = again;
  }
  QImage other = first;
  // Within two blinks the caret has gone (or come).
  for (int waited = 0; waited < 3000 && differ(first, other, &box) == 0; waited += 50) {
    QTest::qWait(50);
    other = shot();
  }
  ASSERT_GT(differ(first, other, &box), 0) << "the caret never blinked";
  EXPECT_LE(box.width(), 2) << "only the caret's line changes";
  EXPECT_GE(box.height(), 5);
  const QRect caret = box;
  // A key shows it at once, one letter further on: only the text's pixels are the same.
  Key(Qt::Key_Right);
  const QImage moved = shot();
  ASSERT_GT(differ(first, moved, &box), 0);
  EXPECT_GT(box.right(), caret.right() + 2) << "the caret stands after the first letter";
  EXPECT_LE(box.width(), caret.right() - caret.left() + 40) << "nothing but the caret changed";
  Key(Qt::Key_Escape);
  QApplication::setCursorFlashTime(flash);
}

// "Align Lyrics to the Left" belongs to the score of the window it is chosen in: verses typed
// in another score open beside it keep that score's own alignment, and a verse added after the
// choice in its own score takes it.
TEST_F(TextEditing, NewVersesFollowTheLyricAlignmentOfTheirOwnScore) {
  constexpr uint32_t kIdAlignLyricsLeft = 33130;
  auto leftAligned = [](CEMFDoc& doc) {
    return (ScoreDocSettings(doc.GetEditorHeader())[kVezScoreOptions] & 0x20) != 0;
  };
  const std::filesystem::path otherPath = m_dir / "beside.vez";
  std::filesystem::copy_file(m_path, otherPath);
  CEMFView* other = m_harness->Open(otherPath.string());
  ASSERT_TRUE(other && other != m_view);
  ASSERT_TRUE(Route(kIdAlignLyricsLeft)) << "chosen in the window opened last";
  ASSERT_TRUE(leftAligned(other->Document()));
  ASSERT_FALSE(leftAligned(Doc()));

  Use(kModeInsert, kToolLyric);
  Click(ColumnPoint(0));
  ASSERT_TRUE(Edit().IsOpen());
  Key(Qt::Key_End);
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Backspace);
  Type("Hap-py day_");
  Key(Qt::Key_Return);
  Type("Oh my");
  Key(Qt::Key_Escape);
  EXPECT_EQ(LyricOf(1), "|0Dpy|0Dmy") << "centred, as this score's option says";
  EXPECT_EQ(LyricOf(2), "|0Dday");

  // Now chosen in this score's window: the second verse of the third column, new, is aligned.
  for (CMDIChildWnd* child : m_harness->Frame().ChildFrames())
    if (child->GetActiveView() == m_view) m_harness->Frame().MdiArea()->setActiveSubWindow(child);
  ViewHarness::Pump();
  ASSERT_TRUE(Route(kIdAlignLyricsLeft));
  ASSERT_TRUE(leftAligned(Doc()));
  Click(ColumnPoint(1));
  ASSERT_TRUE(Edit().IsOpen());
  const Rect box = Edit().m_rcText;
  Key(Qt::Key_Escape);
  Click({(box.left + box.right) / 2, box.bottom + box.Height() / 2});
  ASSERT_EQ(Edit().m_nVerse, 1);
  Key(Qt::Key_End);
  Type(" so");
  Key(Qt::Key_Escape);
  EXPECT_EQ(LyricOf(2), "|0Dday|1Dso");
}

TEST_F(TextEditing, SyllableKeysAtTheEdgesOfTheRow) {
  Use(kModeInsert, kToolLyric);
  Enter(0);
  const int columns = Count(0, kTagChordColumn);
  ASSERT_GE(columns, 4);
  // "_" on the last column of the row extends its syllable to the staff's end and stays there.
  Click(ColumnPoint(columns - 1));
  ASSERT_EQ(Edit().m_nOffset, Nth(kTagChordColumn, columns - 1));
  Type("oh_");
  EXPECT_EQ(Edit().m_nOffset, Nth(kTagChordColumn, columns - 1));
  // Down on the last verse of the row makes no new verse.
  Key(Qt::Key_Down);
  EXPECT_EQ(Edit().m_nVerse, 0);
  Key(Qt::Key_Escape);
  EXPECT_EQ(LyricOf(columns - 1), "|0Boh");
  // Shift+Enter on a row whose columns hold eight verses adds none.
  Click(ColumnPoint(0));
  for (int v = 0; v < 8; ++v) {
    Type(QString("v%1").arg(v));
    if (v < 7) Key(Qt::Key_Return);
  }
  EXPECT_EQ(Edit().m_nVerse, 7);
  Key(Qt::Key_Return, Qt::ShiftModifier);
  Key(Qt::Key_Escape);
  EXPECT_EQ(
      CLyricText(CVrteCursor(&Ed(), kEditRow, Nth(kTagChordColumn, 0)).GetLyric(), kSyllableWordEnd).GetVerseCount(),
      8);
  EXPECT_EQ(GetRowVerseCount(Ed(), kEditRow), 8);
}

}  // namespace
}  // namespace vuvoze::test
