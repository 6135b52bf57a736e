// The Help menu's information dialogs: links that open their address only for a click that
// ends on them, the About dialog's chime (quiet with Shift, tried again once the sequence has
// let the sound device go, replayed by Shift+OK), the dealers list scrolled inside its window,
// and the publisher's pages kept scrambled in the string table.

#include <QAbstractSlider>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPalette>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "app/about_dlg.h"
#include "app/app_fixture.h"
#include "app/dealers_dlg.h"
#include "app/mainframe.h"
#include "app/publisher_dlg.h"
#include "platform/core/resources.h"
#include "platform/gui/hyperlink.h"

namespace vuvoze::test {
namespace {

// Hands the event straight to the widget, so a release at a point outside it still arrives there,
// as it would with the mouse captured. On release the set of held buttons is empty, since Qt
// reports the state after the event.
void Mouse(QWidget* w, QEvent::Type type, QPoint at) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Each case presses in the middle of a fresh control and lets go at its own point. A set link is
// opened as given; without one the text itself serves, a mail text with mailto: put in front and a
// web text unchanged.
TEST(HyperLink, OpensItsAddressOnlyForAClickThatEndsOnIt) {
  struct Case {
    const char* name;
    const char* text;
    const char* link;  // null: none set
    QPoint release;    // relative to the control of 100 x 20
    const char* opened;  // null: nothing
  };
  // For a control of 100 x 20, {1, 1} and {99, 19} are still inside, the latter being its last
  // pixel, while {101, 10} and {50, -1} are just outside.
  const Case cases[] = {
      {"its link", "Online store", "https://store.example", {50, 10}, "https://store.example"},
      {"a mail text", "sales@shop.example", nullptr, {1, 1}, "mailto:sales@shop.example"},
      {"a plain text unchanged", "www.shop.example", nullptr, {99, 19}, "www.shop.example"},
      {"released beside it", "Online store", "https://store.example", {101, 10}, nullptr},
      {"released above it", "sales@shop.example", nullptr, {50, -1}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedUi ui;
    ScopedUserInterface scope{ui};
    CHyperLink link(c.text);
    link.resize(100, 20);
    if (c.link) link.SetLink(c.link);
    Mouse(&link, QEvent::MouseButtonPress, {50, 10});
    EXPECT_TRUE(link.IsPressed());
    Mouse(&link, QEvent::MouseButtonRelease, c.release);
    // The pressed state must end with any release, also one that opens nothing, or the control
    // would stay pressed after a cancelled click.
    EXPECT_FALSE(link.IsPressed());
    if (c.opened)
      EXPECT_EQ(ui.OpenedAddresses(), std::vector<std::string>{c.opened});
    else
      EXPECT_TRUE(ui.OpenedAddresses().empty());
  }
  // A release without a press on the control opens nothing.
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
  CHyperLink link("sales@shop.example");
  link.resize(100, 20);
  Mouse(&link, QEvent::MouseButtonRelease, {50, 10});
  EXPECT_TRUE(ui.OpenedAddresses().empty());
}

// The chime as a script: which plays succeed, and what the dialog asked for.
class ScriptedSound final : public IAboutSound {
 public:
  std::vector<bool> answers;  // Play's answers in turn; true once they run out
  bool playingMidi = false;
  std::vector<std::string> calls;

  bool Play() override {
    // Answers are used up from the front, and an empty list means success, so a case lists only
    // the plays it cares about.
    const bool ok = answers.empty() ? true : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    calls.push_back(ok ? "play" : "play failed");
    return ok;
  }
  void Stop() override { calls.push_back("stop"); }
  // Tells whether a sequence was playing and marks it as stopped. The dialog's later resume hangs
  // on this answer: a pause that returns false must not lead to one.
  bool PauseMidi() override {
    calls.push_back("pause");
    const bool was = playingMidi;
    playingMidi = false;
    return was;
  }
  void ReleaseMidiOutputs() override { calls.push_back("release"); }
  void ResumeMidi() override { calls.push_back("resume"); }
};

using Calls = std::vector<std::string>;

// A failed first play must be followed by pause, release and exactly one more try. The stops at
// closing come even when nothing was played, and resume follows only where the pause found a
// sequence playing: the third case has it, the fourth does not. With Shift held the playing
// sequence is not touched at all.
TEST(AboutChime, PlaysUnlessShiftIsHeldAndTriesOnceMoreAfterTheSequenceLetsTheDeviceGo) {
  struct Case {
    const char* name;
    Qt::KeyboardModifiers keys;
    std::vector<bool> answers;
    bool midiPlaying;
    Calls opened;  // after the dialog's initialisation
    Calls closed;  // what closing added
  };
  const Case cases[] = {
      {"plays", Qt::NoModifier, {true}, false, {"play"}, {"stop", "stop"}},
      {"quiet with Shift", Qt::ShiftModifier, {}, true, {}, {"stop", "stop"}},
      {"busy device, sequence playing", Qt::NoModifier, {false, true}, true,
       {"play failed", "pause", "release", "play"}, {"stop", "stop", "resume"}},
      {"busy twice: silent", Qt::NoModifier, {false, false}, false,
       {"play failed", "pause", "release", "play failed"}, {"stop", "stop"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSound sound;
    sound.answers = c.answers;
    sound.playingMidi = c.midiPlaying;
    // The dialog gets a function that reads this variable by reference, so the test can press and
    // release Shift while the dialog is open.
    Qt::KeyboardModifiers keys = c.keys;
    {
      // Held in a block of its own so that the dialog is destroyed before the closing calls are
      // compared; sound and keys are declared outside because the dialog uses them to its end.
      auto dlg = std::make_unique<CAboutDlg>(AboutFacts{}, nullptr, &sound, [&] { return keys; });
      dlg->show();  // initialises it
      EXPECT_EQ(sound.calls, c.opened);
      // Emptied here so that the second comparison sees only what closing adds.
      sound.calls.clear();
      keys = Qt::NoModifier;
      static_cast<QDialog*>(dlg.get())->reject();  // Escape or the close box: Cancel
      EXPECT_FALSE(dlg->isVisible());
      // Cancel stops the chime; the dialog's end stops it again and resumes a paused sequence.
    }
    EXPECT_EQ(sound.calls, c.closed);
  }
}

// With Shift, OK stops the running chime before it plays it anew and leaves the dialog open; the
// same button without Shift then closes it with IDC_OK.
TEST(AboutChime, ShiftOkReplaysTheChimeAndKeepsTheDialogOpen) {
  ScriptedSound sound;
  Qt::KeyboardModifiers keys = Qt::NoModifier;
  CAboutDlg dlg(AboutFacts{}, nullptr, &sound, [&] { return keys; });
  dlg.show();
  // Drops the play made when the dialog opened, which would otherwise head the list compared
  // below.
  sound.calls.clear();
  keys = Qt::ShiftModifier;
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(sound.calls, (Calls{"stop", "play"}));
  EXPECT_TRUE(dlg.isVisible());
  keys = Qt::NoModifier;
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), IDC_OK);
}

TEST(AboutDialog, LinksLeadToTheStoreAndTheWebSite) {
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
  CAboutDlg dlg(AboutFacts{}, nullptr, nullptr, [] { return Qt::KeyboardModifiers(); });
  ASSERT_NE(dlg.Link(CAboutDlg::IDC_STORE), nullptr);
  ASSERT_NE(dlg.Link(CAboutDlg::IDC_WEB), nullptr);
  EXPECT_EQ(dlg.Link(CAboutDlg::IDC_STORE)->Target(), LoadString(63026));
  EXPECT_EQ(dlg.Link(CAboutDlg::IDC_WEB)->Target(), LoadString(63027));
  // Without this, the two checks above would also pass if the links were swapped between equal
  // strings or both strings were missing.
  EXPECT_NE(LoadString(63026), LoadString(63027));
}

// The pictures are drawn in the colours of the scheme the dialog opens in: under two schemes
// each picture holds its scheme's face and text colours and nothing of the other's; the upper
// picture stands a fifth of its height below its place.
TEST(AboutDialog, ThePicturesTakeTheColoursOfTheScheme) {
  // Builds a palette from four colours; Mid is derived from dark, a fifth brighter, and Base
  // repeats light.
  auto scheme = [](QColor face, QColor text, QColor light, QColor dark) {
    QPalette pal;
    pal.setColor(QPalette::Window, face);
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Light, light);
    pal.setColor(QPalette::Dark, dark);
    pal.setColor(QPalette::Mid, dark.lighter(120));
    pal.setColor(QPalette::Base, light);
    return pal;
  };
  const QPalette schemes[] = {scheme(QColor(212, 208, 200), QColor(0, 0, 0), QColor(255, 255, 255), QColor(128, 128, 128)),
                              scheme(QColor(40, 44, 60), QColor(250, 240, 120), QColor(90, 96, 120), QColor(10, 10, 20))};
  // Counts exact matches only, so pixels blended by antialiasing count for neither scheme.
  auto count = [](const QImage& image, QColor colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
    return n;
  };
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const QPalette& own = schemes[i];
    const QPalette& other = schemes[1 - i];
    // The palette is set before show, because show initialises the dialog and the pictures are
    // drawn in the colours found then.
    CAboutDlg dlg(AboutFacts{}, nullptr, nullptr, [] { return Qt::ShiftModifier; });
    dlg.setPalette(own);
    dlg.show();
    for (int id : {CAboutDlg::IDC_PICTURE, CAboutDlg::IDC_PICTURE_2}) {
      auto* label = dlg.Item<QLabel>(id);
      ASSERT_TRUE(label);
      const QImage picture = label->pixmap().toImage();
      ASSERT_FALSE(picture.isNull()) << id;
      EXPECT_GT(count(picture, own.color(QPalette::Window)), 0) << id;
      // More than 20 pixels are asked for, so that a few stray dots in the text colour do not pass
      // as a drawing.
      EXPECT_GT(count(picture, own.color(QPalette::WindowText)), 20) << id;
      EXPECT_EQ(count(picture, other.color(QPalette::Window)), 0) << id;
      EXPECT_EQ(count(picture, other.color(QPalette::WindowText)), 0) << id;
    }
    auto* upper = dlg.Item<QLabel>(CAboutDlg::IDC_PICTURE);
    EXPECT_EQ(upper->contentsMargins().top(), upper->pixmap().height() / 5);
  }
}

// First checks the links, then walks the scroll bar through a sequence in which each step starts
// where the last one ended.
TEST(DealersDialog, FiftyTwoLinksAndTheScrollingStopsAtBothEnds) {
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
  CDealersDlg dlg(nullptr);
  dlg.show();
  CDealersList* panel = dlg.Panel();
  ASSERT_EQ(panel->LinkCount(), 52);
  EXPECT_EQ(panel->Link(CDealersList::kUnusedId), nullptr);
  // A set drops duplicates, so a size of 52 after 52 insertions proves that no two links share a
  // target.
  std::set<std::string> targets;
  for (int id = CDealersList::kFirstLink; id <= CDealersList::kLastLink; ++id) {
    // This id lies within the range of link ids but has no control, as checked above.
    if (id == CDealersList::kUnusedId) continue;
    CHyperLink* link = panel->Link(id);
    ASSERT_NE(link, nullptr) << id;
    targets.insert(link->Target());
  }
  EXPECT_EQ(targets.size(), 52u) << "every link leads somewhere of its own";
  EXPECT_TRUE(targets.count("mailto:sales@orvanel.example")) << "a mail address opens as mail";
  EXPECT_TRUE(dlg.item(CDealersDlg::IDC_NOTE)->isHidden());

  // The furthest scroll position is the panel's height less one page step. The lower bound of 1000
  // leaves room for the line and page steps below, which reach 104, without touching the end.
  const int end = panel->height() - CDealersDlg::kPageStep;
  ASSERT_GT(end, 1000) << "the list is far taller than its window";
  EXPECT_EQ(dlg.ScrollBar()->maximum(), end);
  EXPECT_EQ(dlg.ScrollBar()->minimum(), 0);

  struct Step {
    int action;
    int thumb;
    int position;  // expected after the step
  };
  // The positions run 0, 4, 104, 4, end - 2 and then end three times. The thumb is put at end - 2
  // because a line of 4 from there would overshoot by 2 and has to be cut to the end; the last
  // step does the same for a thumb dragged 500 too far.
  const Step steps[] = {
      {QAbstractSlider::SliderSingleStepSub, 0, 0},                    // stops at the top
      {QAbstractSlider::SliderSingleStepAdd, 0, 4},                    // a line is 4 pixels
      {QAbstractSlider::SliderPageStepAdd, 0, 104},                    // a page 100
      {QAbstractSlider::SliderPageStepSub, 0, 4},
      {QAbstractSlider::SliderMove, end - 2, end - 2},                 // the thumb goes where put
      {QAbstractSlider::SliderSingleStepAdd, 0, end},                  // stops at the end
      {QAbstractSlider::SliderSingleStepAdd, 0, end},
      {QAbstractSlider::SliderMove, end + 500, end},
  };
  for (const Step& s : steps) {
    dlg.Scroll(s.action, s.thumb);
    EXPECT_EQ(dlg.ScrollBar()->value(), s.position) << s.action;
    EXPECT_EQ(panel->y(), -s.position) << "the panel moves up by the position";
  }
}

// Applying the scrambling twice must give the text back, with a backslash, a tilde and a letter
// beyond ASCII among the samples. The last check feeds in scrambled text and gets readable text
// with escapes, which shows that PublisherStringSource applies the scrambling itself before it
// writes the escapes.
TEST(PublisherPages, ScramblingIsItsOwnInverseAndLeavesLineBreaks) {
  const QString text = "Back\\slash, line\r\nend and ~ high: \u00e9";
  const QString scrambled = ScramblePublisherText(text);
  EXPECT_NE(scrambled, text);
  EXPECT_EQ(ScramblePublisherText(scrambled), text);
  // Scrambling may not produce control characters other than the line breaks, which stay where
  // they were.
  for (QChar c : scrambled) EXPECT_TRUE(c.unicode() > 31 || c == '\r' || c == '\n');
  EXPECT_EQ(scrambled.indexOf("\r\n"), text.indexOf("\r\n"));
  // As string-table source the escapes are written out.
  EXPECT_EQ(PublisherStringSource(ScramblePublisherText("a\\b\r\nc")), "a\\\\b\\r\\nc");
}

// Collects the text and caption of every page first, then compares them with strings 240 to 244,
// one for each page. The caption changes at the third page (246), and the last page has its own
// (247).
TEST(PublisherPages, NextWalksFivePagesAndTheLastCloses) {
  CPublisherDlg dlg(nullptr);
  dlg.show();
  std::vector<QString> pages;
  std::vector<QString> captions;
  // The first page is already there when the dialog opens, so the loop starts at 1 and calls
  // OnNext one time fewer than there are pages.
  pages.push_back(dlg.Text()->toPlainText());
  captions.push_back(dlg.windowTitle());
  for (int i = 1; i < CPublisherDlg::kPages; ++i) {
    dlg.OnNext();
    pages.push_back(dlg.Text()->toPlainText());
    captions.push_back(dlg.windowTitle());
  }
  for (int i = 0; i < CPublisherDlg::kPages; ++i) {
    // The stored strings break lines with CR LF while the text control returns plain LF, so the
    // expected text is converted before comparing.
    EXPECT_EQ(pages[i].toStdString(),
              ScramblePublisherText(QString::fromStdString(LoadString(240 + i))).replace("\r\n", "\n").toStdString())
        << "page " << i << " unscrambled";
    EXPECT_TRUE(pages[i].contains(' ')) << "readable words, not the stored form";
  }
  EXPECT_EQ(captions[1], captions[0]);
  EXPECT_EQ(captions[2].toStdString(), LoadString(246));
  EXPECT_EQ(captions[4].toStdString(), LoadString(247));
  EXPECT_EQ(dlg.GetDlgItemText(IDC_OK), "OK") << "the last page's button closes";
  EXPECT_TRUE(dlg.isVisible());
  // One more step from the last page ends the dialog as OK instead of wrapping round to the first.
  dlg.OnNext();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), IDC_OK);
}

