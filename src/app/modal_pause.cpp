#include "app/modal_pause.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "playback/current_sequence.h"

namespace vuvoze {
namespace {

bool IsModalWindow(QObject* o) {
  auto* w = qobject_cast<QWidget*>(o);
  return w && w->isWindow() && w->isModal();
}

}  // namespace

CModalPause::CModalPause(CPlaybackSystem& system) : m_system(system) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

CModalPause::~CModalPause() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool CModalPause::eventFilter(QObject* watched, QEvent* e) {
  // Show and Hide arrive once per window for each change; spontaneous ones (the window
  // system minimising the program) change nothing that playback cares about.
  const QEvent::Type type = e->type();
  if ((type != QEvent::Show && type != QEvent::Hide) || e->spontaneous() || !IsModalWindow(watched)) return false;
  if (type == QEvent::Show) {
    if (m_nDepth++ == 0) m_bPaused = PauseCurrentMidi(m_system);
  } else if (m_nDepth > 0 && --m_nDepth == 0 && m_bPaused) {
    m_bPaused = false;
    ResumeCurrentMidi(m_system);
  }
  return false;
}

}  // namespace vuvoze
