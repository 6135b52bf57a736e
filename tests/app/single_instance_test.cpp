// One running copy: a second start hands its file over and ends; a socket left by a crash
// does not stop the next start.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cstring>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "app/single_instance.h"
#include "platform/gui/doctemplate.h"

namespace vuvoze::test {
namespace {

using SingleInstanceTest = AppTest;

// In these tests the running copy is this process: it answers only once the test returns to
// the event loop, so the hand-over does not wait long for the answer.
constexpr int kInProcessTimeoutMs = 200;

std::string OpenScorePath(CNoteweaveApp& app) {
  CDocTemplate* t = app.GetDocTemplate(kMaskScore);
  return t && t->CountDocuments() ? t->Documents().back()->GetPathName() : std::string();
}

TEST_F(SingleInstanceTest, HandedOverNameIsOpenedWithoutItsQuotes) {
  ASSERT_TRUE(Start());
  auto file = MakeFile("handed over.vez");
  std::string quoted("\"");
  quoted.append(file.string()).append("\"");
  ASSERT_TRUE(CInstanceChannel::HandOver(quoted, kInProcessTimeoutMs));
  ASSERT_TRUE(WaitFor([&] { return App().CountOpenDocuments(kMaskScore) == 1; }));
  EXPECT_EQ(OpenScorePath(App()), file.string());
  // The receiver deleted its atom.
  EXPECT_EQ(AtomCount(), 0u);
}

TEST_F(SingleInstanceTest, WithoutARunningCopyNothingIsHandedOver) {
  EXPECT_FALSE(CInstanceChannel::HandOver("/nowhere.vez", 200));
}

TEST_F(SingleInstanceTest, SecondProgramStartHandsItsRelativeFileToTheRunningCopyAndEnds) {
  ASSERT_TRUE(Start());
  auto file = MakeFile("second.vez");
  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  second.setProcessEnvironment(env);
  // Started from the file's folder with a relative name: the running copy, elsewhere, must
  // still get the right file.
  second.setWorkingDirectory(QString::fromStdString(m_dir.string()));
  second.start(VUVOZE_EXE, {"second.vez"});
  ASSERT_TRUE(second.waitForStarted(5000));
  ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000))
      << second.readAllStandardError().toStdString();
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(WaitFor([&] { return App().CountOpenDocuments(kMaskScore) == 1; }));
  EXPECT_EQ(OpenScorePath(App()), file.string());
  // The second copy wrote no settings of its own over the running copy's (its profile is
  // the environment's default file; this test's copy uses its own).
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Orvanel/Vuvoze.ini"));
}

TEST_F(SingleInstanceTest, SocketLeftByACrashedCopyIsReplaced) {
  std::string path = CInstanceChannel::SocketPath();
  // A socket file that nobody listens on, as a crash leaves it.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, path.c_str());
  ::unlink(path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  ASSERT_TRUE(std::filesystem::exists(path));

  ASSERT_TRUE(Start());
  auto file = MakeFile("after crash.vez");
  ASSERT_TRUE(CInstanceChannel::HandOver(file.string(), kInProcessTimeoutMs));
  ASSERT_TRUE(WaitFor([&] { return App().CountOpenDocuments(kMaskScore) == 1; }));
  EXPECT_EQ(OpenScorePath(App()), file.string());
}

TEST(AtomTable, TextsKeepTheirAtomsUntilDeletedAndAreCutToTheAskedLength) {
  uint16_t a = AddAtom("first");
  uint16_t b = AddAtom("second");
  EXPECT_NE(a, b);
  EXPECT_GE(a, 0xC000);
  EXPECT_EQ(GetAtomName(b, 3), "sec");
  DeleteAtom(a);
  EXPECT_EQ(GetAtomName(a, 100), "");
  EXPECT_EQ(GetAtomName(b, 100), "second");
  DeleteAtom(b);
}

}  // namespace
}  // namespace vuvoze::test
