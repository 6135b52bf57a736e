#pragma once
// CNiffReader: one NIFF file (the notation interchange format: a big-endian RIFF form "RIFX"
// of type "NIFF") held whole in memory, checked, and indexed by page, system and staff for the
// import that turns it into a score.
//
// The file is outside data. Load walks every chunk of the setup and data sections before any
// of it is used: each chunk header and size must lie inside its list, each chunk's fixed part
// (its length from the chunk-length table) inside the chunk, and each tag inside its chunk. A
// file that fails a check is refused with a status (the messages of ReportStatus) and a
// detail naming the chunk and byte offset at fault; nothing of it is kept. Unknown chunks are
// skipped, as RIFF allows. After a successful Load every accessor stays inside the file:
// chunks are byte offsets into the block (0 is "none", since no chunk starts at offset 0),
// and fields beyond a chunk's fixed part read as 0.
//
// Coordinates are the file's absolute units. Every page, system and staff gets a rectangle,
// from the staff headers' placement, width and height, or from a layout worked out of the
// time slices when a staff header lacks them.
//
// Index: NiffStatus codes; chunk-type indices; the index entries; CNiffReader (loading,
// navigation through NiffCursor, chunks and tags, strings, file information).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vuvoze {

// Load statuses; the negative ones are failures.
constexpr int kNiffOk = 0;
constexpr int kNiffSizeMismatch = -1;  // the file is shorter than its form size
constexpr int kNiffNotNiff = -2;       // not a big-endian NIFF form
constexpr int kNiffNoMemory = -3;      // a table could not be made, or the data section is empty
constexpr int kNiffBadSetup = -4;      // the setup section is missing, damaged or incomplete
constexpr int kNiffBadData = -5;       // the data section is missing or damaged
constexpr int kNiffBadVersion = -6;    // a NIFF version other than 6a and 6b
constexpr int kNiffNoGraphics = -7;    // units or placement the layout needs are missing

// The largest NIFF file loaded: far above any score, well below what memory can hold.
constexpr uint32_t kNiffMaxFileBytes = 64u << 20;

// Chunk types the import knows, by index (ChunkTypeIndex); 0 for any other id.
enum NiffChunkType : int {
  kNiffNone = 0,
  kNiffPageHeader,    // "pghd"
  kNiffSystemHeader,  // "syhd"
  kNiffStaffHeader,   // "sthd"
  kNiffBarline,       // "barl"
  kNiffClef,          // "clef"
  kNiffTimeSig,       // "time"
  kNiffKeySig,        // "keys"
  kNiffStem,          // "stem"
  kNiffNote,          // "note"
  kNiffTimeSlice,     // "tmsl"
  kNiffRest,          // "rest"
  kNiffBeam,          // "beam"
  kNiffSlur,          // "slur"
  kNiffTie,           // "tie "
  kNiffAccidental,    // "acdl"
  kNiffAugDot,        // "augd"
  kNiffArticulation,  // "artc"
  kNiffOrnament,      // "ornm"
  kNiffRepeatSign,    // "rept"
  kNiffDynamic,       // "dynm"
  kNiffHairpin,       // "hrpn"
  kNiffTremolo,       // "tmlo"
  kNiffTuplet,        // "tupl"
  kNiffArpeggio,      // "arpg"
  kNiffFingering,     // "fing"
  kNiffGlissando,     // "glis"
  kNiffGuitarTab,     // "gttb"
  kNiffPortamento,    // "port"
  kNiffChordSymbol,   // "chrd"
  kNiffFiguredBass,   // "figb"
  kNiffParenthesis,   // "pren"
  kNiffPedalOrgan,    // "pdlo"
  kNiffText,          // "text"
  kNiffTempo,         // "tmpo"
  kNiffEnding,        // "altg"
  kNiffPedalPiano,    // "pdlp"
  kNiffLyric,         // "lyrc"
  kNiffOttava,        // "octv"
  kNiffGuitarGrid,    // "gtgr"
  kNiffUser,          // "user"
  kNiffChunkTypeCount
};

// Tag ids the reader and the import read.
constexpr int kNiffTagPlacement = 1;
constexpr int kNiffTagWidthIndex = 2;
constexpr int kNiffTagAnchor = 3;
constexpr int kNiffTagSlurEndControl = 5;
constexpr int kNiffTagSlurStartControl = 6;
constexpr int kNiffTagFont = 13;
constexpr int kNiffTagGrace = 14;
constexpr int kNiffTagHeight = 17;
constexpr int kNiffTagId = 18;
constexpr int kNiffTagHidden = 19;
constexpr int kNiffTagDirection = 22;
constexpr int kNiffTagFlags = 27;
constexpr int kNiffTagMultiStart = 28;
constexpr int kNiffTagLines = 29;
constexpr int kNiffTagPartRef = 32;
constexpr int kNiffTagLyricLine = 33;
constexpr int kNiffTagRestMeasures = 35;
constexpr int kNiffTagStaffName = 41;
constexpr int kNiffTagTieDirection = 44;
constexpr int kNiffTagTupletRatio = 45;
constexpr int kNiffTagVoice = 47;
constexpr int kNiffTagWidth = 48;

