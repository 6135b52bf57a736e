// One running copy: a second start hands its file over and ends; a socket left by a crash
// does not stop the next start.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "app/single_instance.h"
#include "common/test_env.h"
#include "platform/core/files.h"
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

// Sets (or, with no value, removes) an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_old)
      ::setenv(m_name, m_old->c_str(), 1);
    else
      ::unsetenv(m_name);
  }

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

// A socket bound at path that a process of another user listens on: this process binds it
// (so that the socket file can be made in a folder of this user's own), and a child that
// has become the user nobody calls listen, which is what the peer's credentials report.
// Whatever a connection sends reaches Received(). Needs the right to change user.
class ForeignListener {
 public:
  static constexpr uid_t kNobody = 65534;

  explicit ForeignListener(const std::string& path) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(pipeFds[0]);
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::listen(fd, 4) != 0) ::_exit(1);
      char byte = 'L';
      if (::write(pipeFds[1], &byte, 1) != 1) ::_exit(1);  // listening
      for (;;) {
        const int c = ::accept(fd, nullptr, nullptr);
        if (c < 0) continue;
        char buf[256];
        ssize_t n;
        while ((n = ::read(c, buf, sizeof buf)) > 0)
          if (::write(pipeFds[1], buf, size_t(n)) != n) ::_exit(1);
        ::close(c);
      }
    }
    ::close(fd);
    ::close(pipeFds[1]);
    m_pipe = pipeFds[0];
    char byte = 0;
    m_listening = m_pid > 0 && ::read(m_pipe, &byte, 1) == 1 && byte == 'L';
  }
  ~ForeignListener() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    if (m_pipe >= 0) ::close(m_pipe);
  }
  bool Listening() const { return m_listening; }
  // What connections sent, once the listener is gone.
  std::string Received() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
      m_pid = -1;
    }
    std::string out;
    char buf[256];
    ssize_t n;
    while (m_pipe >= 0 && (n = ::read(m_pipe, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    return out;
  }

 private:
  pid_t m_pid = -1;
  int m_pipe = -1;
  bool m_listening = false;
};

// A temporary folder of a short path for the scope: without a runtime folder the socket
// lives below the temporary folder, and a local socket's path must stay within 107 bytes,
// which the test's own temporary folder, deep in the build folder, may not leave room for.
class ScopedShortTempFolder {
 public:
  ScopedShortTempFolder() : m_env("TMPDIR", MakeFolder()) {}
  ~ScopedShortTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
  }
  const std::filesystem::path& Path() const { return m_folder; }

 private:
  std::string MakeFolder() {
    std::string pattern = "/tmp/vt-XXXXXX";
    if (::mkdtemp(pattern.data())) m_folder = pattern;
    return m_folder.string();
  }
  std::filesystem::path m_folder;
  ScopedEnv m_env;
};

mode_t ModeOf(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(SingleInstanceTest, HandedOverNameIsOpenedWithoutItsQuotes) {
  ASSERT_TRUE(Start());
  auto file = MakeFile("handed over.vez");
  std::string quoted("\"");
  quoted.append(file.string()).append("\"");
  ASSERT_TRUE(CInstanceChannel().HandOver(quoted, kInProcessTimeoutMs));
  ASSERT_TRUE(WaitFor([&] { return App().CountOpenDocuments(kMaskScore) == 1; }));
  EXPECT_EQ(OpenScorePath(App()), file.string());
  // The receiver deleted its atom.
  EXPECT_EQ(AtomCount(), 0u);
}

TEST_F(SingleInstanceTest, WithoutARunningCopyNothingIsHandedOver) {
  EXPECT_FALSE(CInstanceChannel().HandOver("/nowhere.vez", 200));
}

TEST_F(SingleInstanceTest, SecondProgramStartHandsItsRelativeFileToTheRunningCopyAndEnds) {
  // With the runtime folder, and without it (the socket then lives in a private folder of
  // this user's own below the temporary folder).
  for (bool runtime : {true, false}) {
    SCOPED_TRACE(runtime ? "runtime folder" : "no runtime folder");
    std::optional<ScopedShortTempFolder> shortTemp;
    if (!runtime) shortTemp.emplace();
    ScopedEnv noRuntime("XDG_RUNTIME_DIR",
                        runtime ? std::optional<std::string>(std::getenv("XDG_RUNTIME_DIR")) : std::nullopt);
    ASSERT_TRUE(Start());
    auto file = MakeFile(runtime ? "second.vez" : "second without runtime.vez");
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!runtime) env.remove("XDG_RUNTIME_DIR");
    second.setProcessEnvironment(env);
    // Started from the file's folder with a relative name: the running copy, elsewhere,
    // must still get the right file.
    second.setWorkingDirectory(QString::fromStdString(m_dir.string()));
    second.start(VUVOZE_EXE, {QString::fromStdString(file.filename().string())});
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
    Stop();
  }
}

