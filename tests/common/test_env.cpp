#include "common/test_env.h"

#include <dlfcn.h>
#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <system_error>

extern char** environ;

namespace fs = std::filesystem;

namespace vuvoze::test {
namespace {

fs::path g_root;
bool g_runByCTest = false;
std::map<std::string, std::string> g_startingEnvironment;
constexpr const char* kCTestArgument = "--vuvoze-run-by-ctest";

fs::path BaseFolder() {
  if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) return tmp;
  return "/tmp";
}

void SetEnv(const char* name, const fs::path& value) { ::setenv(name, value.c_str(), 1); }

// SANE and its test backend keep a few buffers to the end, and both are unloaded before the
// address sanitizer's leak check, whose report then names no library its suppressions could
// match. Kept loaded, their frames name them.
void KeepSaneLoadedForTheLeakCheck() {
#if defined(__SANITIZE_ADDRESS__)
  ::dlopen("libsane.so.1", RTLD_NOW | RTLD_NODELETE);
  for (const char* dir : {"/usr/lib/x86_64-linux-gnu/sane", "/usr/lib/aarch64-linux-gnu/sane", "/usr/lib64/sane",
                          "/usr/lib/sane"})
    if (::dlopen((std::string(dir) + "/libsane-test.so.1").c_str(), RTLD_NOW | RTLD_NODELETE)) break;
#endif
}

struct RootRemover {
  ~RootRemover() {
    if (!g_root.empty() && !std::getenv("VUVOZE_KEEP_TEST_FILES")) {
      std::error_code ec;
      fs::remove_all(g_root, ec);
    }
  }
} g_remover;

}  // namespace

const fs::path& ProcessRoot() { return g_root; }

fs::path MakeTempDir(const std::string& name) {
  static std::atomic<int> counter{0};
  fs::path dir = g_root / (name + "-" + std::to_string(counter++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

bool RunByCTest() { return g_runByCTest; }

const std::map<std::string, std::string>& StartingEnvironment() { return g_startingEnvironment; }

void SetUpTestEnvironment(int& argc, char** argv) {
  for (char** e = environ; *e; ++e)
    if (const char* eq = std::strchr(*e, '=')) g_startingEnvironment[std::string(*e, size_t(eq - *e))] = eq + 1;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], kCTestArgument) == 0)
      g_runByCTest = true;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;

  fs::path base = BaseFolder();
  fs::create_directories(base);
  // Short: local socket paths below it must stay within 107 bytes.
  std::string pattern = (base / "vt-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  g_root = pattern;
  for (const char* sub : {"config", "data", "runtime", "tmp"}) {
    fs::create_directories(g_root / sub);
    fs::permissions(g_root / sub, fs::perms::owner_all, fs::perm_options::replace);
  }
  SetEnv("XDG_CONFIG_HOME", g_root / "config");
  SetEnv("XDG_DATA_HOME", g_root / "data");
  SetEnv("XDG_RUNTIME_DIR", g_root / "runtime");
  SetEnv("TMPDIR", g_root / "tmp");
  // Only the SANE test backend: the system's list would probe the network for scanners.
  if (!std::getenv("SANE_CONFIG_DIR")) SetEnv("SANE_CONFIG_DIR", fs::path(VUVOZE_SOURCE_DIR) / "tests/sane");
  KeepSaneLoadedForTheLeakCheck();
}

std::string JoinPath(const char* dir, const std::string& relative) {
  std::string path(dir);
  path += '/';
  path += relative;
  return path;
}

}  // namespace vuvoze::test