struct NiffRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct NiffPageEntry {
  int32_t width = 0, height = 0;
  int firstSystem = 0;
  int systemCount = 0;
  uint32_t list = 0;  // the "page" list
};

struct NiffSystemEntry {
  NiffRect rect;
  int page = 0;
  int firstStaff = 0;
  int staffCount = 0;
  uint32_t list = 0;  // the "syst" list
};

struct NiffStaffEntry {
  NiffRect rect;  // edges inclusive
  int system = 0;
  int lines = 5;
  int16_t partRef = -1;  // tag 32
  int16_t id = -1;       // tag 18
  uint32_t list = 0;     // the "staf" list
};

// A position in the file: a page, a system of it, a staff of that, an object of the staff.
struct NiffCursor {
  bool inUse = false;
  int page = -1, system = -1, staff = -1;  // -1: not chosen
  uint32_t object = 0;                     // the current object chunk; 0 before the first
  bool objectReset = false;                // the next SeekObject step gives the staff header
};

// What GetFileInfo reports of a file.
struct NiffFileInfo {
  std::string version, programType, resolution, midi;
  int infoCount = 0;  // entries of the INFO list with a known id: labels and texts
  std::vector<std::string> labels, texts;
  std::string pages, systems, staves;
};

class CNiffReader {
 public:
  static constexpr int kMaxCursors = 8;

  // Loads the file at path; false with Status() and Detail() set (and the message shown
  // through ReportStatus) when it is refused.
  bool Load(const std::string& path);
  // The same for a file already in memory (path only names it in messages).
  bool LoadBytes(std::span<const uint8_t> bytes, const std::string& path, bool report = true);
  int Status() const { return m_status; }
  // What is wrong, in a sentence naming the chunk and offset (empty when nothing).
  const std::string& Detail() const { return m_detail; }
  // The message of a failed status for the file at path (empty for statuses that show none).
  std::string StatusMessage(int status, const std::string& path) const;
  // Shows the message of a status; true when there was none to show.
  bool ReportStatus(int status, const std::string& path) const;

  // ---- the file ----
  int VersionIndex() const { return m_version; }         // 0 "6a", 1 "6b"
  int StandardUnits() const { return m_standardUnits; }  // 0 none, 1 inches, 2 centimetres, 3 points
  int AbsoluteUnits() const { return m_absoluteUnits; }  // units per standard unit
  bool LongLayout() const { return m_longLayout; }
  const std::vector<uint32_t>& Parts() const { return m_parts; }
  const std::vector<uint32_t>& Fonts() const { return m_fonts; }
  uint32_t InfoList() const { return m_info; }
  void GetFileInfo(NiffFileInfo* info) const;

  // ---- tables ----
  int CountPages() const { return int(m_pages.size()); }
  int CountSystems(int page) const;
  int CountStaves(int page, int system) const;
  int CountStaffLines(int page, int system, int staff) const;
  const std::vector<NiffPageEntry>& PageTable() const { return m_pages; }
  const std::vector<NiffSystemEntry>& SystemTable() const { return m_systems; }
  const std::vector<NiffStaffEntry>& StaffTable() const { return m_staves; }

  // ---- cursors ----
  int OpenCursor();
  int CloseCursor(int slot);
  int CloneCursor(int slot);
  // n >= 0 selects that one; -1 the last; -2 the next; -3 the previous; -4 unchooses. The new
  // index; -1 out of range; -4 when n is not below the count; -2 for a closed slot.
  int SeekPage(int slot, int n);
  int SeekSystem(int slot, int n);
  int SeekStaff(int slot, int n);
  // -4 resets and gives 0; 0 the first object after the staff header; else the next one (the
  // staff header itself after a reset); 0 at the end of the staff.
  uint32_t SeekObject(int slot, int n);
  uint32_t GetCurrentObject(int slot) const;
  int GetCursorStaff(int slot) const;
  NiffRect GetPageExtent(int slot) const;
  NiffRect GetSystemBounds(int slot) const;
  NiffRect GetStaffBounds(int slot) const;
  const NiffStaffEntry* CursorStaffEntry(int slot) const;
  const NiffSystemEntry* CursorSystemEntry(int slot) const;
  // The staff's tag 32 and tag 18 (low 16 bits; 0xFFFF and 0 without a staff).
  int GetStaffPartRef(int slot) const;
  int GetStaffId(int slot) const;
  uint32_t FindObjectTag(int slot, int id) const;
  bool GetPlacement(int slot, int* x, int* y) const;

