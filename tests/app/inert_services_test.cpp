// The services that modules provide to the modules below them are installed at start-up in
// one place. This list names every one that no module provides yet, of every kind (interface
// slots and the hooks and askers held in HookSlots): when a module comes that provides one, it
// installs it at start-up and takes its name off this list.

#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "platform/core/service_slot.h"

namespace vuvoze::test {
namespace {

class InertServices : public AppTest {};

TEST_F(InertServices, TheProgramListsEveryServiceNothingProvidesYet) {
  ASSERT_TRUE(Start());
  const std::vector<std::string> stillInert = {
      "ImgFatalHook",
      "ImgMessageHook",
  };
  EXPECT_EQ(ListInertServices(), stillInert);
  Stop();
}

TEST_F(InertServices, ShutdownPutsBackWhatStartUpInstalled) {
  const std::vector<std::string> before = ListInertServices();
  ASSERT_TRUE(Start());
  Stop();
  EXPECT_EQ(ListInertServices(), before);
}

}  // namespace
}  // namespace vuvoze::test
