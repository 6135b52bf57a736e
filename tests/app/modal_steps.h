#pragma once
// Answering the modal windows of a command one after another, as a user would: each step
// waits for a modal window of its type that no step has answered yet and acts on it. The
// next step is armed before a step acts, so that a window its action opens (a nested modal
// loop) is answered too.

#include <QApplication>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace vuvoze::test {

class ModalSteps {
 public:
  ModalSteps() = default;
  ModalSteps(const ModalSteps&) = delete;
  ModalSteps& operator=(const ModalSteps&) = delete;
  ~ModalSteps() {
    for (QTimer* t : m_timers) delete t;
  }

  template <class D>
  ModalSteps& Then(std::function<void(D&)> act) {
    m_steps.push_back(
        {[](QWidget* w) { return dynamic_cast<D*>(w) != nullptr; }, [act](QWidget* w) { act(*dynamic_cast<D*>(w)); }});
    return *this;
  }
  // Arms the first step; the command that opens the windows runs after this.
  void Start() {
    if (!m_steps.empty()) Arm(0);
  }
  // How many steps have acted.
  size_t Done() const { return m_done; }
  size_t Count() const { return m_steps.size(); }

 private:
  struct Step {
    std::function<bool(QWidget*)> accepts;
    std::function<void(QWidget*)> act;
  };

  void Arm(size_t i) {
    auto* timer = new QTimer;
    m_timers.push_back(timer);
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [this, timer, i] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible() || w->property("vuvozeAnswered").toBool() || !m_steps[i].accepts(w)) return;
      timer->stop();
      w->setProperty("vuvozeAnswered", true);
      if (i + 1 < m_steps.size()) Arm(i + 1);
      ++m_done;
      m_steps[i].act(w);
    });
    timer->start();
  }

  std::vector<Step> m_steps;
  std::vector<QTimer*> m_timers;
  size_t m_done = 0;
};

}  // namespace vuvoze::test