  // ---- chunks, tags and strings ----
  // The chunk-type index of an id given as its four characters.
  static int ChunkTypeIndex(const char* id);
  int TypeOf(uint32_t chunk) const;  // ChunkTypeIndex of the chunk's id
  bool IsChunk(uint32_t chunk, const char (&id)[5]) const;
  bool IsList(uint32_t chunk, const char (&type)[5]) const;
  uint32_t ChunkSize(uint32_t chunk) const;
  // The first child of a list (child 0) or the one after child; 0 at the end.
  uint32_t NextChild(uint32_t list, uint32_t child) const;
  // The first tag (tag 0) or the one after tag; 0 at the end.
  uint32_t NextTag(uint32_t chunk, uint32_t tag) const;
  uint32_t FindTagInChunk(uint32_t chunk, int id) const;
  // Fixed-part fields of a chunk, big-endian; 0 beyond the fixed part.
  int DataU8(uint32_t chunk, int at) const;
  int DataS8(uint32_t chunk, int at) const { return int(int8_t(DataU8(chunk, at))); }
  int DataU16(uint32_t chunk, int at) const { return DataU8(chunk, at) << 8 | DataU8(chunk, at + 1); }
  int DataS16(uint32_t chunk, int at) const { return int(int16_t(DataU16(chunk, at))); }
  int32_t DataS32(uint32_t chunk, int at) const {
    return int32_t(uint32_t(DataU16(chunk, at)) << 16 | uint32_t(DataU16(chunk, at + 2)));
  }
  // A string offset field of the text-bearing chunks: 4 bytes in the long layout, 2 (signed)
  // in the short one.
  int32_t StringOffset(uint32_t chunk, int at) const { return m_longLayout ? DataS32(chunk, at) : DataS16(chunk, at); }
  // Tag fields: its id, data length, and data bytes (0 beyond its data).
  int TagId(uint32_t tag) const { return tag ? m_file[tag] : 0; }
  int TagLength(uint32_t tag) const { return tag ? m_file[tag + 1] : 0; }
  int TagU8(uint32_t tag, int at) const;
  int TagS16(uint32_t tag, int at) const { return int(int16_t(uint16_t(TagU8(tag, at) << 8 | TagU8(tag, at + 1)))); }
  // Whether the tag's four data bytes are the chunk id given.
  bool TagNames(uint32_t tag, const char (&id)[5]) const;
  // The text at offset in the string table; empty when there is none.
  std::string GetString(int32_t offset) const;
  // Tag 1 of a chunk: true with x and y; false with zeros.
  bool Placement(uint32_t chunk, int* x, int* y) const;

 private:
  int Fail(int status, std::string detail);
  uint32_t U32(uint32_t at) const;
  bool Id(uint32_t at, const char (&id)[5]) const;
  // The fixed-part length of a chunk id from the chunk-length table; -1 none.
  int FixedLength(uint32_t chunk) const;
  // Checks a list's children (headers and sizes inside it) and, with tags, every chunk's fixed
  // part and tags; recursive into lists. status: the failure status of this section.
  bool CheckList(uint32_t list, uint32_t end, int status, bool tags, int depth);
  bool CheckTags(uint32_t chunk, int status);
  std::string Where(uint32_t chunk) const;
  int CheckHeader(std::span<const uint8_t> bytes, uint32_t* size);
  int ReadSetup();
  int CheckVersion();
  int ReadUnits();
  int BuildTables();
  // Part references of the staves and string offsets of the chunks that carry text.
  int CheckReferences();
  int ComputeGeometry();
  int FallbackLayout();
  void FixPageOrientation();
  bool ValidSlot(int slot) const { return slot >= 0 && slot < kMaxCursors && m_cursors[size_t(slot)].inUse; }
  static int SeekIndex(int current, int count, int n);

  std::vector<uint8_t> m_file;
  uint32_t m_setup = 0, m_data = 0;
  uint32_t m_nnfo = 0;
  uint32_t m_clt = 0;  // the chunk-length table's data
  int m_cltCount = 0;
  uint32_t m_info = 0;
  std::vector<uint32_t> m_parts, m_fonts;
  uint32_t m_stbl = 0;
  uint32_t m_stblSize = 0;
  std::vector<NiffPageEntry> m_pages;
  std::vector<NiffSystemEntry> m_systems;
  std::vector<NiffStaffEntry> m_staves;
  std::array<NiffCursor, kMaxCursors> m_cursors{};
  int m_version = -1;
  int m_standardUnits = 0;
  int m_absoluteUnits = 0;
  bool m_longLayout = false;
  bool m_earlierProduct = false;
  int m_status = kNiffOk;
  std::string m_detail;
};

}  // namespace vuvoze
