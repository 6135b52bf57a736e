#pragma once
// A service that another module installs later (the score's MIDI conversion, the editor's
// layout, the user interface, ...). Until it is installed, and after it is removed, calls
// reach an inert fallback, so callers never test for null.

namespace vuvoze {

template <typename Interface>
class ServiceSlot {
 public:
  explicit constexpr ServiceSlot(Interface* fallback) : m_fallback(fallback), m_current(fallback) {}

  Interface& Get() const { return *m_current; }
  bool HoldsFallback() const { return m_current == m_fallback; }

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

}  // namespace vuvoze