TEST_F(SingleInstanceTest, TheSocketLivesOnlyInAFolderOfThisUsersOwn) {
  namespace fs = std::filesystem;
  const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
  const ScopedShortTempFolder shortTemp;
  const fs::path fallback = files::TempFolder() / ("vuvoze-instance-" + std::to_string(::getuid()));
  const fs::path shared = MakeTempDir("shared-runtime");
  ::chmod(shared.c_str(), 0777);
  struct Case {
    const char* what;
    std::optional<std::string> runtime;
    fs::path folder;
  };
  const Case cases[] = {
      {"the runtime folder", runtime, runtime},
      {"no runtime folder", std::nullopt, fallback},
      {"an empty runtime folder name", std::string(), fallback},
      {"a runtime folder others can reach", shared.string(), fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv env("XDG_RUNTIME_DIR", c.runtime);
    const fs::path socket = CInstanceChannel::SocketPath();
    EXPECT_EQ(socket.parent_path(), c.folder);
    EXPECT_EQ(ModeOf(socket.parent_path()), 0700u);
  }

  // The private folder's place taken by a link, or by a folder others can reach: no socket
  // at all. The start goes on alone: it hands nothing over and does not listen.
  ScopedEnv env("XDG_RUNTIME_DIR", std::nullopt);
  fs::remove_all(fallback);
  fs::create_directory_symlink(shared, fallback);
  EXPECT_EQ(CInstanceChannel::SocketPath(), "");
  fs::remove(fallback);
  fs::create_directory(fallback);
  ::chmod(fallback.c_str(), 0755);
  EXPECT_EQ(CInstanceChannel::SocketPath(), "");
  EXPECT_FALSE(CInstanceChannel().HandOver("/some/score.vez", 200));
  auto file = MakeFile("alone.vez");
  auto options = DefaultOptions();
  options.args = {file.string()};
  ASSERT_TRUE(Start(options));
  EXPECT_EQ(OpenScorePath(App()), file.string());
  EXPECT_TRUE(Frame().isVisible());
  EXPECT_TRUE(fs::is_empty(shared)) << "no socket was made in the shared folder";
  Stop();
  ::chmod(fallback.c_str(), 0700);

  // A temporary folder so deep that no socket path fits below it: no socket either.
  fs::path deep = shortTemp.Path();
  while (deep.string().size() < sizeof(sockaddr_un::sun_path)) deep /= "deeper";
  fs::create_directories(deep);
  ScopedEnv deepTemp("TMPDIR", deep.string());
  EXPECT_EQ(CInstanceChannel::SocketPath(), "");
  EXPECT_FALSE(CInstanceChannel().Listen([](const std::string&) {}));
}

TEST_F(SingleInstanceTest, WhatIsNotACopyOfThisUserAtTheSocketMakesTheSecondStartTheFirstCopy) {
  // A plain file, a listener that fails the credentials check (this process's own, with the
  // start told to expect another user), and, where this process may change user, a real
  // listener of another user. The start tells none of them its file, opens the file itself,
  // shows it, and takes the socket's place for later starts.
  enum class Kind { kPlainFile, kFailsTheCheck, kAnotherUser };
  for (Kind kind : {Kind::kPlainFile, Kind::kFailsTheCheck, Kind::kAnotherUser}) {
    SCOPED_TRACE(int(kind));
    const std::string path = CInstanceChannel::SocketPath();
    ASSERT_FALSE(path.empty());
    std::filesystem::remove(path);
    CInstanceChannel ownListener;
    std::vector<std::string> heard;
    std::unique_ptr<ForeignListener> foreign;
    auto options = DefaultOptions();
    switch (kind) {
      case Kind::kPlainFile:
        std::ofstream(path) << "not a socket";
        break;
      case Kind::kFailsTheCheck:
        ASSERT_TRUE(ownListener.Listen([&](const std::string& text) { heard.push_back(text); }));
        options.instanceOwner = ::getuid() + 1;
        break;
      case Kind::kAnotherUser:
        foreign = std::make_unique<ForeignListener>(path);
        if (!foreign->Listening()) {
          std::filesystem::remove(path);
          std::cout << "[   NOTE   ] no listener of another user: this process may not change user\n";
          continue;
        }
        break;
    }
    auto file = MakeFile("opened by itself.vez");
    options.args = {file.string()};
    const bool started = Start(options);
    WaitFor([] { return false; }, 100);  // the in-process listener would hear by now
    EXPECT_TRUE(heard.empty());
    if (foreign) {
      EXPECT_EQ(foreign->Received(), "") << "another user was told the file's name";
    }
    EXPECT_TRUE(started) << "the start was handed over";
    if (!started) continue;
    EXPECT_EQ(App().CountOpenDocuments(kMaskScore), 1);
    EXPECT_EQ(OpenScorePath(App()), file.string());
    EXPECT_TRUE(Frame().isVisible());
    if (kind != Kind::kFailsTheCheck) {
      // Later starts reach this copy.
      auto later = MakeFile("later.vez");
      EXPECT_TRUE(CInstanceChannel().HandOver(later.string(), kInProcessTimeoutMs));
      EXPECT_TRUE(WaitFor([&] { return App().CountOpenDocuments(kMaskScore) == 2; }));
    }
    Stop();
    ownListener.Close();
  }
}

TEST_F(SingleInstanceTest, TheRunningCopyHearsOnlyStartsOfItsOwnUser) {
  // A listener that expects another user refuses this user's start, which then goes on as
  // the first copy.
  CInstanceChannel listener(::getuid() + 1);
  std::vector<std::string> heard;
  ASSERT_TRUE(listener.Listen([&](const std::string& text) { heard.push_back(text); }));
  std::atomic<bool> handedOver = true, done = false;
  std::thread start([&] {
    handedOver = CInstanceChannel().HandOver("/secret/score.vez", 5000);
    done = true;
  });
  EXPECT_TRUE(WaitFor([&] { return done.load(); }, 10000));
  start.join();
  WaitFor([] { return false; }, 50);
  EXPECT_FALSE(handedOver);
  EXPECT_TRUE(heard.empty());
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
  ASSERT_TRUE(CInstanceChannel().HandOver(file.string(), kInProcessTimeoutMs));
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
