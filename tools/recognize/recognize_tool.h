#pragma once
// vuvoze_recognize: batch recognition without a window.
//
//   vuvoze_recognize [--part NAME] [--bowings] [--hymnal-fonts] [--endings] [--fretboard STRINGS]
//                    [--no-clean-up] [--dpi N] [--jobs N] -o SCORE.vez PAGE...
//
// Reads the page images (any format the image library reads; every page of a multi-page
// file), recognises them into one score-part named NAME ("Part 1" when not given), finishes
// the score as the program finishes a recognised score, and writes the VEZ score. --bowings
// seeks up- and down-bow marks; --hymnal-fonts counts flags as hymnal engraving draws them;
// --endings seeks first and second endings (the options of the same names in the program's
// recognition dialogs); --fretboard seeks chord diagrams of that many strings. --no-clean-up
// leaves out the passes the program runs after recognition (chord diagrams named from the
// chord library, misread chords repaired, ties across breaks, ...): the score holds what
// recognition itself read. The pages are recognised N at once (--jobs; every core when not
// given); the score is the same whatever N. A page whose file gives a resolution that cannot
// be right for printed music (below 100 or above 1200 dpi, where the program asks the user) is
// refused, unless --dpi N says the resolution such pages were scanned at (100 to 1200).
// Progress and messages go to stderr. Before any page is recognised, the output is checked
// (its folder exists and can be written, the score is not a folder, a device or a FIFO) and
// every page file is opened and its pages counted: a part holds at most 64 pages, and more
// are refused there. A file that cannot be read, or a page that cannot be decoded or
// recognised, is named with its reason and left out; the other pages make the score. Exit
// status 0 when every page was recognised and the score written; 1 when a page was left out
// (the score of the others is written) or no score could be written, with the reasons; 2 for
// a wrong command line.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace vuvoze::recognize {

struct Options {
  std::string partName = "Part 1";
  std::string output;
  std::vector<std::string> pages;
  uint16_t optionBits = 0;     // recognition option bits turned on beside the settings' own (recog_options.h)
  uint16_t optionBitsOff = 0;  // and those of the settings' own turned off
  int fretboardStrings = -1;   // --fretboard N: the strings of the chord diagrams sought (-1: the settings')
  bool help = false;        // --help: the usage, nothing else
  bool cleanUp = true;      // --no-clean-up: the score as recognition wrote it, before the clean-up passes
  int jobs = 0;             // pages recognised at once (0: every core)
  int dpi = 0;              // --dpi N: the resolution of pages whose own cannot be right (0: refuse them)
};

// The usage text, as --help prints it.
extern const char* const kUsage;

// False with the reason in *error when the arguments are not a valid command line.
bool ParseArguments(const std::vector<std::string>& args, Options& options, std::string* error);
// Runs the recognition; the exit status.
int Run(const Options& options, std::ostream& err);

}  // namespace vuvoze::recognize
