/*
 * Starts a program with posix_spawnp, its three standard streams tied to /dev/null, and collects
 * its exit status. Without a limit the wait simply blocks. With one, the child is polled until the
 * deadline, then its whole process group is killed and the blocking wait at the end collects it.
 */
#include "platform/core/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace vuvoze::process {

namespace {

// How often a program with a time limit is looked at.
constexpr std::chrono::milliseconds kPollInterval{10};

}  // namespace

int RunProgram(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  if (argv.empty() || argv.front().empty()) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // These pointers borrow the strings of argv, which outlive the spawn call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // The argument array has to end in a null pointer.
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // A group of its own, so that a program stopped at its limit takes what it started along.
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  const bool limited = limit > std::chrono::milliseconds::zero();
  if (limited) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered like the child's own pid, which is what lets kill(-pid)
    // reach it and the processes still in its group.
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawnp returns its error number directly, so errno is not consulted.
  if (rc != 0) return -1;

  int status = 0;
  if (limited) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      // Looking before testing the deadline means a program that ended during the last sleep still
      // gives its own status.
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      if (done < 0 && errno != EINTR) return -1;
      if (std::chrono::steady_clock::now() >= until) break;
      std::this_thread::sleep_for(kPollInterval);
    }
    ::kill(-pid, SIGKILL);
  }
  while (waitpid(pid, &status, 0) < 0) {
    // A signal handled by this process can interrupt the wait, which then starts again.
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vuvoze::process