// The double click has to leave the same string in the clipboard and in the text control, where it
// is also selected.
TEST(PublisherPages, ShiftDoubleClickCopiesThePageAsStringTableSource) {
  CPublisherDlg dlg(nullptr);
  dlg.show();
  // A QPlainTextEdit gets its mouse events through its viewport, so the event is sent there and
  // not to the control itself.
  QWidget* text = dlg.Text()->viewport();
  QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(5, 5), text->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(text, &e);
  // The stored page is unscrambled first, since PublisherStringSource scrambles its input again;
  // the result is the stored form with its escapes written out.
  const QString expected = PublisherStringSource(ScramblePublisherText(QString::fromStdString(LoadString(240))));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
  EXPECT_EQ(dlg.Text()->toPlainText(), expected);
  EXPECT_TRUE(dlg.Text()->textCursor().hasSelection());
  EXPECT_TRUE(expected.contains("\\r\\n")) << "the page's line breaks written as escapes";
}

using HelpDealersTest = AppTest;

// Reaches the dealers list in two ways: by its own command 32948, which must also be enabled, and
// by the button in the About dialog opened by command 57664.
TEST_F(HelpDealersTest, HelpDealersAndTheAboutDialogsButtonShowTheDealersList) {
  ASSERT_TRUE(Start());
  CCmdUI ui(32948);
  ASSERT_TRUE(Frame().RouteUpdate(32948, ui));
  EXPECT_TRUE(ui.m_bEnabled);
  // The function runs on the open dialog and has to end it, or the command would keep waiting in
  // the modal dialog.
  EXPECT_TRUE(RouteWithDialog<CDealersDlg>(32948, [](CDealersDlg& d) {
    EXPECT_EQ(d.Panel()->LinkCount(), 52);
    d.EndDialog(IDC_CANCEL);
  }));

  // Set only inside the timer's function; if no dealers dialog came up, the cast there would give
  // null and only this flag would show it.
  bool dealersSeen = false;
  EXPECT_TRUE(RouteWithDialog<CAboutDlg>(57664, [&](CAboutDlg& about) {
    // Queued before the click, because the click does not return while the dealers dialog is open;
    // the timer fires in that dialog's own event loop and ends it, after which the About dialog
    // can be ended too.
    QTimer::singleShot(0, [&] {
      if (auto* d = dynamic_cast<CDealersDlg*>(QApplication::activeModalWidget())) {
        dealersSeen = true;
        d->EndDialog(IDC_OK);
      }
    });
    about.Item<QPushButton>(CAboutDlg::IDC_DEALERS)->click();
    about.EndDialog(IDC_OK);
  }));
  EXPECT_TRUE(dealersSeen);
}

}  // namespace
}  // namespace vuvoze::test
