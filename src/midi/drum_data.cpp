/*
 * Keeps drum patterns as lists of hits, stores them as small binary files in the user's style
 * folder, and supplies a few built-in ones. A style is found by its name: Load prefers a user file
 * and falls back on the built-in bytes, and both pass through the same Decode. Encode and Decode
 * have to agree byte for byte, since the built-in styles are also made with Encode. To play a
 * pattern, ResetPattern maps a score measure to a pattern measure, and NextPatternEvent then hands
 * out that measure's hits until it returns nullptr. Replacing or clearing the events moves the
 * reading position to the end, so ResetPattern must come before further reading.
 */
#include "midi/drum_data.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/core/files.h"

namespace vuvoze {
namespace fs = std::filesystem;

namespace {

constexpr char kDrumMagic[4] = {'N', 'W', 'D', 'P'};
constexpr const char* kDrumExtension = ".nwd";

// The position in this table is the style number stored in the file, so reordering the names would
// relabel saved styles.
const char* const kStyleNames[kDrumStyleCount] = {
    "Rock",         "Pop",          "Rock & Roll", "Rhytm & Blues",     "Blues",           "Dance",
    "Disco",        "Triad Jazz",   "Contemp Jazz", "Latin",            "Caribbean",       "Country & Western",
    "World Music",  "Ballroom Standard", "Ballroom Latin", "Classic",   "Swing",           "Easy Jazz",
    "Rap",          "House",        "Trance",      "AfroCuban",         "New Country",     "Waltz"};

// Writes the low byte first whatever the machine's own order: 0x0102 becomes 02 01.
void PutLe16(std::string& out, uint16_t v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char(v >> 8));
}

void PutLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Each byte is widened before the shift, because a byte of 0x80 or more shifted by 24 would not
// fit a signed int.
uint32_t Le32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Returns false so that callers can report and leave in one statement; the message may be null.
bool Refuse(std::string* message, const char* reason) {
  if (message) *message = reason;
  return false;
}

bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // tolower is undefined for negative values, which a plain char above 0x7F can have, hence the
    // casts.
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// The name must match exactly, case included. The pointer leads into a static vector and stays
// valid while the program runs.
const BuiltInDrumStyle* FindBuiltIn(const std::string& name) {
  for (const BuiltInDrumStyle& s : BuiltInDrumStyles())
    if (s.name == name) return &s;
  return nullptr;
}

}  // namespace

// ---- pattern events -----------------------------------------------------------------------

void DrumPatternEvent::SetFromTicks(int32_t offset, int32_t length, int32_t measureLength, int numerator) {
  // The lower bound of 1 keeps the divisions below from dividing by zero when a measure has fewer
  // ticks than beats.
  const int64_t beat = numerator > 0 ? std::max<int64_t>(1, measureLength / numerator) : 1;
  nBeat = uint8_t(offset / beat);
  nPosition = uint16_t((offset % beat) * kDrumPositionsPerBeat / beat);
  nDuration = uint16_t(int64_t(length) * kDrumPositionsPerBeat / beat);
}

int32_t DrumPatternEvent::GetOffset(int32_t measureLength, int numerator) const {
  const int64_t beat = numerator > 0 ? measureLength / numerator : 0;
  // The inverse of SetFromTicks: beat 2 at half a beat, with 480 ticks to the beat, gives 960 +
  // 240 = 1200. Both divisions round down, so a converted offset can come back slightly earlier.
  return int32_t(beat * nBeat + beat * nPosition / kDrumPositionsPerBeat);
}

int32_t DrumPatternEvent::GetDuration(int32_t measureLength, int numerator) const {
  const int64_t beat = numerator > 0 ? measureLength / numerator : 0;
  // At least one tick, so a very short hit does not shrink to nothing at a coarse resolution.
  return std::max<int32_t>(1, int32_t(beat * nDuration / kDrumPositionsPerBeat));
}

