#include "recognize_tool.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <ostream>
#include <string>

#include "convert/score_midi_service.h"
#include "document/line_symbol_writer.h"
#include "document/recognition_passes.h"
#include "document/recognized_score.h"
#include "editor/store_services.h"
#include "images/image_file_pages.h"
#include "midi/drum_tracks.h"
#include "platform/core/ui.h"
#include "recognition/driver/batch_recognition.h"
#include "recognition/driver/file_page_list.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/recog_page_list.h"
#include "recognition/driver/recognition_dialogs.h"
#include "scorecontext/score_context.h"
#include "scorefile/vez_file.h"
#include "store/store_blocks.h"
#include "store/store_limits.h"
#include "store/store_rows.h"
#include "store/store_structure.h"
#include "store/vez_doc_settings.h"

namespace vuvoze::recognize {

namespace fs = std::filesystem;

namespace {

// More pages at once than this are refused on the command line.
constexpr int kMaxJobs = 256;

// The services the program installs at its start for every score, installed for the run: the
// score-to-MIDI conversion keeps the score's sequence, answers for its playback settings and
// lays out the beams it changes through the editor, and the line symbols found are written.
// (The editor lays out what recognition writes through the score's context: see Run.)
class ScoreServices {
 public:
  ScoreServices() : m_Midi(&EditorStoreServices()), m_pPreviousMidi(SetScoreMidi(&m_Midi)) {}
  ~ScoreServices() { SetScoreMidi(m_pPreviousMidi); }
  ScoreServices(const ScoreServices&) = delete;
  ScoreServices& operator=(const ScoreServices&) = delete;

 private:
  CScoreMidiService m_Midi;
  IScoreMidi* m_pPreviousMidi;
  CLineSymbolServices m_LineSymbols;
};

// Messages and progress on the error stream. A page that fails is named and the run goes on
// with the others (the OK of its warning); any other question that offers Cancel cancels.
class StreamUi final : public IUserInterface {
 public:
  explicit StreamUi(std::ostream& err) : m_err(err) {}
  int MessageBox(const std::string& text, const std::string& caption, unsigned style) override {
    m_err << "vuvoze_recognize: " << (caption.empty() ? "" : caption + ": ") << text << "\n";
    const unsigned set = style & kMbButtonMask;
    if (set == kMbOkCancel) return kIdOk;
    if (set == kMbRetryCancel || set == kMbYesNoCancel) {
      m_bCancelled = true;
      return kIdCancel;
    }
    return DefaultButton(style);
  }
  int CheckedMessageBox(const std::string& text, const std::string& caption, const std::string&, unsigned style,
                        bool*) override {
    return MessageBox(text, caption, style);
  }
  std::unique_ptr<IProgressDisplay> OpenProgress(const std::string& text, bool) override {
    return std::make_unique<StreamProgress>(m_err, text);
  }
  void WaitCursor(bool) override {}
  bool Cancelled() const { return m_bCancelled; }

 private:
  class StreamProgress final : public IProgressDisplay {
   public:
    StreamProgress(std::ostream& err, const std::string& text) : m_err(err) { SetText(text); }
    void SetText(const std::string& text) override {
      std::string line = text;
      for (char& c : line)
        if (c == '\n') c = ' ';
      if (line != m_last) m_err << line << "\n";
      m_last = line;
    }
    void SetBar(int, int, int) override {}
    bool Pump() override { return true; }
    bool Alive() const override { return true; }

   private:
    std::ostream& m_err;
    std::string m_last;
  };

