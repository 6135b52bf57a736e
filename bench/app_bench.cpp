// Start-up of the program: from starting the process to its main frame on screen, on Qt's
// offscreen platform, with fresh settings and data folders of the benchmark's own. The
// program reports the moment its frame is shown (VUVOZE_REPORT_STARTUP) and quits.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

#ifdef VUVOZE_EXE
// A private root for the program's settings, data, runtime and temporary folders.
struct BenchFolders {
  BenchFolders() {
    std::string pattern = (fs::temp_directory_path() / "vuvoze-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root = pattern;
    for (const char* sub : {"config", "data", "runtime", "tmp"}) {
      fs::create_directories(root / sub);
      fs::permissions(root / sub, fs::perms::owner_all, fs::perm_options::replace);
    }
  }
  ~BenchFolders() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
};

std::vector<std::string> Environment(const fs::path& root) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("XDG_", 0) == 0 || v.rfind("TMPDIR=", 0) == 0 || v.rfind("QT_QPA_PLATFORM=", 0) == 0) continue;
    env.push_back(v);
  }
  env.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
  env.push_back("XDG_DATA_HOME=" + (root / "data").string());
  env.push_back("XDG_RUNTIME_DIR=" + (root / "runtime").string());
  env.push_back("TMPDIR=" + (root / "tmp").string());
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("VUVOZE_REPORT_STARTUP=1");
  if (!std::getenv("SANE_CONFIG_DIR")) env.push_back("SANE_CONFIG_DIR=" VUVOZE_SOURCE_DIR "/tests/sane");
  return env;
}

// Runs the program once; returns the milliseconds until it reported its frame shown, or a
// negative value when it did not.
double StartOnce(const std::vector<std::string>& env) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(VUVOZE_EXE), nullptr};
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int rc = posix_spawn(&pid, VUVOZE_EXE, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return -1;
  }
  double ms = -1;
  std::string line;
  char c;
  while (::read(fds[0], &c, 1) == 1) {
    if (c != '\n') {
      line += c;
      continue;
    }
    if (line.rfind("main frame shown", 0) == 0) {
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      break;
    }
    line.clear();
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return ms;
}

// Manual time: process start to the frame shown, in milliseconds. The first iteration is
// the first start of a fresh configuration (it writes the desktop registration); later ones
// start with the settings the earlier runs left.
void BM_StartToMainFrameShown(benchmark::State& state) {
  BenchFolders folders;
  std::vector<std::string> env = Environment(folders.root);
  for (auto _ : state) {
    double ms = StartOnce(env);
    if (ms < 0) {
      state.SkipWithError("the program did not report its main frame");
      return;
    }
    state.SetIterationTime(ms / 1000.0);
  }
}
BENCHMARK(BM_StartToMainFrameShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
#endif

}  // namespace
