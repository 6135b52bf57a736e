// The GUI layer's command routing (active view, its document, child frame, main frame,
// application), update handlers, accelerators, numbered messages and dialog control ids.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <string>
#include <vector>

#include "platform/core/document.h"
#include "platform/gui/dialog.h"
#include "platform/gui/doctemplate.h"
#include "platform/gui/frame.h"
#include "platform/gui/winapp.h"

namespace vuvoze::test {
namespace {

std::vector<std::string> g_log;

// The view takes 100, the document 100-101, the child frame 100-102, the frame 100-103
// and the application 100-104; each logs the commands it runs.
class TestView : public CView {
 public:
  using CView::CView;
  bool OnCmdMsg(uint32_t id, CCmdUI* ui) override {
    if (id != 100) return false;
    if (!ui) g_log.push_back("view");
    return true;
  }
};

class TestDoc : public CDocumentBase, public CCmdTarget {
 public:
  bool OnCmdMsg(uint32_t id, CCmdUI* ui) override {
    if (id < 100 || id > 101) return false;
    if (!ui) g_log.push_back("document");
    return true;
  }
};

class TestChild : public CMDIChildWnd {
 public:
  using CMDIChildWnd::CMDIChildWnd;
  bool OnCmdMsg(uint32_t id, CCmdUI* ui) override {
    if (id < 100 || id > 102) return false;
    if (!ui) g_log.push_back("child");
    return true;
  }
};

class TestFrame : public CMDIFrameWnd {
 public:
  bool OnCmdMsg(uint32_t id, CCmdUI* ui) override {
    return DispatchCommand<TestFrame>(this, kTable, id, ui) || CMDIFrameWnd::OnCmdMsg(id, ui);
  }
  void OnFrameCommand(uint32_t id) { g_log.push_back("frame " + std::to_string(id)); }
  void OnUpdateDisabled(CCmdUI& ui) { ui.Enable(false); }
  void OnUpdateChecked(CCmdUI& ui) { ui.SetCheck(1); }
  static constexpr CommandEntry<TestFrame> kTable[] = {
      {100, 103, &TestFrame::OnFrameCommand, nullptr},
      {110, 112, &TestFrame::OnFrameCommand, &TestFrame::OnUpdateChecked},
      {120, 120, &TestFrame::OnFrameCommand, &TestFrame::OnUpdateDisabled},
  };
};

class TestApp : public CWinApp {
 public:
  bool OnCmdMsg(uint32_t id, CCmdUI* ui) override {
    if (id < 100 || id > 104) return false;
    if (!ui) g_log.push_back("application");
    return true;
  }
};

class RoutingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    app = std::make_unique<TestApp>();
    frame = new TestFrame;
    app->m_pMainWnd = frame;
    frame->resize(400, 300);
    frame->show();
    app->AddDocTemplate(std::make_unique<CDocTemplate>(
        129, [] { return std::make_unique<TestDoc>(); },
        [](CDocTemplate& t, CDocumentBase&) { return new TestChild(t); },
        [](CDocTemplate& t, CDocumentBase& d) { return new TestView(t, d); }));
  }
  void TearDown() override {
    app->RemoveAllTemplates();
    delete frame;
    app.reset();
  }
  std::unique_ptr<TestApp> app;
  TestFrame* frame = nullptr;
};

TEST_F(RoutingTest, FirstTargetInRoutingOrderTakesTheCommand) {
  ASSERT_NE(app->OpenDocumentFile(""), nullptr);
  ASSERT_NE(frame->GetActiveView(), nullptr);
  struct Case {
    uint32_t id;
    const char* taker;
  };
  const Case cases[] = {{100, "view"}, {101, "document"}, {102, "child"}, {103, "frame 103"}, {104, "application"}};
  for (const Case& c : cases) {
    g_log.clear();
    EXPECT_TRUE(frame->route(c.id)) << c.id;
    EXPECT_EQ(g_log, std::vector<std::string>{c.taker}) << c.id;
  }
  g_log.clear();
  EXPECT_FALSE(frame->route(105));
  EXPECT_TRUE(g_log.empty());
}

TEST_F(RoutingTest, WithoutAViewCommandsGoToTheFrameAndTheApplication) {
  EXPECT_TRUE(frame->route(100));
  EXPECT_EQ(g_log, std::vector<std::string>{"frame 100"});
}

