// vuvoze_midi2score IN.mid OUT.vez [options]
//
// Makes a score of a MIDI file as View > Convert MIDI to VEZ makes it, the options of its
// dialog given on the command line, and saves it (atomically: the score is written whole or
// not at all). A file that cannot be read, a conversion that writes nothing (a file of drums
// alone, an empty one, too many tracks or pages) and a score that cannot be saved are
// reported with the reason (exit status 1); wrong arguments give the usage (status 2).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QGuiApplication>

#include "common/tool_start.h"
#include "convert/midi_to_score.h"
#include "convert/score_midi_service.h"
#include "document/emf_doc.h"
#include "document/score_doc_services.h"
#include "editor/store_services.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "scorecontext/tempo_buffer.h"
#include "store/score_controller_bridge.h"

namespace {

constexpr const char* kUsage =
    "usage: vuvoze_midi2score IN.mid OUT.vez [options]\n"
    "  --voices N              voices a staff may take, 1-4 (default 2)\n"
    "  --grid G                grid of start times: 1/1 1/2 1/4 1/8 1/8t 1/16 1/16t 1/32 1/32t 1/128\n"
    "                          (default 1/16; a triplet grid interprets tuplets)\n"
    "  --duration-grid G       grid of ends or lengths (default: as --grid)\n"
    "  --none                  no quantisation (the finest grid, 1/128)\n"
    "  --mode off|duration     ends from note-offs (default) or from lengths\n"
    "  --length shorten|lengthen|justify   how lengths are rounded in duration mode (justify)\n"
    "  --by-channel            one staff per MIDI channel (a one-track file; its default)\n"
    "  --by-track              one staff for a one-track file\n"
    "  --no-divide-beats       do not split notes at beats\n"
    "  --no-smooth             do not keep the voices apart\n"
    "  --measures-per-system N 1-6 (default automatic)\n"
    "  --systems-per-page N    (default automatic)\n";

constexpr const char* kGridNames[] = {"1/128", "1/1", "1/2", "1/4", "1/8", "1/8t", "1/16", "1/16t", "1/32", "1/32t"};

int GridIndex(const char* name) {
  for (int i = 0; i < int(std::size(kGridNames)); ++i)
    if (std::strcmp(name, kGridNames[i]) == 0) return i;
  return -1;
}

bool ParseInt(const char* s, int low, int high, int* out) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (!*s || *end || v < low || v > high) return false;
  *out = int(v);
  return true;
}

class ToolShell : public vuvoze::IScoreDocShell {
 public:
  uint32_t GetAppFlags() override { return flags; }
  void ClearAppFlags(uint32_t bits) override { flags &= ~bits; }
  uint32_t flags = vuvoze::kSourceMidi;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace vuvoze;
  tools::CleanUpKilledSaves();
  if (tools::AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  MidiToScoreOptions options;
  int byChannel = -1;  // -1: as the dialog presets it
  int durationIndex = -1;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    int v = 0;
    if (a == "--voices" && hasValue && ParseInt(argv[i + 1], 1, 4, &v)) {
      options.maxVoicesIndex = v - 1;
      ++i;
    } else if (a == "--grid" && hasValue && GridIndex(argv[i + 1]) >= 0) {
      options.noteOnIndex = GridIndex(argv[++i]);
    } else if (a == "--duration-grid" && hasValue && GridIndex(argv[i + 1]) >= 0) {
      durationIndex = GridIndex(argv[++i]);
    } else if (a == "--none") {
      options.noQuantisation = true;
    } else if (a == "--mode" && hasValue && (std::strcmp(argv[i + 1], "off") == 0 || std::strcmp(argv[i + 1], "duration") == 0)) {
      options.quantMode = std::strcmp(argv[++i], "off") == 0 ? 0 : 1;
    } else if (a == "--length" && hasValue) {
      const std::string m = argv[++i];
      if (m == "shorten")
        options.lengthMode = 0;
      else if (m == "lengthen")
        options.lengthMode = 1;
      else if (m == "justify")
        options.lengthMode = 2;
      else {
        std::fputs(kUsage, stderr);
        return 2;
      }
    } else if (a == "--by-channel" || a == "--by-track") {
      byChannel = a == "--by-channel";
    } else if (a == "--no-divide-beats") {
      options.divideByBeats = false;
    } else if (a == "--no-smooth") {
      options.smoothVoices = false;
    } else if (a == "--measures-per-system" && hasValue && ParseInt(argv[i + 1], 1, 6, &v)) {
      options.measuresPerSystemIndex = v;
      ++i;
    } else if (a == "--systems-per-page" && hasValue && ParseInt(argv[i + 1], 1, 32, &v)) {
      options.systemsPerPageIndex = v;
      ++i;
    } else {
      std::fprintf(stderr, "vuvoze_midi2score: unknown or incomplete option %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  options.durationIndex = durationIndex >= 0 ? durationIndex : options.noteOnIndex;
  options.interpretTuplets = IsTripletGridIndex(options.noteOnIndex) || IsTripletGridIndex(options.durationIndex);

  // The new score's first system is indented by its staff names, measured in the score's
  // fonts, which takes a GUI application; none is shown.
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  // As the program's: the conversion lays out the beams it changes through the editor.
  CScoreMidiService midi(&EditorStoreServices());
  SetScoreMidi(&midi);
  SetScoreControllerBridge(&ScoreTempoRenumbering());
  ToolShell shell;
  IScoreDocShell* previousShell = SetScoreDocShell(&shell);
  int status = 0;
  {
    CMidDoc source;
    if (!source.m_Song.ReadMidiFile(argv[1])) {
      std::fprintf(stderr, "vuvoze_midi2score: %s could not be read as a MIDI file\n", argv[1]);
      status = 1;
    } else {
      std::string refusal;
      bool asked = false;
      midi.SetMidiToScoreSource(&source, [&](MidiToScoreOptions& o) {
        // The options are asked again only after the too-many-pages question; the command
        // line has no other answer to give, so the conversion ends there.
        if (asked) return false;
        asked = true;
        const int largest = o.largestSystemsPerPage;
        const bool presetByChannel = o.byChannel;
        o = options;
        o.largestSystemsPerPage = largest;
        o.byChannel = byChannel < 0 ? presetByChannel : byChannel == 1;
        if (o.systemsPerPageIndex > largest) o.systemsPerPageIndex = largest;
        return true;
      });
      CEMFDoc doc;
      if (!doc.OnNewDocument()) {
        const char* why = "nothing was converted";
        switch (midi.LastMidiToScoreResult()) {
          case MidiToScoreResult::OnlyDrums: why = "it holds no notes but drums (or none at all)"; break;
          case MidiToScoreResult::TooManyStaves: why = "it has more than 31 tracks to convert"; break;
          case MidiToScoreResult::SingleVoiceRefused: why = "one voice was asked of a track of several channels"; break;
          case MidiToScoreResult::Cancelled: why = "its layout would take more than 64 pages"; break;
          default: break;
        }
        std::fprintf(stderr, "vuvoze_midi2score: %s could not be converted: %s\n", argv[1], why);
        status = 1;
      } else if (!doc.OnSaveDocument(argv[2])) {
        std::fprintf(stderr, "vuvoze_midi2score: %s could not be written\n", argv[2]);
        status = 1;
      }
      midi.SetMidiToScoreSource(nullptr);
    }
  }
  SetScoreDocShell(previousShell);
  SetScoreControllerBridge(nullptr);
  SetScoreMidi(nullptr);
  return status;
}