const char* GetDrumStyleName(int index) { return index >= 0 && index < kDrumStyleCount ? kStyleNames[index] : "Unknown"; }

bool IsValidDrumStyleName(std::string_view name) {
  // The name becomes one file name inside the style folder. Separators and ".." are refused
  // because they could lead out of it, and a leading dot because it would hide the file on Unix
  // systems.
  if (name.empty() || name.size() > kMaxDrumStyleName || name.front() == '.') return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    // As an unsigned value, a byte of a UTF-8 letter is 0x80 or more and passes; as a negative
    // char it would count as a control character.
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

// ---- the style object ---------------------------------------------------------------------

CDrumData& CDrumData::operator=(const CDrumData& other) {
  if (this == &other) return *this;
  m_Events = other.m_Events;
  m_strName = other.m_strName;
  CopyHeader(other);
  return *this;
}

CDrumData& CDrumData::operator=(CDrumData&& other) noexcept {
  if (this == &other) return *this;
  m_Events = std::move(other.m_Events);
  m_strName = std::move(other.m_strName);
  CopyHeader(other);
  return *this;
}

void CDrumData::CopyHeader(const CDrumData& other) {
  // The other object's iterator points into its own list and must not be copied. At the end
  // position NextPatternEvent returns nullptr until ResetPattern is called.
  m_posPattern = m_Events.cend();
  m_nPatternMeasure = other.m_nPatternMeasure;
  m_nStyle = other.m_nStyle;
  m_nMeasures = other.m_nMeasures;
  m_nBeats = other.m_nBeats;
  m_nBegin = other.m_nBegin;
  m_nEnd = other.m_nEnd;
}

void CDrumData::SetNameFromFile(const std::string& fileName) {
  // The name ends at the first dot, so "Rock.nwd" gives "Rock".
  const size_t dot = fileName.find('.');
  m_strName = dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

fs::path CDrumData::GetStyleFolder() {
  const fs::path data = files::UserDataFolder();
  // An empty path means there is no user data folder; GetFilePath passes the empty result on.
  return data.empty() ? fs::path() : data / "Style";
}

fs::path CDrumData::GetFilePath(bool createFolder) const {
  if (!IsValidDrumStyleName(m_strName)) return {};
  const fs::path folder = GetStyleFolder();
  if (folder.empty()) return {};
  if (createFolder) {
    std::error_code ec;
    // An error here is not reported, because saving into a missing folder fails by itself.
    fs::create_directories(folder, ec);
  }
  return folder / (m_strName + kDrumExtension);
}

bool CDrumData::UserFileExists() const {
  const fs::path path = GetFilePath(false);
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

bool CDrumData::Exists() const { return UserFileExists() || FindBuiltIn(m_strName) != nullptr; }

// Writes a header of 15 bytes (4 magic, 2 version, 1 style, 2 beats, 2 measures, 4 count) and then
// 9 bytes for each event. A style with two events takes 15 + 18 = 33 bytes.
std::string CDrumData::Encode() const {
  std::string out(kDrumMagic, sizeof kDrumMagic);
  PutLe16(out, kDrumFileVersion);
  out.push_back(char(m_nStyle));
  PutLe16(out, m_nBeats);
  PutLe16(out, m_nMeasures);
  PutLe32(out, uint32_t(m_Events.size()));
  for (const DrumPatternEvent& e : m_Events) {
    PutLe16(out, e.nMeasure);
    out.push_back(char(e.nBeat));
    PutLe16(out, e.nPosition);
    out.push_back(char(e.nKey));
    PutLe16(out, e.nDuration);
    out.push_back(char(e.nVelocity));
  }
  return out;
}

// Parses into local variables and assigns the members only at the end, so a refused file leaves
// the object as it was. Without events the header and length are still checked, and the event list
// ends up empty.
bool CDrumData::Decode(std::string_view bytes, bool withEvents, std::string* message) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < kDrumFileHeaderBytes) return Refuse(message, "the file is shorter than a style header");
  if (std::memcmp(p, kDrumMagic, sizeof kDrumMagic) != 0) return Refuse(message, "the file is not a drum style");
  const uint16_t version = Le16(p + 4);
  // Older version numbers are accepted and read with the same layout.
  if (version > kDrumFileVersion) return Refuse(message, "the style was written in an unknown version");
  const uint8_t style = p[6];
  const uint16_t beats = Le16(p + 7);
  const uint16_t measures = Le16(p + 9);
  if (beats == 0 || measures == 0) return Refuse(message, "the style has no beats or no measures");
  const uint32_t count = Le32(p + 11);
  const size_t body = bytes.size() - kDrumFileHeaderBytes;
  // The count is compared by division first, so a huge count cannot overflow the product where
  // size_t has 32 bits. The length must match exactly, so trailing bytes are refused too.
  if (count > body / kDrumEventBytes || body != size_t(count) * kDrumEventBytes)
    return Refuse(message, "the style's event count does not match its length");

  std::list<DrumPatternEvent> events;
  uint16_t needMeasures = measures;
  uint16_t needBeats = beats;
  if (withEvents) {
    const unsigned char* e = p + kDrumFileHeaderBytes;
    for (uint32_t i = 0; i < count; ++i, e += kDrumEventBytes) {
      DrumPatternEvent ev;
      ev.nMeasure = Le16(e);
      ev.nBeat = e[2];
      ev.nPosition = Le16(e + 3);
      ev.nKey = e[5];
      ev.nDuration = Le16(e + 6);
      ev.nVelocity = e[8];
      // A measure index of 65535 would need 65536 measures, more than the header can hold.
      if (ev.nMeasure == 0xFFFF) return Refuse(message, "a style event lies beyond the last measure");
      if (ev.nPosition >= kDrumPositionsPerBeat) return Refuse(message, "a style event lies beyond its beat");
      if (ev.nKey > 127 || ev.nVelocity > 127) return Refuse(message, "a style event has no MIDI key or velocity");
      // An event past the header's counts enlarges them instead of being refused: an event in
      // measure index 2 under a header of 2 measures makes it 3.
      needMeasures = std::max<uint16_t>(needMeasures, uint16_t(ev.nMeasure + 1));
      needBeats = std::max<uint16_t>(needBeats, uint16_t(ev.nBeat + 1));
      events.push_back(ev);
    }
  }
  m_nStyle = style;
  m_nBeats = needBeats;
  m_nMeasures = needMeasures;
  m_Events = std::move(events);
  m_posPattern = m_Events.cend();
  return true;
}

bool CDrumData::Save(std::string* message) {
  const fs::path path = GetFilePath(true);
  if (path.empty()) return Refuse(message, "the style name cannot be a file name");
  const std::string bytes = Encode();
  std::error_code ec;
  const bool saved = files::SaveFileAtomically(
      path, [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); }, ec);
  if (!saved && message) *message = ec.message();
  return saved;
}

