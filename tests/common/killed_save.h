#pragma once
// A save killed at one of its steps, as a crash or `kill -9` would stop it: a child process
// saves and is killed (SIGKILL) when the save reaches `stage`, so nothing of the save's own
// clean-up runs.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/core/files.h"

namespace vuvoze::test {

// True when the child saving `text` to target died of SIGKILL at `stage`.
inline bool SaveKilledAt(const std::filesystem::path& target, const std::string& text, files::SaveStage stage,
                         bool unnamedTemporary = true) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    files::SaveOptions options;
    options.unnamedTemporary = unnamedTemporary;
    options.onStage = [stage](files::SaveStage reached) {
      if (reached == stage) ::raise(SIGKILL);
    };
    std::error_code ec;
    files::SaveFileAtomically(
        target, [&](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); }, ec, options);
    ::_exit(0);  // the save went past the stage: not what the caller asked for
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace vuvoze::test
