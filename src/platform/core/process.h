#pragma once
// Running another program and waiting for it. The program gets its arguments as a vector,
// never through a shell, so a file name can hold any character without changing what runs.

#include <chrono>
#include <string>
#include <vector>

namespace vuvoze::process {

// Runs argv[0] (looked up on PATH when it holds no slash) with argv as its arguments, its
// input from /dev/null and its output and errors thrown away, and waits for it to end. Its
// exit status, or -1 when it could not be started or was ended by a signal. With a time
// limit (above zero), a program still running when it passes is ended, with every process
// it started, and the result is -1.
int RunProgram(const std::vector<std::string>& argv, std::chrono::milliseconds limit = {});

}  // namespace vuvoze::process