bool CDrumData::Load(bool withEvents, std::string* message) {
  // The old events go before anything can fail, so after a failed load the pattern is empty while
  // the other fields keep their values.
  m_Events.clear();
  m_posPattern = m_Events.cend();
  // An empty name stands for no style and counts as success.
  if (m_strName.empty()) return true;
  std::string bytes;
  if (UserFileExists()) {
    std::error_code ec;
    // A user file that cannot be read is an error; the built-in style of the same name does not
    // step in.
    if (!files::ReadRegularFile(GetFilePath(false), kMaxDrumFileBytes, bytes, ec)) return Refuse(message, "the style file cannot be read");
  } else if (const BuiltInDrumStyle* builtIn = FindBuiltIn(m_strName)) {
    bytes = builtIn->bytes;
  } else {
    return Refuse(message, "there is no style of that name");
  }
  return Decode(bytes, withEvents, message);
}

void CDrumData::AddEvent(const DrumPatternEvent& event) {
  m_Events.push_back(event);
  // Keeps the counts large enough for every event added. The sum is formed as int and capped, so
  // it cannot wrap to 0 in 16 bits.
  m_nMeasures = uint16_t(std::max<int>(m_nMeasures, std::min<int>(0xFFFF, event.nMeasure + 1)));
  m_nBeats = uint16_t(std::max<int>(m_nBeats, event.nBeat + 1));
}

