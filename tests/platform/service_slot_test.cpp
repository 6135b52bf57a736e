#include "platform/core/service_slot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vuvoze {
namespace {

struct Service {
  virtual ~Service() = default;
  virtual int Answer() { return 0; }  // the inert fallback's answer
};
struct Real : Service {
  int Answer() override { return 42; }
};

TEST(ServiceSlot, FallsBackUntilInstalledAndAfterRemoval) {
  Service inert;
  Real real, other;
  ServiceSlot<Service> slot("Service", &inert);
  EXPECT_EQ(slot.Get().Answer(), 0);
  EXPECT_TRUE(slot.HoldsFallback());

  EXPECT_EQ(slot.Install(&real), &inert);  // the fallback counts as installed before
  EXPECT_EQ(slot.Get().Answer(), 42);
  EXPECT_EQ(slot.Exchange(&other), &real);
  EXPECT_EQ(slot.Install(nullptr), &other);  // nullptr puts the fallback back
  EXPECT_TRUE(slot.HoldsFallback());
  EXPECT_EQ(slot.Exchange(&real), nullptr) << "Exchange reports a fallback as none";
  EXPECT_EQ(slot.Exchange(nullptr), &real);
}

TEST(ServiceSlot, TheListOfInertServicesFollowsInstallation) {
  Service inert;
  Real real;
  auto listed = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  {
    ServiceSlot<Service> slot("TestOnlyService", &inert);
    EXPECT_TRUE(listed(ListServices(), "TestOnlyService"));
    EXPECT_TRUE(listed(ListInertServices(), "TestOnlyService"));
    slot.Install(&real);
    EXPECT_FALSE(listed(ListInertServices(), "TestOnlyService"));
    EXPECT_TRUE(listed(ListServices(), "TestOnlyService"));
  }
  EXPECT_FALSE(listed(ListServices(), "TestOnlyService")) << "a destroyed slot leaves the list";
}

// Hooks held in a HookSlot are listed like interfaces: a function pointer is inert while it is
// the fallback (even when a caller silences it with null, it is installed), a std::function
// while it is empty.
TEST(HookSlot, HooksAreListedAsInertWhileTheyHoldTheirFallback) {
  auto listed = [](const std::string& name) {
    const std::vector<std::string> names = ListInertServices();
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  using Hook = int (*)();
  const Hook fallback = [] { return 1; };
  const Hook other = [] { return 2; };
  HookSlot<Hook> pointer("TestOnlyHook", fallback);
  HookSlot<std::function<int()>> function("TestOnlyAsker");
  EXPECT_TRUE(listed("TestOnlyHook"));
  EXPECT_TRUE(listed("TestOnlyAsker"));
  EXPECT_EQ(pointer.Install(nullptr), fallback);
  EXPECT_FALSE(listed("TestOnlyHook"));
  EXPECT_EQ(pointer.Install(other), nullptr);
  EXPECT_EQ(pointer.Get()(), 2);
  pointer.Install(fallback);
  EXPECT_TRUE(listed("TestOnlyHook"));
  EXPECT_FALSE(function.Install([] { return 3; }));
  EXPECT_FALSE(listed("TestOnlyAsker"));
  EXPECT_EQ(function.Get()(), 3);
  EXPECT_TRUE(function.Install(nullptr));
  EXPECT_TRUE(listed("TestOnlyAsker"));
}

}  // namespace
}  // namespace vuvoze
