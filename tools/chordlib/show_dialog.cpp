// vuvoze_chord_dialog: a developer's harness that shows the Guitar Chord dialog on a chord, as
// the chord-symbol tool will, and prints what it hands back. The user's chord library is read
// from and written to the usual place unless a folder is given.
//
//   vuvoze_chord_dialog [library-folder]

#include <QApplication>
#include <cstdio>
#include <string>

#include "dialogs/guitar_chord_dlg.h"
#include "platform/gfx/windows1252.h"

int main(int argc, char** argv) {
  // Answered before the application object, so that it needs no display.
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf("usage: vuvoze_chord_dialog [library-folder]\n");
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Orvanel");
  QApplication::setApplicationName("Vuvoze");
  vuvoze::GuitarChordEnv env;
  if (argc > 1) {
    env.libraryFolder = argv[1];
    env.libraryFile = env.libraryFolder / "Vuvoze.gcl";
  }
  vuvoze::CGuchCursor chord;
  chord.CreateEmpty();
  chord.ResetChord();
  vuvoze::GuitarChordDef def = *chord.Def();
  int flags = vuvoze::kChordDefaultFlags, scale = vuvoze::kChordDefaultScale;
  if (!vuvoze::RunGuitarChordDialog(&def, &flags, &scale, env)) {
    std::printf("cancelled\n");
    return 1;
  }
  std::printf("%s, base fret %d, flags %d, scale %d\n", vuvoze::ComposeChordLabel(def, unsigned(flags)).c_str(),
              def.BaseFret(), flags, scale);
  return 0;
}
