// The timing library and the scanner check as start-up uses them, and the keys of the
// program's modeless windows.

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "platform/gui/dialog.h"
#include "platform/scan/scanner_check.h"
#include "platform/timing/clock.h"
#include "platform/timing/timing_library.h"

namespace vuvoze::test {
namespace {

TEST(TimingLibrary, TheProgramsLibraryStartsWithoutAnyDeviceAndRunsItsThread) {
  CTimingLibrary& lib = CTimingLibrary::Instance();
  UnloadMidiTimerDll();
  ASSERT_TRUE(LoadMidiTimerDll());
  EXPECT_TRUE(IsMidiTimerLoaded());
  EXPECT_FALSE(lib.IsManualClock());
  // Commands reach the timing thread and come back done: the play position it publishes
  // is the one just set.
  lib.GoToTime(1234, nullptr, 0, 1);
  EXPECT_EQ(lib.PlayPosition(), 1234);
  BufferHandle buffer = lib.AllocCircularBuffer(4);
  ASSERT_NE(buffer, 0u);
  EXPECT_TRUE(lib.PutEvent(buffer, PlaybackRecord{1, 0x90, 0x80, kNoReference, kNoReference}));
  EXPECT_FALSE(lib.IsBufEmpty(buffer));
  lib.FreeCircularBuffer(buffer);
  EXPECT_TRUE(lib.IsBufEmpty(buffer)) << "a freed handle names no buffer";
  // Opening twice keeps the one library; closing is safe twice.
  int opened = lib.OpenCount();
  EXPECT_TRUE(LoadMidiTimerDll());
  EXPECT_EQ(lib.OpenCount(), opened);
  UnloadMidiTimerDll();
  UnloadMidiTimerDll();
  EXPECT_FALSE(IsMidiTimerLoaded());
  ASSERT_TRUE(LoadMidiTimerDll());
  lib.GoToTime(77, nullptr, 0, 1);
  EXPECT_EQ(lib.PlayPosition(), 77) << "a reopened library runs a new thread";
}

TEST(Clock, ElapsedSecondsNeverWrapAndNeverGoNegative) {
  const uint64_t day50 = 50ull * 24 * 3600 * 1000;  // past the 32-bit millisecond range
  EXPECT_EQ(ElapsedWholeSeconds(day50, day50 + 61'999), 61u);
  EXPECT_EQ(ElapsedWholeSeconds(100, 50), 0u);
  uint64_t a = TickCount64();
  EXPECT_GE(TickCount64(), a);
}

TEST(ScannerCheck, SaneLoadsWithTheTestBackendAndAMissingLibraryIsReported) {
  scan::SaneStatus ok = scan::CheckSane();
  EXPECT_TRUE(ok.available) << ok.error;
  EXPECT_EQ(ok.versionMajor, 1);
  scan::SaneStatus missing = scan::CheckSane("libsane-not-there.so.9");
  EXPECT_FALSE(missing.available);
  EXPECT_FALSE(missing.error.empty());
}

using ScannerFlagTest = AppTest;

TEST_F(ScannerFlagTest, ScanningIsOfferedOnlyWhenSaneInitialises) {
  ASSERT_TRUE(Start());
  EXPECT_NE(App().m_dwFlags & kFlagScanner, 0u);
  Stop();
  auto options = DefaultOptions();
  options.saneLibrary = "libsane-not-there.so.9";
  ASSERT_TRUE(Start(options));
  EXPECT_EQ(App().m_dwFlags & kFlagScanner, 0u);
}

// A modeless window of the program: it offers its keys to the application first.
class ModelessWindow : public CDialog {
 public:
  ModelessWindow() {
    edit = new QLineEdit(this);
    button = new QPushButton("Close", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit);
    layout->addWidget(button);
    edit->installEventFilter(this);
    button->installEventFilter(this);
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && CNoteweaveApp::Get() &&
        CNoteweaveApp::Get()->TranslateDialogKey(o, static_cast<QKeyEvent*>(e)))
      return true;
    return CDialog::eventFilter(o, e);
  }
  QLineEdit* edit;
  QPushButton* button;
};

class KeyCounter : public QObject {
 public:
  int keys = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) ++keys;
    return false;
  }
};

using ModelessKeysTest = AppTest;

TEST_F(ModelessKeysTest, KeysTypedIntoAModelessTextFieldStayThereOthersReachTheScore) {
  ASSERT_TRUE(Start());
  ASSERT_NE(App().OpenDocumentFile(MakeFile("keys.vez").string()), nullptr);
  CView* view = App().GetActiveView();
  ASSERT_NE(view, nullptr);
  KeyCounter counter;
  view->installEventFilter(&counter);

  ModelessWindow window;
  window.Create();
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QCoreApplication::sendEvent(window.edit, &a);
  EXPECT_EQ(window.edit->text().toStdString(), "a");
  EXPECT_EQ(counter.keys, 0);
  // F1 typed into the text field is not Reset Tools and Palettes either.
  QWidget* console = Frame().GetBar(IDR_MINI_CONSOLE);
  console->hide();
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QCoreApplication::sendEvent(window.edit, &f1);
  EXPECT_FALSE(console->isVisible());

  // On the button, a plain key goes on to the score view, and F1 is the accelerator.
  QCoreApplication::sendEvent(window.button, &a);
  EXPECT_EQ(counter.keys, 1);
  QCoreApplication::sendEvent(window.button, &f1);
  EXPECT_TRUE(console->isVisible());
  view->removeEventFilter(&counter);
}

}  // namespace
}  // namespace vuvoze::test
