/*
 * Starts a program as a child process with its output and errors sent to two files in a new
 * temporary directory, then reads them back once the child has ended. RunTool passes through
 * RunProgramAt, which reads both files with ReadText. The parent polls for the child's end and
 * kills it at the time limit.
 */
#include "tool_runs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "common/test_env.h"

namespace vuvoze::test {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, the same as an empty file.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

#ifdef VUVOZE_SANITIZED
// The default limit of 60 seconds becomes 600.
constexpr int kSanitizerSlowdown = 10;
#else
constexpr int kSanitizerSlowdown = 1;
#endif

Outcome RunProgramAt(const std::string& program, const std::vector<std::string>& args, std::chrono::seconds limit) {
  const fs::path dir = MakeTempDir("run");
  const fs::path out = dir / "out", err = dir / "err";
  // The pointers borrow the callers' strings, and execv needs the null at the end.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  Outcome outcome;
  // A failed fork leaves status -1 and both texts empty.
  if (child < 0) return outcome;
  // A tool built with the sanitizers runs several times slower: the limit stays a guard against
  // a hang, not a speed target (speed is the benchmarks' business).
  const auto until = std::chrono::steady_clock::now() + limit * kSanitizerSlowdown;
  int status = 0;
  pid_t done = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs.
  while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    outcome.status = -2;
  } else {
    // A program that execv can't start shows up here as 127.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  outcome.out = ReadText(out);
  outcome.err = ReadText(err);
  return outcome;
}

Outcome RunTool(const std::string& tool, const std::vector<std::string>& args, std::chrono::seconds limit) {
  return RunProgramAt(JoinPath(VUVOZE_TOOLS_DIR, tool), args, limit);
}

// Bytes of 0x80 and above keep their value even where char is signed: -1 becomes 255.
std::vector<uint8_t> ReadBytes(const fs::path& p) {
  const std::string text = ReadText(p);
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace vuvoze::test
