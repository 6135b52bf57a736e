#include "platform/core/service_slot.h"

#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
}  // namespace vuvoze
