#pragma once
// Drum styles: a short drum pattern (a few measures of drum notes placed by beat and by
// thousandths of a beat) that the automatic drum track repeats over a range of a score's
// measures. One style per file "<name>.nwd" in the user's style folder; a few starter styles
// are built into the program and found by name when the user has no file of that name.
//
// A style file is outside data: the reader checks every count and length and either loads the
// whole style or refuses the file (the object then keeps its header and holds no events).
//
// File layout, little-endian, no padding: "NWDP", version (16 bits, 1), style category (8),
// beats per measure (16), measures (16), event count N (32), then N events of 9 bytes: measure
// (16), beat (8), position in thousandths of a beat (16), key (8), duration in thousandths of
// a beat (16), velocity (8).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace vuvoze {

constexpr int kDrumStyleCount = 24;        // named style categories
constexpr uint16_t kDrumFileVersion = 1;
constexpr size_t kDrumFileHeaderBytes = 15;
constexpr size_t kDrumEventBytes = 9;
constexpr int kDrumPositionsPerBeat = 1000;  // a beat's places and lengths are thousandths
constexpr uint8_t kDrumChannelSlot = 9;      // MIDI channel 10
// Longest style name kept (bytes); longer names are refused.
constexpr size_t kMaxDrumStyleName = 63;
// Largest style file read (bytes): far beyond any pattern a person plays.
constexpr size_t kMaxDrumFileBytes = kDrumFileHeaderBytes + kDrumEventBytes * 65536;

struct DrumPatternEvent {
  uint16_t nMeasure = 0;
  uint8_t nBeat = 0;
  uint16_t nPosition = 0;  // thousandths of a beat, 0-999
  uint8_t nKey = 0;        // MIDI note on channel 10
  uint16_t nDuration = 0;  // thousandths of a beat
  uint8_t nVelocity = 0;

  // Places a note that starts offset ticks into a measure of measureLength ticks and
  // numerator beats and lasts length ticks.
  void SetFromTicks(int32_t offset, int32_t length, int32_t measureLength, int numerator);
  // The offset in ticks into a measure of measureLength ticks and numerator beats.
  int32_t GetOffset(int32_t measureLength, int numerator) const;
  // The length in ticks in such a measure, at least 1.
  int32_t GetDuration(int32_t measureLength, int numerator) const;

  bool operator==(const DrumPatternEvent&) const = default;
};

// The name of a style category; "Unknown" above 23.
const char* GetDrumStyleName(int index);

// True when name may become a style file name: not empty, at most kMaxDrumStyleName bytes, no
// "/" or "\", no "..", no control characters, not starting with ".".
bool IsValidDrumStyleName(std::string_view name);

class CDrumData {
 public:
  CDrumData() = default;
  // A copy starts its own pattern walk (the read position never points into another style).
  CDrumData(const CDrumData& other) { *this = other; }
  CDrumData& operator=(const CDrumData& other);
  CDrumData(CDrumData&& other) noexcept { *this = std::move(other); }
  CDrumData& operator=(CDrumData&& other) noexcept;

  void SetName(const std::string& name) { m_strName = name; }
  // The name is the file name up to its first "." (Funk.nwd gives Funk).
  void SetNameFromFile(const std::string& fileName);
  const std::string& GetName() const { return m_strName; }

  // The folder of the user's styles ($XDG_DATA_HOME/<maker>/<program>/Style); empty when the
  // user has no data folder.
  static std::filesystem::path GetStyleFolder();
  // The style's file in that folder (created first when createFolder); empty when the name
  // may not become a file name or there is no folder.
  std::filesystem::path GetFilePath(bool createFolder) const;
  // The style can be read: the user's file, or a built-in starter style of that name.
  bool Exists() const;
  // The user's own file of this style exists.
  bool UserFileExists() const;

  // Writes the style file (atomically: an old file stays whole when the save fails). False
  // with message set (a text for the user) when the name is refused or the file cannot be
  // written.
  bool Save(std::string* message = nullptr);
  // Reads the style: the user's file, else the built-in style of that name. With withEvents
  // the pattern too, else only the header. An empty name is a silent definition and reads as
  // nothing (true). False (message set) for a missing, unreadable or damaged file; the object
  // then has no events and its header is unchanged.
  bool Load(bool withEvents, std::string* message = nullptr);

  // The file bytes of this style.
  std::string Encode() const;
  // Decodes file bytes into this style (category, beats, measures and, with withEvents, the
  // events). Damaged bytes change nothing and give false with the reason in message.
  bool Decode(std::string_view bytes, bool withEvents, std::string* message = nullptr);

  // Appends an event; the measures and beats grow to hold it.
  void AddEvent(const DrumPatternEvent& event);
  bool HasEvents() const { return !m_Events.empty(); }
  // No name and no events: a silent definition.
  void Clear();

  // Starts generating score measure scoreMeasure: the pattern measure it plays and the first
  // event.
  void ResetPattern(int32_t scoreMeasure);
  // The next event of the pattern measure being generated (any measure when it is -1);
  // nullptr at the end.
  const DrumPatternEvent* NextPatternEvent();

  std::list<DrumPatternEvent> m_Events;
  std::list<DrumPatternEvent>::const_iterator m_posPattern = m_Events.cend();
  int32_t m_nPatternMeasure = -1;
  std::string m_strName;
  uint8_t m_nStyle = 0;
  uint16_t m_nMeasures = 1;
  uint16_t m_nBeats = 1;
  int32_t m_nBegin = 0;
  int32_t m_nEnd = 0x7FFFFFFF;

 private:
  // Everything but the events and the name; the pattern walk starts afresh.
  void CopyHeader(const CDrumData& other);
};

// The starter styles built into the program, as file bytes, by name.
struct BuiltInDrumStyle {
  std::string name;
  std::string bytes;
};
const std::vector<BuiltInDrumStyle>& BuiltInDrumStyles();

// One style that a listing shows.
struct DrumStyleInfo {
  std::string name;
  int style = 0;
  int beats = 1;
  int measures = 1;
  bool builtIn = false;
};
// The user's styles (the files "*.nwd" of the style folder whose headers read) and the
// built-in ones the user has no file of, sorted by name (case-insensitively).
std::vector<DrumStyleInfo> ListDrumStyles();

}  // namespace vuvoze
