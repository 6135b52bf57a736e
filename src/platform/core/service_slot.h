#pragma once
// A service that another module installs later (the score's MIDI conversion, the editor's
// layout, the user interface, ...). Until it is installed, and after it is removed, calls
// reach an inert fallback, so callers never test for null.
//
// Every slot registers itself under a name, so that the program can list the services that
// nothing has installed yet (ListInertServices): a seam never stays empty without a sign.

#include <concepts>
#include <string>
#include <utility>
#include <vector>

namespace vuvoze {

class ServiceSlotBase {
 public:
  explicit ServiceSlotBase(const char* name);
  virtual ~ServiceSlotBase();
  ServiceSlotBase(const ServiceSlotBase&) = delete;
  ServiceSlotBase& operator=(const ServiceSlotBase&) = delete;

  const char* Name() const { return m_name; }
  virtual bool HoldsFallback() const = 0;

 private:
  const char* m_name;
};

// Names of the registered slots that hold their fallback now, sorted.
std::vector<std::string> ListInertServices();
// Names of every registered slot, sorted.
std::vector<std::string> ListServices();

template <typename Interface>
class ServiceSlot : public ServiceSlotBase {
 public:
  // name: the interface's name as the list of inert services shows it.
  ServiceSlot(const char* name, Interface* fallback)
      : ServiceSlotBase(name), m_fallback(fallback), m_current(fallback) {}

  Interface& Get() const { return *m_current; }
  bool HoldsFallback() const override { return m_current == m_fallback; }

  // Installs service (not owned; it must outlive its installation); nullptr puts the fallback
  // back. Returns the service installed before, the fallback included, so that installing
  // the result again restores the earlier state.
  Interface* Install(Interface* service) {
    Interface* previous = m_current;
    m_current = service ? service : m_fallback;
    return previous;
  }
  // As Install, but a fallback installed before is returned as nullptr: "none was installed".
  Interface* Exchange(Interface* service) {
    Interface* previous = Install(service);
    return previous == m_fallback ? nullptr : previous;
  }

 private:
  Interface* m_fallback;
  Interface* m_current;
};

// A seam that holds a function (a hook, an asker) instead of an interface: registered and
// listed as a ServiceSlot is, inert while it holds its fallback (for a std::function
// fallback that is empty: while it is empty). Install stores what it is given, as it stands,
// and returns what it held.
template <typename Fn>
class HookSlot : public ServiceSlotBase {
 public:
  HookSlot(const char* name, Fn fallback = Fn()) : ServiceSlotBase(name), m_fallback(fallback), m_current(fallback) {}

  const Fn& Get() const { return m_current; }
  bool HoldsFallback() const override {
    if constexpr (std::equality_comparable<Fn>)
      return m_current == m_fallback;
    else
      return !m_current;
  }
  Fn Install(Fn hook) { return std::exchange(m_current, std::move(hook)); }

 private:
  Fn m_fallback;
  Fn m_current;
};

}  // namespace vuvoze
