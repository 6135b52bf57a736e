#include "platform/core/service_slot.h"

#include <algorithm>

namespace vuvoze {
namespace {

// Slots are namespace-scope objects of many libraries, constructed during static
// initialisation in no fixed order; the list is made on first use.
std::vector<const ServiceSlotBase*>& Registry() {
  static std::vector<const ServiceSlotBase*> slots;
  return slots;
}

}  // namespace

ServiceSlotBase::ServiceSlotBase(const char* name) : m_name(name) { Registry().push_back(this); }

ServiceSlotBase::~ServiceSlotBase() {
  auto& slots = Registry();
  slots.erase(std::remove(slots.begin(), slots.end(), this), slots.end());
}

std::vector<std::string> ListInertServices() {
  std::vector<std::string> names;
  for (const ServiceSlotBase* slot : Registry())
    if (slot->HoldsFallback()) names.emplace_back(slot->Name());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ListServices() {
  std::vector<std::string> names;
  for (const ServiceSlotBase* slot : Registry()) names.emplace_back(slot->Name());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vuvoze