  std::ostream& m_err;
  bool m_bCancelled = false;
};

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, Options& options, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--part") {
      if (i + 1 >= args.size()) {
        *error = a + " needs a value";
        return false;
      }
      (a == "-o" ? options.output : options.partName) = args[++i];
    } else if (a == "--help" || a == "-h") {
      options.help = true;
      return true;
    } else if (a == "--bowings") {
      options.optionBits |= kRecogBowings;
    } else if (a == "--hymnal-fonts") {
      options.optionBits |= kRecogHymnalFonts;
    } else if (a == "--no-clean-up") {
      options.cleanUp = false;
    } else if (a == "--endings") {
      options.optionBits |= kRecogEndings;
    } else if (a == "--fretboard") {
      const int strings = i + 1 < args.size() ? std::atoi(args[i + 1].c_str()) : 0;
      if (FretboardEntryOf(strings) < 0) {
        *error = "--fretboard needs one of 10, 8, 6, 5 or 4 strings";
        return false;
      }
      options.fretboardStrings = strings;
      ++i;
    } else if (a == "--dpi") {
      const std::string n = i + 1 < args.size() ? args[++i] : std::string();
      char* end = nullptr;
      const long dpi = std::strtol(n.c_str(), &end, 10);
      if (n.empty() || *end != '\0' || dpi < kMinPlausibleDpi || dpi > kMaxPlausibleDpi) {
        *error = "--dpi needs the resolution the pages were scanned at, from " + std::to_string(kMinPlausibleDpi) +
                 " to " + std::to_string(kMaxPlausibleDpi);
        return false;
      }
      options.dpi = int(dpi);
    } else if (a == "--jobs") {
      if (i + 1 >= args.size()) {
        *error = a + " needs a value";
        return false;
      }
      const std::string& n = args[++i];
      char* end = nullptr;
      const long jobs = std::strtol(n.c_str(), &end, 10);
      if (n.empty() || *end != '\0' || jobs < 1 || jobs > kMaxJobs) {
        *error = "--jobs needs a number from 1 to " + std::to_string(kMaxJobs);
        return false;
      }
      options.jobs = int(jobs);
    } else if (a.size() > 1 && a[0] == '-') {
      *error = "unknown option " + a;
      return false;
    } else {
      options.pages.push_back(a);
    }
  }
  if (options.output.empty()) {
    *error = "no output score (-o SCORE.vez)";
    return false;
  }
  if (options.pages.empty()) {
    *error = "no page images";
    return false;
  }
  if (options.partName.empty()) {
    *error = "the part needs a name";
    return false;
  }
  return true;
}

namespace {

// Whether the score can be written where it is asked for, checked before the pages are
// recognised so that a long run does not end in nothing; the reason when it cannot. The save
// itself refuses the same and says so, whatever changed meanwhile.
std::string OutputProblem(const fs::path& output) {
  std::error_code ec;
  const fs::path folder = output.parent_path().empty() ? fs::path(".") : output.parent_path();
  const fs::file_status st = fs::status(folder, ec);
  if (ec) return ec.message();
  if (!fs::is_directory(st)) return "its folder " + folder.string() + " is not a folder";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::error_code(errno, std::generic_category()).message();
  const fs::file_status target = fs::status(output, ec);
  if (fs::is_directory(target)) return "it is a folder";
  if (fs::exists(target) && !fs::is_regular_file(target)) return "not a regular file";
  return {};
}

// The pages of every file, counted from the files' page headers (nothing decoded); the files
// that can be read go into *readable, each of the others is named with its reason. False with
// the message when a page's resolution cannot be right and no --dpi says what it is
// (recognition measures everything in it: a page of 300 dpi taken as 72 gives wrong notes
// without a word).
bool CountPages(const std::vector<std::string>& files, int dpi, int* pages, std::vector<std::string>* readable,
                std::ostream& err) {
  *pages = 0;
  for (const std::string& file : files) {
    int format = 0;
    std::string reason;
    std::unique_ptr<CImageFilePages> opened = CImageFilePages::Open(file, &format, &reason);
    if (!opened) {
      err << "vuvoze_recognize: cannot read the page image " << file << ": " << reason << "\n";
      continue;
    }
    for (int i = 0; i < opened->Count() && dpi == 0; ++i) {
      const ImageFilePageHeader h = opened->PageHeader(i);
      if (!ResolutionLooksWrong(h.xPelsPerMeter, h.yPelsPerMeter)) continue;
      err << "vuvoze_recognize: page " << i + 1 << " of " << file << " says it has "
          << PelsPerMeterToDpi(h.xPelsPerMeter) << " x " << PelsPerMeterToDpi(h.yPelsPerMeter)
          << " dpi, which cannot be right for a page of music (" << kMinPlausibleDpi << " to " << kMaxPlausibleDpi
          << " dpi are taken); give the resolution it was scanned at with --dpi\n";
      return false;
    }
    *pages += opened->Count();
    readable->push_back(file);
  }
  return true;
}

}  // namespace

const char* const kUsage =
    "usage: vuvoze_recognize [--part NAME] [--bowings] [--hymnal-fonts] [--endings] [--fretboard STRINGS] "
    "[--no-clean-up] [--dpi N] [--jobs N] -o SCORE.vez PAGE...\n"
    "  --dpi N  a page whose file gives a resolution below 100 or above 1200 dpi is taken as scanned at N dpi;\n"
    "           without it such a page is refused before any page is recognised\n";

