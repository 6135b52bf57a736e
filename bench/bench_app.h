#pragma once
// The application object the benchmarks that measure text, draw or show widgets need (fonts
// are reached through it), made once on the offscreen platform unless the environment names
// another; every benchmark can then run on its own, in any order.

#include <QApplication>
#include <cstdlib>

namespace vuvoze::bench {

// The application object: the one that exists, else a widgets application made now. Null
// when the one that exists is no widgets application.
inline QApplication* EnsureApplication() {
  static int argc = 1;
  static char name[] = "vuvoze_benchmarks";
  static char* argv[] = {name, nullptr};
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (QCoreApplication::instance()) return qobject_cast<QApplication*>(QCoreApplication::instance());
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

}  // namespace vuvoze::bench
