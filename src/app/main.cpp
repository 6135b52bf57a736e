// The program's entry point: the application object's start-up, the message loop and the
// shutdown.

#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "app/mainframe.h"
#include "platform/core/memory_start.h"
#include "platform/gui/winapp.h"

namespace vuvoze {
extern CNoteweaveApp theApp;
}

int main(int argc, char** argv) {
  const auto launched = std::chrono::steady_clock::now();
  // Before any thread starts: pages recognised on every core reuse their buffers.
  vuvoze::KeepLargeBuffersForReuse();
  vuvoze::CGuiApplication qtApp(argc, argv);
  vuvoze::CNoteweaveApp& app = vuvoze::theApp;
  for (int i = 1; i < argc; ++i) app.m_options.args.push_back(argv[i]);

  int rc = 0;
  bool started = app.InitInstance();
  // A start that only handed its file to the running copy ends well; one that failed (a
  // file that cannot be opened, no timing library) does not.
  if (!started && !app.HandedOver()) rc = 1;
  if (started) {
    // For the start-up benchmark: report when the frame is on screen, then quit.
    if (std::getenv("VUVOZE_REPORT_STARTUP")) {
      QTimer::singleShot(0, [&] {
        auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - launched).count();
        std::fprintf(stderr, "main frame shown after %.1f ms\n", ms);
        if (app.m_pMainFrame) app.m_pMainFrame->close();
      });
    }
    rc = qtApp.exec();
  }
  int exitRc = app.ExitInstance();
  return rc ? rc : exitRc;
}
