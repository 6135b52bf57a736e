#pragma once
// The command-line tools of the build run as a user runs them: a tool started as a process with
// its output and errors captured, and the files it reads and writes.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vuvoze::test {

struct Outcome {
  int status = -1;  // the exit status; -1 killed by a signal, -2 still running at the time limit
  std::string out, err;
};

std::string ReadText(const std::filesystem::path& p);
std::vector<uint8_t> ReadBytes(const std::filesystem::path& p);

// Runs a program with its output and errors captured, its input from /dev/null; stopped after
// `limit` (a tool waiting on a FIFO would wait for ever).
Outcome RunProgramAt(const std::string& program, const std::vector<std::string>& args,
                     std::chrono::seconds limit = std::chrono::seconds(60));
// The same for a tool of the build (vuvoze_recognize, ...).
Outcome RunTool(const std::string& tool, const std::vector<std::string>& args,
                std::chrono::seconds limit = std::chrono::seconds(60));

}  // namespace vuvoze::test
