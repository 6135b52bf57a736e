// The program's entry point. For now it opens the main window with the program's title; the
// application shell with its menus, bars and documents takes its place.

#include <QApplication>
#include <QMainWindow>

#include "platform/core/ui.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName("Orvanel");
  QCoreApplication::setApplicationName(vuvoze::ProgramName());
  QMainWindow window;
  window.setWindowTitle(vuvoze::ProgramName());
  window.resize(1024, 768);
  window.show();
  return app.exec();
}
