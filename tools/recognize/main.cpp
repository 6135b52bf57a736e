// vuvoze_recognize: batch recognition of page images into a VEZ score (see recognize_tool.h).

#include <QCoreApplication>
#include <iostream>

#include "common/tool_start.h"
#include "platform/core/memory_start.h"
#include "recognize_tool.h"

int main(int argc, char** argv) {
  vuvoze::KeepLargeBuffersForReuse();  // before any thread starts
  QCoreApplication app(argc, argv);
  vuvoze::tools::CleanUpKilledSaves();
  std::vector<std::string> args(argv + 1, argv + argc);
  vuvoze::recognize::Options options;
  std::string error;
  if (!vuvoze::recognize::ParseArguments(args, options, &error)) {
    std::cerr << "vuvoze_recognize: " << error << "\n" << vuvoze::recognize::kUsage;
    return 2;
  }
  if (options.help) {
    std::cout << vuvoze::recognize::kUsage;
    return 0;
  }
  return vuvoze::recognize::Run(options, std::cerr);
}