int Run(const Options& options, std::ostream& err) {
  if (const std::string problem = OutputProblem(options.output); !problem.empty()) {
    err << "vuvoze_recognize: cannot write " << options.output << ": " << problem << "\n";
    return 1;
  }
  // A part holds at most kMaxPages pages: more pages are refused before any is recognised.
  int pageCount = 0;
  std::vector<std::string> readable;
  if (!CountPages(options.pages, options.dpi, &pageCount, &readable, err)) return 1;
  if (readable.empty()) {
    err << "vuvoze_recognize: no page image can be read; no score written\n";
    return 1;
  }
  if (pageCount > kMaxPages) {
    err << "vuvoze_recognize: the files hold " << pageCount << " pages, but a part holds at most " << kMaxPages
        << "; give the pages of one part at a time\n";
    return 1;
  }
  StreamUi ui(err);
  ScopedUserInterface scoped(ui);
  ScoreServices services;
  CScoreStore* store = CreateScoreStore();
  if (!store) {
    err << "vuvoze_recognize: not enough memory for a score\n";
    return 1;
  }
  struct StoreEnd {
    CScoreStore* store;
    ~StoreEnd() { DestroyScoreStore(store); }
  } storeEnd{store};
  ScoreHeader* header = InitScoreStore(store);
  if (!header) {
    err << "vuvoze_recognize: not enough memory for a score\n";
    return 1;
  }
  // The score's context, which carries the editor's services: the editor lays out what every
  // page writes as the program's editor does. And its MIDI sequence, which the barlines
  // written join, as in the program.
  CScoreContext context(store, header, &EditorStoreServices());
  ScoreMidi().CreateScoreMidDoc(store, header);
  struct MidiEnd {
    CScoreStore* store;
    ~MidiEnd() { ScoreMidi().RemoveScoreMidDoc(store); }
  } midiEnd{store};
  CFilePageList pages(options.partName, readable);
  // The recognition settings of the program's settings block (in a tool, their defaults),
  // with the bits the command line turns on: the pages are recognised as File > Recognize
  // recognises them, new parts linked as it links them.
  std::array<uint8_t, kVezDocSettingsBytes> settings{};
  std::memcpy(settings.data(), GetVezDocSettings(), settings.size());
  SetRecogOptionWord(settings.data(),
                     uint16_t((RecogOptionWord(settings.data()) | options.optionBits) & ~options.optionBitsOff));
  if (options.fretboardStrings > 0) settings[kRecogFretboardStrings] = uint8_t(options.fretboardStrings);
  pages.SetSettings(settings.data());
  pages.SetResolutionOfImplausiblePages(options.dpi);
  // A page that fails is named in its warning; the others are recognised.
  const int32_t recognised = RecognizeFilesIntoParts(store, pages, &context, options.jobs);
  if (recognised <= 0 || ui.Cancelled()) {
    err << "vuvoze_recognize: recognition failed; no score written\n";
    return 1;
  }
  // As the program finishes a recognised score: a grand staff keeps its brace, every voice
  // gets its playback settings and a channel.
  if (!FinishRecognizedScore(context)) {
    err << "vuvoze_recognize: the recognised chords could not be laid out\n";
    return 1;
  }
  // The clean-up the program runs after recognition: chord diagrams named from the chord
  // library, misread chords repaired, chords on signatures removed, ties across system breaks,
  // slurs over beams, offset voices joined as the settings ask. Left out on request, to see
  // what recognition itself read.
  if (options.cleanUp) {
    CScoreCleanUpPasses passes;
    CleanUpRecognizedScore(context, passes, JoinOffsetDistance(settings[kRecogJoinOffsetVoices], pages.MeanHeadWidth()),
                           pages.MeanHeadWidth());
  }
  // The score's sequence made again from the finished score, as the program does before it
  // shows a recognised score: the notes' and barlines' links into the sequence are saved.
  ScoreMidi().RebuildScoreMidi(header, kEditRow, 0);  // 0: the whole score's progress caption
  DrumTrackList drums;
  if (!SaveVEZ(context, drums, options.output)) {
    err << "vuvoze_recognize: cannot write " << options.output << "\n";
    return 1;
  }
  err << "vuvoze_recognize: " << recognised << (recognised == 1 ? " page" : " pages") << " recognised into "
      << options.output;
  const int unreadableFiles = int(options.pages.size() - readable.size());
  const int failed = pageCount - recognised + unreadableFiles;
  if (failed > 0) {
    err << "; " << failed << (failed == 1 ? " page was" : " pages were") << " not recognised (named above)\n";
    return 1;
  }
  err << "\n";
  return 0;
}

}  // namespace vuvoze::recognize
