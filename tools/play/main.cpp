// vuvoze_play: the command-line player (see play_tool.h).

#include <QCoreApplication>
#include <iostream>

#include "common/tool_start.h"
#include "play_tool.h"

int main(int argc, char** argv) {
  // Must exist before Run, which may start a timer and the event loop.
  QCoreApplication app(argc, argv);
  vuvoze::tools::CleanUpKilledSaves();
  std::vector<std::string> args(argv + 1, argv + argc);
  vuvoze::play::Options options;
  std::string error;
  if (!vuvoze::play::ParseArguments(args, options, &error)) {
    std::cerr << "vuvoze_play: " << error << "\n" << vuvoze::play::kUsage;
    // Bad arguments exit with 2, to tell them from the 1 that Run returns when a run fails.
    return 2;
  }
  if (options.help) {
    std::cout << vuvoze::play::kUsage;
    return 0;
  }
  return vuvoze::play::Run(options, std::cout, std::cerr);
}
