/*
 * Plays a MIDI file aloud, renders it to WAV, logs its messages, or records a script of input
 * messages into a new file. ParseArguments fills the options and refuses combinations that do not
 * go together, and Run picks the path from them. Rendering, logging and recording run on a manual
 * clock that the code moves forward itself, so they need not wait for real time; playing aloud
 * runs in Qt's event loop. Each path builds its timing library and playback system before the
 * document, since the playback attached to the document uses them until it is destroyed.
 */
#include "play_tool.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <istream>
#include <memory>
#include <set>
#include <ostream>
#include <sstream>

#include "midi/measure_map.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "platform/core/files.h"
#include "platform/timing/clock.h"
#include "platform/timing/timing_library.h"
#include "platform/timing/wav_render.h"
#include "playback/playback_system.h"
#include "playback/sequence_playback.h"

namespace vuvoze::play {
namespace {

// How far the manual clock moves between looks at the player.
constexpr int64_t kStepMicros = 100'000;
// Sound left to ring after the last note when rendering.
constexpr int64_t kTailMicros = 2'000'000;
// What is recorded after the script's last message before the recording stops.
constexpr int64_t kRecordTailMs = 500;
// A script or a song longer than this is refused (milliseconds; ten hours).
constexpr int64_t kLongestMs = 36'000'000;
// Ticks in a quarter note of the sequence made for recording.
constexpr uint16_t kDivision = 96;
// Messages beyond the song's own events: the channel states, the all-notes-off of a stop.
constexpr size_t kLogMargin = 8192;
// Two quarters a second at 120, so 2 * 96.
constexpr uint32_t kTicksPerSecondAt120 = 192;
constexpr uint32_t kMeasureTicks = 4 * kDivision;

// Gives the number of data bytes after a status byte, or -1 for those a script may not use.
// Real-time messages are sorted out first, because the mask below would turn them into 0xF0 as
// well.
int DataBytes(uint8_t status) {
  if (status >= 0xF8) return 0;
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 1;
    case 0xF0:
      return -1;  // system common and exclusive messages are not input a script gives
    default:
      return 2;
  }
}

void Append(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }

void AppendBe32(std::vector<uint8_t>& out, uint32_t v) {
  Append(out, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// Writes seven bits a byte, highest first, with the top bit set on all but the last: 384 is 3 *
// 128 + 0 and becomes 83 00.
void AppendVarLen(std::vector<uint8_t>& out, uint32_t v) {
  std::vector<uint8_t> bytes{uint8_t(v & 0x7F)};
  while (v >>= 7) bytes.insert(bytes.begin(), uint8_t(0x80 | (v & 0x7F)));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// An empty sequence to record into: a conductor track (4/4 at 120, lasting `measures`) and
// an empty track.
std::vector<uint8_t> EmptySequence(uint32_t measures) {
  std::vector<uint8_t> conductor;
  Append(conductor, {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});        // 500,000 us a quarter
  Append(conductor, {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08});  // 4/4
  // The wait before the end-of-track event is what gives the sequence its length.
  AppendVarLen(conductor, measures * kMeasureTicks);
  Append(conductor, {0xFF, 0x2F, 0x00});
  std::vector<uint8_t> file{'M', 'T', 'h', 'd'};
  AppendBe32(file, 6);
  // Format 1, two tracks, then the division, all as big-endian 16-bit numbers.
  Append(file, {0x00, 0x01, 0x00, 0x02, uint8_t(kDivision >> 8), uint8_t(kDivision)});
  for (const std::vector<uint8_t>& track : {conductor, std::vector<uint8_t>{0x00, 0xFF, 0x2F, 0x00}}) {
    Append(file, {'M', 'T', 'r', 'k'});
    // The length stands before the data, which is why each track is built in full first.
    AppendBe32(file, uint32_t(track.size()));
    file.insert(file.end(), track.begin(), track.end());
  }
  return file;
}

// A timing library of its own on a manual clock, with no device.
struct ManualEngine {
  // The log may be null here and be set later with SetLog, as PlayManual does.
  explicit ManualEngine(CLogSink* log) : timing(Options(clock, log)), system(timing) { timing.Open(); }
  ~ManualEngine() { timing.Close(); }
  static TimingOptions Options(CManualClock& clock, CLogSink* log) {
    TimingOptions o;
    o.clock = &clock;
    o.realDevices = false;
    o.log = log;
    return o;
  }
  // The order of these members matters: the library is built with the clock's address and the
  // system with the library, and they are destroyed in reverse.
  CManualClock clock;
  CTimingLibrary timing;
  CPlaybackSystem system;
};

bool LoadFile(CMidDoc& doc, const std::string& path, std::ostream& err) {
  if (!doc.m_Song.ReadMidiFile(path)) {
    err << "vuvoze_play: " << path << " could not be read as a MIDI file\n";
    return false;
  }
  // A file without tracks opens as an empty sequence, as the program opens it: one track to
  // hold its tempo and metre.
  if (doc.m_Song.GetTrackCount() == 0 && !doc.m_Song.AppendTrack(std::make_unique<CMidiTrack>())) {
    err << "vuvoze_play: not enough memory for " << path << "\n";
    return false;
  }
  // Comes last, so the measures are laid out over the track added above as well.
  if (!doc.RebuildMeasureMap()) {
    err << "vuvoze_play: the measures of " << path << " could not be laid out\n";
    return false;
  }
  return true;
}

// A song without a single event to play is said so once, instead of playing silence.
bool HasSomethingToPlay(const CMidDoc& doc, const std::string& path, std::ostream& err) {
  for (const auto& track : doc.m_Song.m_Tracks)
    if (track && track->m_Events.GetCount() > 0) return true;
  err << "vuvoze_play: " << path << " has nothing to play\n";
  return false;
}

// The song's length played straight through (each repeat once), in microseconds, from its
// measures: what playing it takes at least, known before it plays.
int64_t StraightMicros(const CMidDoc& doc) {
  const int32_t end = doc.GetSongLength();
  const CMeasureMap& map = doc.m_MeasureMap;
  int64_t micros = 0;
  int32_t reached = 0;
  uint32_t perSecond = kTicksPerSecondAt120;
  for (int i = 0; i < map.GetCount() && reached < end; ++i) {
    const CMeasureRecord& m = map.GetMeasure(i);
    // At least 1, as it divides below. It is kept after the loop for ticks past the last measure;
    // without any measure the rate of 120 stands.
    perSecond = std::max<uint32_t>(m.m_nTicksPerSecond, 1);
    // Cut to the song's end and to what is already counted, so overlapping measures do not count
    // twice.
    const int64_t ticks = std::min<int64_t>(m.End(), end) - std::max<int64_t>(m.m_nStart, reached);
    // A 4/4 measure of 384 ticks at 192 a second adds 2,000,000.
    if (ticks > 0) micros += ticks * 1'000'000 / perSecond;
    reached = std::max(reached, m.End());
  }
  if (reached < end) micros += int64_t(end - reached) * 1'000'000 / perSecond;  // past the map
  return micros;
}

// Hours, minutes and seconds, with fractions dropped: 3,725,000,000 gives 1:02:05.
std::string Clock(int64_t micros) {
  const int64_t seconds = micros / 1'000'000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

int PlayManual(const Options& options, std::ostream& out, std::ostream& err) {
  const bool rendering = !options.wavOut.empty();
  // The engine before the sequence, so that the sequence's playback, which stops through the
  // engine as it goes, goes first; the log is sized once the file is read.
  std::unique_ptr<CLogSink> log;
  // The log is declared before the engine, which gets a bare pointer to it, so it outlives the
  // engine's closing.
  ManualEngine engine(nullptr);
  CMidDoc doc;
  if (!LoadFile(doc, options.midiFile, err) || !HasSomethingToPlay(doc, options.midiFile, err)) return 1;
  if (!rendering) {
    // Room for every event and what starting and stopping send.
    size_t events = 0;
    for (const auto& track : doc.m_Song.m_Tracks) events += track ? track->m_Events.GetCount() : 0;
    log = std::make_unique<CLogSink>(events + kLogMargin);
    // Set before the player starts, so that the messages sent on starting are logged too.
    engine.timing.SetLog(log.get());
  }
  // Where the run stops: the song's end and the release tail, or the length asked for.
  const int64_t stop = options.lengthMs >= 0 ? options.lengthMs * 1000 : kLongestMs * 1000;
  if (rendering) {
    // The tail counts towards the file's length, while a shorter --length brings it down: a song
    // of 10 seconds needs 12, or 5 with --length 5.
    const int64_t least = std::min(StraightMicros(doc) + kTailMicros, stop);
    // Checked before the WAV file is opened, so a song that is too long is refused at once instead
    // of after a long rendering.
    if (least > CWavRender::kMaxMicros) {
      err << "vuvoze_play: " << options.midiFile << " lasts " << Clock(least) << ", longer than the "
          << Clock(CWavRender::kMaxMicros) << " a WAV file can hold; --length SECONDS renders its start\n";
      return 1;
    }
  }
  CSequencePlayback& seq = CSequencePlayback::Attach(doc, engine.system);
  std::unique_ptr<CWavRender> render;
  if (rendering) {
    std::string reason;
    render = CWavRender::Open(engine.timing, engine.clock, options.wavOut, options.soundFont, &reason);
    if (!render) {
      err << "vuvoze_play: cannot render: " << reason << "\n";
      return 1;
    }
  }
  if (!seq.m_Player.Start(&doc.m_Song, 0, 1, false, false)) {
    err << "vuvoze_play: " << options.midiFile << " has nothing to play\n";
    return 1;
  }
  int64_t t = 0;
  // The clock moves in steps of 100 ms, so the song's end is noticed up to one step late. The last
  // step is cut to land exactly on `stop`.
  while (!seq.m_Player.IsIdle() && t < stop) {
    t = std::min(t + kStepMicros, stop);
    // Without a renderer the clock is simply run on and the comma yields false, so the error
    // branch, which uses `render`, is entered only with one.
    if (render ? !render->RenderUntil(t) : (engine.timing.RunUntil(t), false)) {
      err << "vuvoze_play: " << options.wavOut << " not written: " << render->Reason() << "\n";
      return 1;
    }
  }
  if (!seq.m_Player.IsIdle()) seq.m_Player.Stop(false);  // cut at the length asked for
  // The tail never passes a length asked for. A song idle at 3 s ends at 5 s; with --length 2 it
  // is cut at 2 s and gets no tail.
  const int64_t end = std::min(t + kTailMicros, std::max(stop, t));
  if (render) {
    // Finish is called only once the tail is rendered, and a failure of either counts as a file
    // not written.
    if (!render->RenderUntil(end) || !render->Finish()) {
      err << "vuvoze_play: " << options.wavOut << " not written: " << render->Reason() << "\n";
      return 1;
    }
    out << "rendered " << options.wavOut << " (" << end / 1000 << " ms)\n";
    return 0;
  }
  engine.timing.RunUntil(end);
  const std::string text = "# ms\ttick\tport\tstatus\tdata1\tdata2\n" + log->ToTsv();
  std::error_code ec;
  // The writer reports a short write as a failure, which ends in the message below.
  if (!files::SaveFileAtomically(
          options.logOut, [&](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); },
          ec)) {
    err << "vuvoze_play: " << options.logOut << " not written: " << ec.message() << "\n";
    return 1;
  }
  out << "logged " << log->Count() << " messages to " << options.logOut << "\n";
  return 0;
}

// Prints the silent-playback note once.
struct Notice final : ITimingNotice {
  explicit Notice(std::ostream& out) : out(out) {}
  void OnSilentPlayback(const std::string& reason) override { out << "playing silently: " << reason << "\n"; }
  std::ostream& out;
};

int PlaySound(const Options& options, std::ostream& out, std::ostream& err) {
  TimingOptions timingOptions;
  timingOptions.soundFont = options.soundFont;
  CTimingLibrary timing(timingOptions);
  Notice notice(out);
  // Set before Open, so that a notice raised while opening is already heard.
  timing.SetNotice(&notice);
  if (!timing.Open()) {
    err << "vuvoze_play: the timing library could not start\n";
    return 1;
  }
  timing.AttachToEventLoop();
  CPlaybackSystem system(timing);
  CMidDoc doc;
  if (!LoadFile(doc, options.midiFile, err) || !HasSomethingToPlay(doc, options.midiFile, err)) return 1;
  CSequencePlayback& seq = CSequencePlayback::Attach(doc, system);
  if (!seq.m_Player.Start(&doc.m_Song, 0, 1, false, false)) {
    err << "vuvoze_play: " << options.midiFile << " has nothing to play\n";
    return 1;
  }
  // exec returns only after quit, so the timer looks every 50 ms whether the player has finished.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (seq.m_Player.IsIdle()) QCoreApplication::quit();
  });
  poll.start(50);
  QCoreApplication::exec();
  // The playback works through the library, so it has to go before the library is closed.
  doc.m_pPlayback.reset();
  timing.Close();
  return 0;
}

int Record(const Options& options, std::ostream& out, std::ostream& err) {
  std::ifstream in(options.scriptIn);
  if (!in) {
    err << "vuvoze_play: " << options.scriptIn << " could not be opened\n";
    return 1;
  }
  std::vector<ScriptEvent> script;
  std::string error;
  // The whole script is read and checked before an engine is made, so a bad line leaves no output
  // file.
  if (!ReadInputScript(in, script, &error)) {
    err << "vuvoze_play: " << options.scriptIn << ": " << error << "\n";
    return 1;
  }
  // An empty script still records for 500 ms.
  int64_t endMs = (script.empty() ? 0 : script.back().ms) + kRecordTailMs;
  ManualEngine engine(nullptr);
  engine.system.Settings().leadInMeasures = options.countIn;
  CMidDoc doc;
  if (options.midiFile.empty()) {
    // Two measures are added to the whole ones, for the part cut off by the division and one to
    // spare: 4500 ms are 864 ticks, 2 whole measures, so 4.
    uint32_t measures = uint32_t(endMs * kTicksPerSecondAt120 / 1000 / kMeasureTicks) + 2;
    if (!doc.m_Song.ReadMidiData(EmptySequence(measures), "recording") || !doc.RebuildMeasureMap()) return 1;
  } else {
    if (!LoadFile(doc, options.midiFile, err)) return 1;
    if (!doc.m_Song.AppendTrack(std::make_unique<CMidiTrack>())) {
      err << "vuvoze_play: " << options.midiFile << " has no room for another track\n";
      return 1;
    }
  }
  // 0 turns snapping off, a positive number sets the grid, and a negative one leaves the
  // document's own setting.
  if (options.snapDivisor == 0) {
    doc.m_bSnap = false;
  } else if (options.snapDivisor > 0) {
    doc.m_bSnap = true;
    // The divisor is a part of a whole note: with 384 ticks to the whole, 16 gives a grid of 24.
    doc.m_nSnapTicks = int32_t(doc.m_nTicksPerWhole[0] / uint32_t(options.snapDivisor));
  }
  CSequencePlayback& seq = CSequencePlayback::Attach(doc, engine.system);
  RecordTarget target;
  // Either way the last track is the empty one, from EmptySequence or just appended, so the file's
  // own tracks are not recorded into.
  target.track = doc.m_Song.GetTrackCount() - 1;
  if (!seq.m_Recorder.StartRecord(&target, &doc.m_Song, 0, 1, false, false)) {
    err << "vuvoze_play: recording could not start\n";
    return 1;
  }
  for (const ScriptEvent& e : script) {
    // The clock is brought to the event's time before the message goes in. Events of equal time
    // follow each other without the clock moving.
    engine.timing.RunUntil(e.ms * 1000);
    engine.timing.InjectInput(e.message);
  }
  // Runs on past the last message before recording stops.
  engine.timing.RunUntil(endMs * 1000);
  seq.m_Recorder.StopRecord(false);
  if (!doc.SaveMidiFile(options.midiOut, doc.SaveMode())) {
    err << "vuvoze_play: " << options.midiOut << " could not be written\n";
    return 1;
  }
  CMidiTrack* track = doc.m_Song.GetTrack(target.track);
  out << "recorded " << (track ? track->m_Events.GetCount() : 0) << " events into " << options.midiOut << "\n";
  return 0;
}

}  // namespace

// Reads one message a line: a time in milliseconds, then its bytes in hexadecimal. The first bad
// line ends the reading with its number in the error; the events before it stay in the list.
bool ReadInputScript(std::istream& in, std::vector<ScriptEvent>& events, std::string* error) {
  std::string line;
  int number = 0;
  events.clear();
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    // Everything from a # on is dropped. Lines left empty are skipped below but still counted, so
    // the numbers in errors match the file.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string timeText;
    if (!(words >> timeText)) continue;
    size_t used = 0;
    long long ms = -1;
    try {
      ms = std::stoll(timeText, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // The number must fill the whole word, so "12x" is refused: only 2 of its 3 characters are
    // used.
    if (used != timeText.size() || ms < 0 || ms > kLongestMs)
      return fail("\"" + timeText + "\" is not a time in milliseconds");
    // Equal times are allowed, for chords. Record relies on this order, as it only runs its clock
    // forwards.
    if (!events.empty() && ms < events.back().ms) return fail("times go backwards");
    std::vector<uint8_t> bytes;
    std::string byteText;
    while (words >> byteText) {
      size_t end = 0;
      unsigned long value = 0x100;
      try {
        value = std::stoul(byteText, &end, 16);
      } catch (const std::exception&) {
        end = 0;
      }
      // The limit of two characters also refuses "0x90", which stoul would read in base 16.
      if (end != byteText.size() || byteText.size() > 2 || value > 0xFF)
        return fail("\"" + byteText + "\" is not a byte");
      if (bytes.size() == 3) return fail("more than one message");
      bytes.push_back(uint8_t(value));
    }
    // Each line needs its own status byte; it is not carried over from the line before.
    if (bytes.empty() || bytes[0] < 0x80) return fail("a message begins with a status byte");
    int data = DataBytes(bytes[0]);
    if (data < 0) return fail("system exclusive and common messages are not taken");
    if (int(bytes.size()) != 1 + data) return fail("the message needs " + std::to_string(data) + " data bytes");
    for (size_t i = 1; i < bytes.size(); ++i)
      if (bytes[i] >= 0x80) return fail("a data byte is above 7F");
    uint32_t message = bytes[0];
    // The status goes into the lowest byte and the data above it: 90 3C 40 becomes 0x403C90.
    for (size_t i = 1; i < bytes.size(); ++i) message |= uint32_t(bytes[i]) << (8 * i);
    events.push_back({ms, message});
  }
  return true;
}

namespace {

// "90", "2.5": seconds with at most three decimals, within the longest run; in milliseconds.
bool ParseSeconds(const std::string& text, int64_t* ms) {
  const size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot), part = dot == std::string::npos ? "" : text.substr(dot + 1);
  const auto digits = [](const std::string& t) { return std::all_of(t.begin(), t.end(), ::isdigit); };
  // Refuses ".5" and "90." alike. Six digits at most keep stoll and the multiplication far from
  // overflow.
  if (whole.empty() || whole.size() > 6 || part.size() > 3 || !digits(whole) || !digits(part) ||
      (dot != std::string::npos && part.empty()))
    return false;
  int64_t value = std::stoll(whole) * 1000;
  // The decimals are filled up to three digits: in "2.5" the "5" becomes 500, which gives 2500.
  if (!part.empty()) value += std::stoll(part + std::string(3 - part.size(), '0'));
  // "36000" is just allowed, "36000.001" is not. The caller's value is written only after this.
  if (value > kLongestMs) return false;
  *ms = value;
  return true;
}

}  // namespace

// Reads the arguments in one pass, then checks the combinations, so the order of the options does
// not matter to those checks.
bool ParseArguments(const std::vector<std::string>& args, Options& options, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like, so "--log --help" names a file called
    // "--help".
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    if (a == "--render") {
      if (!value(options.wavOut)) return fail("--render needs a file");
    } else if (a == "--log") {
      if (!value(options.logOut)) return fail("--log needs a file");
    } else if (a == "--record") {
      if (!value(options.scriptIn)) return fail("--record needs a script");
    } else if (a == "-o") {
      if (!value(options.midiOut)) return fail("-o needs a file");
    } else if (a == "--soundfont") {
      if (!value(options.soundFont)) return fail("--soundfont needs a file");
    } else if (a == "--length") {
      std::string n;
      if (!value(n) || !ParseSeconds(n, &options.lengthMs))
        return fail("--length needs a number of seconds, 0 to " + std::to_string(kLongestMs / 1000));
    } else if (a == "--help" || a == "-h") {
      // Returns at once, without the checks below, so help needs no MIDI file. A mistake earlier
      // in the arguments is still reported first.
      options.help = true;
      return true;
    } else if (a == "--count-in") {
      std::string n;
      // The digits and their number are checked before stoi, which therefore cannot throw.
      if (!value(n) || n.empty() || n.size() > 3 || !std::all_of(n.begin(), n.end(), ::isdigit) || std::stoi(n) > 127)
        return fail("--count-in needs a number of measures, 0 to 127");
      options.countIn = std::stoi(n);
    } else if (a == "--snap") {
      std::string n;
      static const std::set<std::string> kGrids = {"0", "1", "2", "4", "8", "12", "16", "24", "32", "48"};
      if (!value(n) || !kGrids.count(n)) return fail("--snap needs a grid: 0 (none), 1, 2, 4, 8, 12, 16, 24, 32 or 48");
      // 0 is a real choice here, so only a negative number can mean that no grid was given, as the
      // check at the end assumes.
      options.snapDivisor = std::stoi(n);
    } else if (!a.empty() && a[0] == '-') {
      return fail("unknown option " + a);
    } else if (options.midiFile.empty()) {
      options.midiFile = a;
    } else {
      return fail("one MIDI file at a time");
    }
  }
  // Recording is settled first and returns, because for it the MIDI file is optional, while the
  // other modes need one.
  if (!options.scriptIn.empty()) {
    if (options.midiOut.empty()) return fail("--record needs -o OUT.mid");
    if (!options.wavOut.empty() || !options.logOut.empty()) return fail("--record does not render or log");
    return true;
  }
  // A negative length means none was given; 0 is a length like any other.
  if (options.lengthMs >= 0 && options.wavOut.empty() && options.logOut.empty())
    return fail("--length goes with --render or --log");
  if (options.midiFile.empty()) return fail("no MIDI file given");
  if (!options.wavOut.empty() && !options.logOut.empty()) return fail("--render and --log: one at a time");
  if (!options.midiOut.empty()) return fail("-o goes with --record");
  if (options.snapDivisor >= 0) return fail("--snap goes with --record");
  return true;
}

const char* const kUsage =
    "usage: vuvoze_play FILE.mid [--render OUT.wav | --log EVENTS.tsv] [--length SECONDS] [--soundfont SF2]\n"
    "       vuvoze_play --record INPUT.tsv -o OUT.mid [FILE.mid] [--count-in N] [--snap N]\n";

// The order of these tests decides the mode. They rely on ParseArguments having refused mixtures
// such as --record with --render.
int Run(const Options& options, std::ostream& out, std::ostream& err) {
  if (options.help) {
    out << kUsage;
    return 0;
  }
  if (!options.scriptIn.empty()) return Record(options, out, err);
  if (!options.wavOut.empty() || !options.logOut.empty()) return PlayManual(options, out, err);
  return PlaySound(options, out, err);
}

}  // namespace vuvoze::play