// The style number and the counts of beats and measures keep their values.
void CDrumData::Clear() {
  m_strName.clear();
  m_Events.clear();
  m_posPattern = m_Events.cend();
}

void CDrumData::ResetPattern(int32_t scoreMeasure) {
  const int64_t measures = std::max<int>(1, m_nMeasures);
  // The pattern repeats from m_nBegin. With 2 measures and a begin of 5, score measure 8 gives 3 %
  // 2 = 1. Measure 4 gives -1, since % keeps the sign, and adding 2 makes it 1. The subtraction is
  // done in 64 bits so that it cannot overflow.
  int64_t m = (int64_t(scoreMeasure) - m_nBegin) % measures;
  if (m < 0) m += measures;
  m_nPatternMeasure = int32_t(m);
  m_posPattern = m_Events.cbegin();
}

const DrumPatternEvent* CDrumData::NextPatternEvent() {
  while (m_posPattern != m_Events.cend()) {
    // The position moves on before the test, so the next call continues after the returned event.
    // The whole list is searched, so a measure's events need not stand together; a pattern measure
    // of -1 lets every event through.
    const DrumPatternEvent& e = *m_posPattern++;
    if (m_nPatternMeasure == -1 || e.nMeasure == m_nPatternMeasure) return &e;
  }
  return nullptr;
}

// ---- the built-in styles ------------------------------------------------------------------

namespace {

// General MIDI percussion keys of the starter styles.
constexpr uint8_t kKick = 36, kSideStick = 37, kSnare = 38, kClosedHat = 42, kPedalHat = 44, kRide = 51;

struct StarterStyle {
  const char* name;
  uint8_t style;
  uint16_t beats;
  std::vector<DrumPatternEvent> events;
};

DrumPatternEvent Hit(uint16_t measure, uint8_t beat, uint16_t position, uint8_t key, uint16_t duration, uint8_t velocity) {
  return {measure, beat, position, key, duration, velocity};
}

std::vector<StarterStyle> StarterStyles() {
  std::vector<StarterStyle> styles;
  {  // Rock: kick on 1 and 3, snare on 2 and 4, closed hi-hat in eighths.
    // The number after the name indexes kStyleNames: 0 is Rock here, and Bossa below uses 9,
    // Latin.
    StarterStyle s{"Rock", 0, 4, {}};
    for (uint8_t b = 0; b < 4; ++b) {
      s.events.push_back(Hit(0, b, 0, b % 2 ? kSnare : kKick, 250, b % 2 ? 110 : 115));
      s.events.push_back(Hit(0, b, 0, kClosedHat, 250, 90));
      s.events.push_back(Hit(0, b, 500, kClosedHat, 250, 70));
    }
    styles.push_back(std::move(s));
  }
  {  // Waltz: kick on 1, hi-hat on 2 and 3.
    StarterStyle s{"Waltz", 23, 3, {}};
    s.events.push_back(Hit(0, 0, 0, kKick, 500, 110));
    s.events.push_back(Hit(0, 1, 0, kClosedHat, 250, 80));
    s.events.push_back(Hit(0, 2, 0, kClosedHat, 250, 80));
    styles.push_back(std::move(s));
  }
  {  // Swing: ride on every beat with the swung eighth before 2 and 4, pedal hi-hat on 2 and 4.
    StarterStyle s{"Swing", 16, 4, {}};
    for (uint8_t b = 0; b < 4; ++b) {
      s.events.push_back(Hit(0, b, 0, kRide, 300, 95));
      // 667 puts the hit late in the beat, at the swung eighth, where the even eighths of the Rock
      // style use 500.
      if (b % 2 == 0) s.events.push_back(Hit(0, b, 667, kRide, 200, 75));
      if (b % 2 == 1) s.events.push_back(Hit(0, b, 0, kPedalHat, 200, 85));
    }
    styles.push_back(std::move(s));
  }
  {  // Bossa: two measures; kick on the dotted pulse, side stick on the bossa clave.
    StarterStyle s{"Bossa", 9, 4, {}};
    for (uint16_t m = 0; m < 2; ++m)
      for (uint8_t b = 0; b < 4; ++b) {
        s.events.push_back(Hit(m, b, 0, kKick, 250, 100));
        s.events.push_back(Hit(m, b, 500, kKick, 250, 80));
        s.events.push_back(Hit(m, b, 0, kClosedHat, 250, 70));
        s.events.push_back(Hit(m, b, 500, kClosedHat, 250, 60));
      }
    // Counted in eighths over both measures, these hits fall on 0, 3, 6, 9 and 12. They are added
    // after all the other hits, which is fine because reading does not depend on the list's order.
    for (const auto& [m, b, pos] : std::vector<std::tuple<uint16_t, uint8_t, uint16_t>>{
             {0, 0, 0}, {0, 1, 500}, {0, 3, 0}, {1, 0, 500}, {1, 2, 0}})
      s.events.push_back(Hit(m, b, pos, kSideStick, 250, 100));
    styles.push_back(std::move(s));
  }
  return styles;
}

}  // namespace

