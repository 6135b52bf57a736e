#pragma once
// vuvoze_play: plays a MIDI file through the playback engine (sounding, rendering to a WAV
// file or logging every message sent), or records a sequence from a script of timed input.
//
//   vuvoze_play FILE.mid                      sound through the synthesizer
//   vuvoze_play FILE.mid --render OUT.wav     render faster than real time
//   vuvoze_play FILE.mid --log EVENTS.tsv     log what would sound, faster than real time
//   vuvoze_play --record INPUT.tsv -o OUT.mid [FILE.mid] [--count-in N] [--snap N]
//
// A render or a log runs to the song's end, repeats played out, and two seconds of release
// after it; --length SECONDS stops it sooner. Both files are written as every save is (whole
// or not at all, a link replaced rather than followed, a device or a FIFO refused). A song
// longer than a WAV file can hold (6:45:47) is refused before anything is rendered.
//
// A script line is a time in milliseconds on the recording's clock (from the start of the
// count-in), then the bytes of one short MIDI message in hexadecimal: "2010 90 3C 64".
// Blank lines and text after '#' are ignored. With FILE.mid the recording goes into a new
// track of that file, which plays along; otherwise into an empty 4/4 sequence at 120.
// Recorded times land on the sequence's snap grid, a sixteenth note unless --snap gives the
// grid as a fraction of a whole note (as Options > Snap to offers: 1, 2, 4, 8, 12, 16, 24,
// 32 or 48); --snap 0 records the times as played.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace vuvoze::play {

struct ScriptEvent {
  int64_t ms = 0;
  uint32_t message = 0;  // status in bits 0-7, data in 8-23
  bool operator==(const ScriptEvent&) const = default;
};

// Reads a script; false (and a message naming the line) when a line is not a time and one
// whole channel or real-time message, or times go backwards.
bool ReadInputScript(std::istream& in, std::vector<ScriptEvent>& events, std::string* error);

struct Options {
  std::string midiFile;
  std::string wavOut;
  std::string logOut;
  std::string scriptIn;
  std::string midiOut;
  int countIn = 0;
  // The recording's snap grid as a fraction of a whole note; 0 none, -1 the sequence's own.
  int snapDivisor = -1;
  std::string soundFont;
  int64_t lengthMs = -1;  // --length: the most of the song rendered or logged; -1 all of it
  bool help = false;      // --help: the usage, nothing else
};

// The usage text, as --help prints it.
extern const char* const kUsage;

// Parses the command line (without the program name); false and a message on a bad one.
bool ParseArguments(const std::vector<std::string>& args, Options& options, std::string* error);
// Runs one command; the program's exit code. Progress and errors go to the streams.
int Run(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace vuvoze::play
