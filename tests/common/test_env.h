#pragma once
// Test environment shared by every test executable.
//
// Before any test runs, the shared main points XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_RUNTIME_DIR and TMPDIR at one fresh folder of this process (below the folders CTest
// gives the executable), so that settings, data and temporary files of a test never reach
// the user's own and never collide with another test running in parallel.

#include <filesystem>
#include <map>
#include <string>

namespace vuvoze::test {

// The process's private root folder (created by the shared main, removed at exit).
const std::filesystem::path& ProcessRoot();

// A fresh, empty folder below the process root, unique within the process.
std::filesystem::path MakeTempDir(const std::string& name = "t");

// Sets the environment up; called once by the shared main with its arguments, from which it
// takes the argument CTest's registration adds (--vuvoze-run-by-ctest).
void SetUpTestEnvironment(int& argc, char** argv);

// Whether CTest runs this process (the registration's argument was given).
bool RunByCTest();

// dir + "/" + relative, built out of line: GCC 12 warns falsely (-Warray-bounds) about some
// inlined concatenations of a long literal folder with a short name.
std::string JoinPath(const char* dir, const std::string& relative);

// The environment as the process found it, before the shared main changed it.
const std::map<std::string, std::string>& StartingEnvironment();

}  // namespace vuvoze::test