// Closing a document hides its window and deletes it at the next turn of the event loop; in
// between, commands and their update handlers must not reach its view or document.
TEST_F(RoutingTest, TheWindowOfAClosedDocumentTakesNoCommand) {
  ASSERT_NE(app->OpenDocumentFile(""), nullptr);
  ASSERT_NE(frame->GetActiveView(), nullptr);
  app->Templates().front()->CloseAllDocuments();
  EXPECT_EQ(frame->GetActiveView(), nullptr);
  EXPECT_EQ(frame->MDIGetActive(), nullptr);
  CCmdUI state(100);
  EXPECT_TRUE(frame->RouteUpdate(100, state));
  EXPECT_TRUE(frame->route(100));
  EXPECT_EQ(g_log, std::vector<std::string>{"frame 100"});
}

TEST_F(RoutingTest, UpdateHandlersEnableCheckAndDisable) {
  QAction* ranged = frame->CreateCommandAction(111, "ranged", frame);
  QAction* disabled = frame->CreateCommandAction(120, "disabled", frame);
  QAction* nobody = frame->CreateCommandAction(999, "nobody", frame);
  QAction* plain = frame->CreateCommandAction(103, "plain", frame);
  // Items shown disabled before (as a bar's buttons are while no score is open): a handler
  // that only checks its item, or has no update rule, enables it again.
  ranged->setEnabled(false);
  plain->setEnabled(false);
  for (QAction* a : {ranged, disabled, nobody, plain}) frame->UpdateAction(a);
  EXPECT_TRUE(ranged->isEnabled());
  EXPECT_TRUE(ranged->isChecked());
  EXPECT_FALSE(disabled->isEnabled());
  EXPECT_FALSE(nobody->isEnabled());
  EXPECT_TRUE(plain->isEnabled());
  // A disabled command does not run, whoever asks.
  disabled->setEnabled(true);
  disabled->trigger();
  EXPECT_FALSE(frame->route(120));
  EXPECT_TRUE(g_log.empty());
  ranged->trigger();
  EXPECT_EQ(g_log, std::vector<std::string>{"frame 111"});
}

TEST_F(RoutingTest, AcceleratorsRouteTheirCommandAndTextFieldsKeepTheirKeys) {
  ASSERT_TRUE(frame->LoadAccelTable(128));
  QKeyEvent ctrlN(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier);
  QKeyEvent plainN(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier);
  // Ctrl+N is New VEZ (57600): nobody here handles it, yet the key is the accelerator's.
  EXPECT_TRUE(frame->TranslateAccelerator(&ctrlN));
  EXPECT_FALSE(frame->TranslateAccelerator(&plainN));
  EXPECT_TRUE(g_log.empty());

  QLineEdit edit;
  QWidget button;
  EXPECT_TRUE(IsTextEntryWidget(&edit));
  EXPECT_FALSE(IsTextEntryWidget(&button));
}

class Receiver : public QObject, public CMessageTarget {
 public:
  std::vector<uint32_t> got;
  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t) override {
    got.push_back(message);
    return intptr_t(wParam) * 2;
  }
  bool event(QEvent* e) override { return DeliverMessage(this, e) || QObject::event(e); }
};

TEST(Messages, PostedMessagesArriveInOrderAndAreDroppedForGoneWindows) {
  Receiver r;
  EXPECT_EQ(SendMessage(&r, 0x801, 21), 42);
  PostMessage(&r, 0x601);
  PostMessage(&r, 0x602);
  EXPECT_EQ(r.got.size(), 1u);
  QCoreApplication::sendPostedEvents(&r);
  EXPECT_EQ(r.got, (std::vector<uint32_t>{0x801, 0x601, 0x602}));

  auto* gone = new Receiver;
  PostMessage(gone, 0x603);
  delete gone;
  QCoreApplication::sendPostedEvents();  // must not reach the deleted receiver
  EXPECT_EQ(SendMessage(nullptr, 0x603), 0);
  QObject plain;
  EXPECT_EQ(SendMessage(&plain, 0x603), 0);
}

TEST(Dialogs, ControlsAreReachedByTheirIds) {
  CDialog dlg;
  auto* edit = new QLineEdit(&dlg);
  dlg.AddItem(1152, edit);
  EXPECT_EQ(dlg.item(1152), edit);
  EXPECT_EQ(dlg.Item<QLineEdit>(1152), edit);
  EXPECT_EQ(dlg.item(7), nullptr);
  dlg.SetDlgItemText(1152, "42");
  EXPECT_EQ(dlg.GetDlgItemText(1152).toStdString(), "42");
}

}  // namespace
}  // namespace vuvoze::test