const std::vector<BuiltInDrumStyle>& BuiltInDrumStyles() {
  // Built once, on the first call. The initializer must not call Load or Exists, which look up the
  // built-in styles and would enter this same initialization again.
  static const std::vector<BuiltInDrumStyle> styles = [] {
    std::vector<BuiltInDrumStyle> out;
    for (const StarterStyle& s : StarterStyles()) {
      CDrumData d;
      d.SetName(s.name);
      d.m_nStyle = s.style;
      d.m_nBeats = s.beats;
      // AddEvent raises the measure count to fit, so the starter table need not state it.
      for (const DrumPatternEvent& e : s.events) d.AddEvent(e);
      out.push_back({s.name, d.Encode()});
    }
    return out;
  }();
  return styles;
}

std::vector<DrumStyleInfo> ListDrumStyles() {
  std::vector<DrumStyleInfo> out;
  const fs::path folder = CDrumData::GetStyleFolder();
  std::error_code ec;
  if (!folder.empty() && fs::is_directory(folder, ec)) {
    // The error-code forms keep a folder that cannot be read from throwing; an error while
    // advancing ends the scan with what was found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& path = it->path();
      if (path.extension() != kDrumExtension || !it->is_regular_file(ec)) continue;
      CDrumData d;
      d.SetNameFromFile(path.filename().string());
      // Loads without events, as the list needs only the header values; files that are not valid
      // styles are left out.
      if (!IsValidDrumStyleName(d.GetName()) || !d.Load(false)) continue;
      out.push_back({d.GetName(), d.m_nStyle, d.m_nBeats, d.m_nMeasures, false});
    }
  }
  for (const BuiltInDrumStyle& s : BuiltInDrumStyles()) {
    // A user style hides the built-in one of the same name, just as Load prefers the user file.
    if (std::any_of(out.begin(), out.end(), [&](const DrumStyleInfo& i) { return i.name == s.name; })) continue;
    CDrumData d;
    d.Decode(s.bytes, false);
    out.push_back({s.name, d.m_nStyle, d.m_nBeats, d.m_nMeasures, true});
  }
  // The sort ignores case but the check for duplicates does not, so "rock" and "Rock" can both
  // appear; being stable, the sort keeps the user's one first.
  std::stable_sort(out.begin(), out.end(), [](const DrumStyleInfo& a, const DrumStyleInfo& b) { return LessNoCase(a.name, b.name); });
  return out;
}

}  // namespace vuvoze
