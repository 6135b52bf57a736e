// Every test of this executable scans from SANE's test backend configured here: two virtual
// scanners whose picture is the grid.

#include <gtest/gtest.h>

#include "scan/fake_scanner.h"

namespace vuvoze::test {
namespace {

class SaneGridBackend : public ::testing::Environment {
 public:
  void SetUp() override { UseSaneTestBackend("number_of_devices 2\ntest-picture \"Grid\"\n"); }
};

const ::testing::Environment* const kSaneGridBackend = ::testing::AddGlobalTestEnvironment(new SaneGridBackend);

}  // namespace
}  // namespace vuvoze::test
