// vuvoze_play: the command-line player (see play_tool.h).

#include <QCoreApplication>
#include <iostream>

#include "play_tool.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  vuvoze::play::Options options;
  std::string error;
  if (!vuvoze::play::ParseArguments(args, options, &error)) {
    std::cerr << "vuvoze_play: " << error << "\n"
              << "usage: vuvoze_play FILE.mid [--render OUT.wav | --log EVENTS.tsv] [--soundfont SF2]\n"
              << "       vuvoze_play --record INPUT.tsv -o OUT.mid [FILE.mid] [--count-in N] [--snap N]\n";
    return 2;
  }
  return vuvoze::play::Run(options, std::cout, std::cerr);
}
