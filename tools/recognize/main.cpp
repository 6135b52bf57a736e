// vuvoze_recognize: batch recognition of page images into a VEZ score (see recognize_tool.h).

#include <QCoreApplication>
#include <iostream>

#include "recognize_tool.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  vuvoze::recognize::Options options;
  std::string error;
  if (!vuvoze::recognize::ParseArguments(args, options, &error)) {
    std::cerr << "vuvoze_recognize: " << error << "\n"
              << "usage: vuvoze_recognize [--part NAME] -o SCORE.vez PAGE...\n";
    return 2;
  }
  return vuvoze::recognize::Run(options, std::cerr);
}
