// How CTest runs the tests: every variable that the registration lists for a test's
// environment reaches the test's process. (The shared main then narrows some of them to a
// folder of the process's own; the values are checked as the process found them.)

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/test_env.h"

namespace vuvoze::test {
namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, separator);) out.push_back(item);
  return out;
}

TEST(TestRegistration, EveryVariableOfTheEnvironmentListReachesATest) {
  if (!RunByCTest()) GTEST_SKIP() << "run outside CTest: the registration's environment does not apply";
  const std::vector<std::string> entries = Split(VUVOZE_TEST_ENVIRONMENT, '|');
  ASSERT_GE(entries.size(), 5u);
  const auto& found = StartingEnvironment();
  for (const std::string& entry : entries) {
    const size_t eq = entry.find('=');
    ASSERT_NE(eq, std::string::npos) << entry;
    const auto it = found.find(entry.substr(0, eq));
    ASSERT_NE(it, found.end()) << entry.substr(0, eq) << " did not reach the test";
    EXPECT_EQ(it->second, entry.substr(eq + 1)) << entry.substr(0, eq);
  }
}

}  // namespace
}  // namespace vuvoze::test
