/*
 * Checks a big-endian RIFX file of type NIFF, keeps a copy of it in memory and answers questions
 * about its pages, systems and staves from that copy. LoadBytes runs the steps in a fixed order
 * (header, setup section, version, units, page tables, geometry, page orientation), since the
 * later ones read fields the earlier ones set. Chunks and tags are named by byte offset into the
 * copy, and an offset of 0 means there is none. Cursors then hold a page, system, staff and object
 * position over the flat tables. A refusal is recorded by Fail and worded by StatusMessage.
 */
#include "document/niff_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "platform/core/resources.h"
#include "platform/core/ui.h"

namespace vuvoze {

namespace {

constexpr uint32_t kStrSizeMismatch = 57360;
constexpr uint32_t kStrBadSetup = 57361;
constexpr uint32_t kStrBadData = 57362;
constexpr uint32_t kStrBadVersion = 57363;
constexpr uint32_t kStrNoGraphics = 57364;
constexpr uint32_t kStrNotNiff = 57365;
constexpr uint32_t kStrNoMemory = 57366;
constexpr uint32_t kStrUnknown = 57369;
constexpr uint32_t kStrNoMidi = 57370;
constexpr uint32_t kStrDpi = 57371;
constexpr uint32_t kStrPpm = 57372;
constexpr uint32_t kStrPixelsPerPoint = 57373;
constexpr uint32_t kStrTicksPerQuarter = 57374;
constexpr uint32_t kStrProgramTypes = 57376;  // 57376..57381 for program types 1..6
constexpr uint32_t kStrInfoLabels = 57382;    // 57382..57389 in the order of kInfoIds

// The position in this table is the type number that ChunkTypeIndex returns and CheckReferences
// switches on, so the order has to match the kNiff type constants. Exactly four characters are
// compared, which is why "tie " carries a blank.
constexpr const char* kChunkIds[kNiffChunkTypeCount] = {
    "",     "pghd", "syhd", "sthd", "barl", "clef", "time", "keys", "stem", "note", "tmsl", "rest", "beam", "slur",
    "tie ", "acdl", "augd", "artc", "ornm", "rept", "dynm", "hrpn", "tmlo", "tupl", "arpg", "fing", "glis", "gttb",
    "port", "chrd", "figb", "pren", "pdlo", "text", "tmpo", "altg", "pdlp", "lyrc", "octv", "gtgr", "user"};

// Position k picks the label string kStrInfoLabels + k in GetFileInfo: "INAM" at position 4 is
// labelled by string 57386. Reordering one without the other mislabels the entries.
constexpr const char* kInfoIds[8] = {"IART", "ICOP", "IENG", "IGNR", "INAM", "ISFT", "ISRF", "ITCH"};
constexpr char kEarlierProduct[] = "ORVANEL's PAGETUNE";
// Only this many characters are compared, so an entry that goes on after the name still matches.
constexpr size_t kEarlierProductChars = 18;

// Default absolute units (units per standard unit) when the file gives 0.
constexpr int kDefaultUnitsInch = 300;
// The same density as the inch default: 300 / 2.54 is about 118.
constexpr int kDefaultUnitsCentimetre = 118;
constexpr int kDefaultUnitsPoint = 1;

// Bytes 0 to 13 of the "nnfo" data are read: eight of version text, the program type, the standard
// units, two of absolute units and two of MIDI division.
constexpr int kNnfoBytes = 14;
// A four-character chunk id followed by a 32-bit length.
constexpr int kCltEntryBytes = 8;
constexpr int kLongPartFixed = 14;
constexpr int kShortPartFixed = 10;
// Lists inside lists deeper than this are refused (a music file nests four levels).
constexpr int kMaxListDepth = 16;
// One sum for each value a one-byte width index can take, so the index needs no range check.
constexpr int kWidthAccumulators = 256;
constexpr int kDefaultStaffLines = 5;

// Unprintable bytes become '?', because the id may come from a damaged file and ends up in a
// message box.
std::string FourCharText(const uint8_t* p) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += (p[i] >= 32 && p[i] < 127) ? char(p[i]) : '?';
  return s;
}

// Only the first "%u" is replaced; a text without one comes back unchanged.
std::string ReplaceU(std::string text, long long value) {
  const size_t at = text.find("%u");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
  return text;
}

// Division rounded half up.
int64_t DivRoundHalfUp(int64_t a, int64_t d) { return int64_t(std::floor(double(a) / double(d) + 0.5)); }

}  // namespace

// ---- loading ----

int CNiffReader::Fail(int status, std::string detail) {
  m_status = status;
  m_detail = std::move(detail);
  return status;
}

// Big-endian, so the bytes 00 00 01 2C give 300. A read past the end gives 0, which ChunkSize
// passes on as an empty chunk. The sum is taken as size_t so that an offset near the top of 32
// bits does not wrap on 64-bit builds.
uint32_t CNiffReader::U32(uint32_t at) const {
  if (size_t(at) + 4 > m_file.size()) return 0;
  return uint32_t(m_file[at]) << 24 | uint32_t(m_file[at + 1]) << 16 | uint32_t(m_file[at + 2]) << 8 | m_file[at + 3];
}

bool CNiffReader::Id(uint32_t at, const char (&id)[5]) const {
  return size_t(at) + 4 <= m_file.size() && std::memcmp(&m_file[at], id, 4) == 0;
}

std::string CNiffReader::Where(uint32_t chunk) const {
  if (size_t(chunk) + 4 > m_file.size()) return "a chunk at byte " + std::to_string(chunk);
  return "the \"" + FourCharText(&m_file[chunk]) + "\" chunk at byte " + std::to_string(chunk);
}

bool CNiffReader::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Fail(kNiffNotNiff, "the file cannot be opened");
    ReportStatus(m_status, path);
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  // More than the largest file taken is only read as far as the header needs.
  const size_t want = size_t(std::clamp<std::streamoff>(size, 0, std::streamoff(kNiffMaxFileBytes) + 16));
  std::vector<uint8_t> bytes(want);
  // An empty file skips the read and goes on to LoadBytes, where CheckHeader refuses it as not
  // being NIFF.
  if (want && !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(want))) {
    Fail(kNiffSizeMismatch, "the file cannot be read");
    ReportStatus(m_status, path);
    return false;
  }
  return LoadBytes(bytes, path);
}

int CNiffReader::CheckHeader(std::span<const uint8_t> bytes, uint32_t* size) {
  if (bytes.size() < 13 || std::memcmp(bytes.data(), "RIFX", 4) != 0 || std::memcmp(bytes.data() + 8, "NIFF", 4) != 0)
    return Fail(kNiffNotNiff, bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0
                                  ? "it is a little-endian RIFF file; NIFF files are big-endian (RIFX)"
                                  : "it does not begin with a RIFX form of type NIFF");
  const uint64_t form = uint64_t(bytes[4]) << 24 | uint64_t(bytes[5]) << 16 | uint64_t(bytes[6]) << 8 | bytes[7];
  // The form size leaves out the eight bytes of id and size and may be odd, so it is rounded up to
  // even first: 101 becomes 102, and 110 bytes in all. In 64 bits even the largest form size
  // cannot overflow.
  const uint64_t total = ((form + 1) & ~uint64_t(1)) + 8;
  // Has to come before the size comparison: Load cuts the read of an oversized file short, and
  // such a file would otherwise be reported as truncated.
  if (total > kNiffMaxFileBytes)
    return Fail(kNiffNoMemory,
                "its form size of " + std::to_string(form) + " bytes is more than the largest file taken");
  if (bytes.size() < total)
    return Fail(kNiffSizeMismatch, "it holds " + std::to_string(bytes.size()) + " bytes where its form size asks for " +
                                       std::to_string(total));
  *size = uint32_t(total);
  return kNiffOk;
}

// Resets the whole reader first, open cursors included, so entries and offsets taken from an
// earlier file must not be used after this call. The steps after the header run only while the
// status stays kNiffOk.
bool CNiffReader::LoadBytes(std::span<const uint8_t> bytes, const std::string& path, bool report) {
  *this = CNiffReader();
  uint32_t size = 0;
  int status = CheckHeader(bytes, &size);
  if (status == kNiffOk) {
    // Bytes beyond the padded form size are dropped, so m_file.size() serves as the end of the
    // form in the later checks.
    m_file.assign(bytes.begin(), bytes.begin() + size);
    status = ReadSetup();
  }
  if (status == kNiffOk) status = CheckVersion();
  if (status == kNiffOk) status = ReadUnits();
  if (status == kNiffOk) status = BuildTables();
  if (status == kNiffOk) status = ComputeGeometry();
  if (status == kNiffOk) {
    FixPageOrientation();
    return true;
  }
  // Has to run before the reset below, because the message is built from m_status and m_detail.
  if (report) ReportStatus(status, path);
  // Nothing of a refused file stays.
  const int keptStatus = m_status;
  std::string keptDetail = std::move(m_detail);
  *this = CNiffReader();
  m_status = keptStatus;
  m_detail = std::move(keptDetail);
  return false;
}

// Looks the chunk's id up in the chunk-length table of the setup section; the first match wins.
// The result is -1 when the id is not listed or the table has not been found yet, and callers take
// any negative length to mean that the tags cannot be located.
int CNiffReader::FixedLength(uint32_t chunk) const {
  if (!m_clt || size_t(chunk) + 4 > m_file.size()) return -1;
  for (int i = 0; i < m_cltCount; ++i) {
    const uint32_t e = m_clt + uint32_t(i) * kCltEntryBytes;
    if (std::memcmp(&m_file[e], &m_file[chunk], 4) == 0) return int(int32_t(U32(e + 4)));
  }
  return -1;
}

// Walks the tags that follow the fixed part of a chunk. Each is an id byte, a length byte, the
// data and a pad byte if the length is odd, so three data bytes take 2 + 3 + 1 = 6. A chunk with
// no listed length passes, as nobody can tell where its tags begin.
bool CNiffReader::CheckTags(uint32_t chunk, int status) {
  const int fixed = FixedLength(chunk);
  if (fixed < 0) return true;
  const uint32_t size = ChunkSize(chunk);
  if (uint32_t(fixed) > size) {
    Fail(status, Where(chunk) + " holds " + std::to_string(size) + " bytes, less than its fixed part of " +
                     std::to_string(fixed));
    return false;
  }
  const uint64_t end = uint64_t(chunk) + 8 + size;
  for (uint64_t t = uint64_t(chunk) + 8 + uint32_t(fixed); t < end;) {
    // The pad byte is left out of this test, so a last tag of odd length may end flush with the
    // chunk.
    if (t + 2 > end || t + 2 + m_file[t + 1] > end) {
      Fail(status, "a tag of " + Where(chunk) + " runs past the end of the chunk");
      return false;
    }
    const int n = m_file[t + 1];
    t += 2 + uint64_t(n) + uint64_t(n & 1);
  }
  return true;
}

// Checks that every chunk from list + 12 up to end lies inside its parent, going down into nested
// lists. The caller must already have checked that end is within the file. The depth limit bounds
// the recursion, which the file's contents would otherwise control. Offsets are 64-bit so that a
// huge chunk size cannot wrap round and pass.
bool CNiffReader::CheckList(uint32_t list, uint32_t end, int status, bool tags, int depth) {
  if (depth > kMaxListDepth) {
    Fail(status, Where(list) + " nests lists more than " + std::to_string(kMaxListDepth) + " deep");
    return false;
  }
  for (uint64_t c = uint64_t(list) + 12; c < end;) {
    if (c + 8 > end) {
      Fail(status, "a chunk header at byte " + std::to_string(c) + " runs past the end of " + Where(list));
      return false;
    }
    const uint32_t child = uint32_t(c);
    const uint64_t size = ChunkSize(child);
    if (c + 8 + size > end) {
      Fail(status, Where(child) + " (" + std::to_string(size) + " bytes) runs past the end of " + Where(list));
      return false;
    }
    if (Id(child, "LIST")) {
      if (size < 4) {
        Fail(status, Where(child) + " is too short to hold its list type");
        return false;
      }
      if (!CheckList(child, uint32_t(c + 8 + size), status, tags, depth + 1)) return false;
    } else if (tags && !CheckTags(child, status)) {
      return false;
    }
    // Chunks start on even offsets: five data bytes move the walk on by 8 + 5 + 1 = 14.
    c += 8 + size + (size & 1);
  }
  return true;
}

// Finds the setup chunks that the rest of the load depends on. They may come in any order, so the
// required ones are tested only after the walk. Parts and fonts are collected in file order, and a
// staff's part reference is an index into m_parts.
int CNiffReader::ReadSetup() {
  const uint32_t formEnd = uint32_t(m_file.size());
  // The form's id, size and type take the first 12 bytes.
  m_setup = 12;
  // The form size may be as small as 0, leaving m_file shorter than the 13 bytes CheckHeader saw,
  // so the room for a list header is tested again here.
  if (size_t(m_setup) + 12 > m_file.size() || !Id(m_setup, "LIST") || !Id(m_setup + 8, "setp"))
    return Fail(kNiffBadSetup, "the form does not begin with its setup section (a \"LIST\" of type \"setp\")");
  const uint64_t setupEnd = uint64_t(m_setup) + 8 + ChunkSize(m_setup);
  if (setupEnd > formEnd || ChunkSize(m_setup) < 4)
    return Fail(kNiffBadSetup, "the setup section runs past the end of the form");
  // Tags are not checked in this pass, because the chunk-length table that locates them is itself
  // inside this section. Once it succeeds, the walk below can trust the chunk bounds.
  if (!CheckList(m_setup, uint32_t(setupEnd), kNiffBadSetup, false, 0)) return m_status;
  for (uint32_t c = NextChild(m_setup, 0); c; c = NextChild(m_setup, c)) {
    if (Id(c, "nnfo")) {
      // CheckVersion, ReadUnits and GetFileInfo index these 14 bytes directly and rely on this
      // test.
      if (ChunkSize(c) < kNnfoBytes)
        return Fail(kNiffBadSetup, Where(c) + " holds " + std::to_string(ChunkSize(c)) + " bytes, less than " +
                                       std::to_string(kNnfoBytes));
      m_nnfo = c;
    } else if (Id(c, "clt ")) {
      m_clt = c + 8;
      // A remainder shorter than a whole entry is ignored.
      m_cltCount = int(ChunkSize(c) / kCltEntryBytes);
    } else if (Id(c, "stbl")) {
      m_stbl = c + 8;
      m_stblSize = ChunkSize(c);
    } else if (IsList(c, "prts")) {
      for (uint32_t p = NextChild(c, 0); p; p = NextChild(c, p))
        if (Id(p, "part")) m_parts.push_back(p);
    } else if (IsList(c, "fnts")) {
      for (uint32_t f = NextChild(c, 0); f; f = NextChild(c, f))
        if (Id(f, "fntd")) m_fonts.push_back(f);
    } else if (IsList(c, "INFO")) {
      m_info = c;
      // The size is compared first so that the memcmp stays inside the chunk. The flag makes
      // ComputeGeometry stretch the staves.
      for (uint32_t i = NextChild(c, 0); i; i = NextChild(c, i))
        if (Id(i, "ISFT") && ChunkSize(i) >= kEarlierProductChars &&
            std::memcmp(&m_file[i + 8], kEarlierProduct, kEarlierProductChars) == 0)
          m_earlierProduct = true;
    }
  }
  if (!m_nnfo) return Fail(kNiffBadSetup, "the setup section has no \"nnfo\" chunk");
  if (m_cltCount == 0) return Fail(kNiffBadSetup, "the setup section has no chunk-length table (\"clt \")");
  if (m_parts.empty()) return Fail(kNiffBadSetup, "the setup section lists no part (\"prts\" with a \"part\")");
  // The length listed for "part" tells which of two layouts the file uses. With 14,
  // CheckReferences looks for a part's second string offset at byte 6; with 10, at byte 4.
  for (int i = 0; i < m_cltCount; ++i) {
    const uint32_t e = m_clt + uint32_t(i) * kCltEntryBytes;
    if (Id(e, "part")) {
      const int32_t fixed = int32_t(U32(e + 4));
      m_longLayout = fixed == kLongPartFixed;
      if (fixed != kLongPartFixed && fixed != kShortPartFixed) m_longLayout = false;
      break;
    }
  }
  return kNiffOk;
}

// The version is up to eight characters, ended early by a zero byte, and is compared without
// regard to case: "6A" and "6a" both give 0, and "6b" gives 1. The candidates passed to same must
// be in lower case, since only the file's text is converted.
int CNiffReader::CheckVersion() {
  std::string text;
  for (int i = 0; i < 8 && m_file[m_nnfo + 8 + uint32_t(i)] != 0; ++i) text += char(m_file[m_nnfo + 8 + uint32_t(i)]);
  auto same = [&](const char* v) {
    if (text.size() != std::strlen(v)) return false;
    for (size_t i = 0; i < text.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(text[i])) != v[i]) return false;
    return true;
  };
  if (same("6a"))
    m_version = 0;
  else if (same("6b"))
    m_version = 1;
  else
    return Fail(kNiffBadVersion, text.substr(0, 7));
  return kNiffOk;
}

// Standard units of 0 are accepted as long as the absolute units are given; only when both are 0
// is there nothing to scale by.
int CNiffReader::ReadUnits() {
  m_standardUnits = m_file[m_nnfo + 8 + 9];
  // A signed 16-bit big-endian value: 01 2C gives 300, while FF FF gives -1 and is refused below.
  m_absoluteUnits = int(int16_t(uint16_t(m_file[m_nnfo + 8 + 10] << 8 | m_file[m_nnfo + 8 + 11])));
  if (m_standardUnits > 3)
    return Fail(kNiffNoGraphics, "its standard units (" + std::to_string(m_standardUnits) +
                                     ") are none of inches, centimetres and points");
  if (m_absoluteUnits < 0) return Fail(kNiffNoGraphics, "its absolute units are negative");
  if (m_absoluteUnits == 0) {
    switch (m_standardUnits) {
      case 1:
        m_absoluteUnits = kDefaultUnitsInch;
        break;
      case 2:
        m_absoluteUnits = kDefaultUnitsCentimetre;
        break;
      case 3:
        m_absoluteUnits = kDefaultUnitsPoint;
        break;
      default:
        return Fail(kNiffNoGraphics, "it gives neither standard nor absolute units");
    }
  }
  return kNiffOk;
}

// Flattens the nested lists into three tables in file order. The systems of a page therefore lie
// next to each other in m_systems, as do the staves of a system in m_staves, and a first index
// with a count is enough to find them.
int CNiffReader::BuildTables() {
  const uint64_t setupEnd = uint64_t(m_setup) + 8 + ChunkSize(m_setup);
  // The data section starts on the next even byte: a setup section ending at 145 puts it at 146.
  const uint64_t dataAt = setupEnd + (setupEnd & 1);
  if (dataAt + 12 > m_file.size() || !Id(uint32_t(dataAt), "LIST") || !Id(uint32_t(dataAt) + 8, "data"))
    return Fail(kNiffBadData, "no data section (a \"LIST\" of type \"data\") follows the setup section");
  m_data = uint32_t(dataAt);
  const uint64_t dataEnd = dataAt + 8 + ChunkSize(m_data);
  if (dataEnd > m_file.size() || ChunkSize(m_data) < 4)
    return Fail(kNiffBadData, "the data section runs past the end of the form");
  // The chunk-length table is known by now, so tags are checked too. This has to come before the
  // walk, which reads tags from the staff headers.
  if (!CheckList(m_data, uint32_t(dataEnd), kNiffBadData, true, 0)) return m_status;
  for (uint32_t p = NextChild(m_data, 0); p; p = NextChild(m_data, p)) {
    if (!IsList(p, "page")) continue;
    NiffPageEntry page;
    page.list = p;
    page.firstSystem = int(m_systems.size());
    for (uint32_t s = NextChild(p, 0); s; s = NextChild(p, s)) {
      if (!IsList(s, "syst")) continue;
      NiffSystemEntry system;
      system.list = s;
      // The page is pushed only after its systems, so the current table size is the index it will
      // get. The same holds for staff.system below.
      system.page = int(m_pages.size());
      system.firstStaff = int(m_staves.size());
      for (uint32_t t = NextChild(s, 0); t; t = NextChild(s, t)) {
        if (!IsList(t, "staf")) continue;
        NiffStaffEntry staff;
        staff.list = t;
        staff.system = int(m_systems.size());
        // The first child is taken as the header without looking at its id; ComputeGeometry tests
        // the id later if it gets as far as this staff. A staff with no child keeps the defaults
        // of its entry.
        if (const uint32_t header = NextChild(t, 0)) {
          if (uint32_t tag = FindTagInChunk(header, kNiffTagPartRef)) staff.partRef = int16_t(TagS16(tag, 0));
          staff.lines = kDefaultStaffLines;
          if (uint32_t tag = FindTagInChunk(header, kNiffTagLines)) staff.lines = TagU8(tag, 0);
          if (uint32_t tag = FindTagInChunk(header, kNiffTagId)) staff.id = int16_t(TagS16(tag, 0));
        }
        m_staves.push_back(staff);
        ++system.staffCount;
      }
      m_systems.push_back(system);
      ++page.systemCount;
    }
    m_pages.push_back(page);
  }
  // An empty data section is a damaged one, not a lack of memory.
  if (m_pages.empty()) return Fail(kNiffBadData, "the data section holds no page");
  if (m_systems.empty()) return Fail(kNiffBadData, "the data section holds no system");
  if (m_staves.empty()) return Fail(kNiffBadData, "the data section holds no staff");
  return CheckReferences();
}

int CNiffReader::CheckReferences() {
  // A string offset must name a string of the table (a negative one names none).
  auto badString = [&](uint32_t chunk, int at) {
    // Offset 0 is let through even if the string table is empty; GetString then returns an empty
    // string.
    const int32_t offset = StringOffset(chunk, at);
    return offset >= 0 && uint32_t(offset) >= m_stblSize && offset != 0;
  };
  const int wide = m_longLayout ? 4 : 2;
  for (uint32_t part : m_parts)
    if (badString(part, 2) || badString(part, 2 + wide))
      return Fail(kNiffBadSetup, Where(part) + " names a string past the end of the string table");
  for (uint32_t font : m_fonts)
    if (badString(font, 0))
      return Fail(kNiffBadSetup, Where(font) + " names a string past the end of the string table");
  for (const NiffStaffEntry& staff : m_staves) {
    // A reference of -1, stored as FF FF, means the staff names no part.
    if (staff.partRef < -1 || staff.partRef >= int(m_parts.size()))
      return Fail(kNiffBadData, "the staff header of " + Where(staff.list) + " names part " +
                                    std::to_string(staff.partRef) + ", which the setup section does not list");
    for (uint32_t c = NextChild(staff.list, 0); c; c = NextChild(staff.list, c)) {
      // Byte position of the string offset within the chunk's data; -1 marks a type that is not
      // checked for one.
      int at = -1;
      switch (TypeOf(c)) {
        case kNiffText:
        case kNiffChordSymbol:
        case kNiffTempo:
        case kNiffLyric:
          at = 0;
          break;
        case kNiffEnding:
          at = 1;
          break;
        case kNiffGuitarGrid:
          at = 2;
          break;
        default:
          break;
      }
      if (at >= 0 && badString(c, at))
        return Fail(kNiffBadData, Where(c) + " names a string past the end of the string table");
    }
  }
  return kNiffOk;
}

// Takes the page sizes and staff rectangles from header tags, then derives the system rectangles
// from the staves. Page width and height are required, whereas staff sizes may be absent.
int CNiffReader::ComputeGeometry() {
  for (NiffPageEntry& page : m_pages) {
    const uint32_t header = NextChild(page.list, 0);
    if (!IsChunk(header, "pghd")) return Fail(kNiffBadData, Where(page.list) + " does not begin with its page header");
    const uint32_t w = FindTagInChunk(header, kNiffTagWidth), h = FindTagInChunk(header, kNiffTagHeight);
    if (!w || !h) return Fail(kNiffNoGraphics, Where(header) + " gives no page width or height");
    page.width = TagS16(w, 0);
    page.height = TagS16(h, 0);
    if (page.width <= 0 || page.height <= 0)
      return Fail(kNiffNoGraphics, Where(header) + " gives a page of no width or height");
  }
  bool fallback = false;
  for (NiffStaffEntry& staff : m_staves) {
    const uint32_t header = NextChild(staff.list, 0);
    if (!IsChunk(header, "sthd"))
      return Fail(kNiffBadData, Where(staff.list) + " does not begin with its staff header");
    const uint32_t at = FindTagInChunk(header, kNiffTagPlacement), w = FindTagInChunk(header, kNiffTagWidth),
                   h = FindTagInChunk(header, kNiffTagHeight);
    // A single staff without all three tags switches the whole file to FallbackLayout, which also
    // overwrites the rectangles already set in this loop.
    if (!at || !w || !h) {
      fallback = true;
      break;
    }
    staff.rect.left = TagS16(at, 0);
    staff.rect.top = TagS16(at, 2);
    // The right and bottom edges are inclusive: left 100 and width 500 give right 599.
    staff.rect.right = staff.rect.left + TagS16(w, 0) - 1;
    staff.rect.bottom = staff.rect.top + TagS16(h, 0) - 1;
  }
  if (fallback)
    if (int status = FallbackLayout(); status != kNiffOk) return status;
  for (NiffSystemEntry& system : m_systems) {
    // A system without staves keeps the rectangle of a new entry; the limit values below would
    // otherwise remain in it.
    if (system.staffCount == 0) continue;
    const NiffStaffEntry& first = m_staves[size_t(system.firstStaff)];
    const NiffStaffEntry& last = m_staves[size_t(system.firstStaff + system.staffCount - 1)];
    system.rect.top = first.rect.top;
    system.rect.bottom = last.rect.bottom;
    system.rect.left = std::numeric_limits<int32_t>::max();
    system.rect.right = std::numeric_limits<int32_t>::min();
    for (int i = 0; i < system.staffCount; ++i) {
      const NiffRect& r = m_staves[size_t(system.firstStaff + i)].rect;
      // Both edges go into the minimum and the maximum because widths are signed, and a negative
      // one puts right to the left of left.
      system.rect.left = std::min({system.rect.left, r.left, r.right});
      system.rect.right = std::max({system.rect.right, r.left, r.right});
    }
  }
  // Each staff is extended to the right edge of its system. This needs the finished system
  // rectangles and leaves them valid, since that edge is already the maximum.
  if (m_earlierProduct)
    for (NiffStaffEntry& staff : m_staves) staff.rect.right = m_systems[size_t(staff.system)].rect.right;
  return kNiffOk;
}

// Works out staff rectangles for a file that does not give them all. The first pass over a page
// estimates each staff's width and height from its "tmsl" chunks; the second spaces the staves
// evenly down the page. The second needs the page's totals, so the sizes are held in a table in
// between.
int CNiffReader::FallbackLayout() {
  struct Size {
    int64_t width = 0, height = 0;
  };
  std::vector<Size> sizes(m_staves.size());
  std::vector<int64_t> acc(kWidthAccumulators);
  for (size_t p = 0; p < m_pages.size(); ++p) {
    const NiffPageEntry& page = m_pages[p];
    if (page.systemCount == 0) return Fail(kNiffBadData, Where(page.list) + " holds no system");
    int n = 0;
    int64_t widest = 0, heights = 0;
    for (int s = page.firstSystem; s < page.firstSystem + page.systemCount; ++s) {
      const NiffSystemEntry& system = m_systems[size_t(s)];
      for (int t = system.firstStaff; t < system.firstStaff + system.staffCount; ++t) {
        std::fill(acc.begin(), acc.end(), 0);
        int64_t heightSum = 0;
        int count = 0;
        const uint32_t list = m_staves[size_t(t)].list;
        for (uint32_t c = NextChild(list, 0); c; c = NextChild(list, c)) {
          if (IsChunk(c, "tmsl")) {
            int x = 0, y = 0;
            // The placement is required of every "tmsl" chunk, even those the next test leaves out
            // of the sums.
            if (!Placement(c, &x, &y))
              return Fail(kNiffNoGraphics, Where(c) + " has no placement, which the layout without staff sizes needs");
            if (DataU8(c, 0) != 1) continue;
            // With a width index the x goes to that one sum, without it to all of them. An x of
            // 100 without an index and then 40 with index 3 leave sum 3 at 140 and the others at
            // 100, so the staff is 140 wide.
            if (uint32_t which = FindTagInChunk(c, kNiffTagWidthIndex))
              acc[size_t(TagU8(which, 0))] += x;
            else
              for (int64_t& a : acc) a += x;
            heightSum += y;
            ++count;
          } else if (IsChunk(c, "stem")) {
            // The values are not used here; their absence alone refuses the file.
            if (!FindTagInChunk(c, kNiffTagHeight) || !FindTagInChunk(c, kNiffTagDirection))
              return Fail(kNiffNoGraphics,
                          Where(c) + " lacks the height or direction the layout without staff sizes needs");
          }
        }
        if (count == 0)
          return Fail(kNiffBadData, Where(list) + " has no staff size and no measure to work one out from");
        Size& size = sizes[size_t(t)];
        size.width = std::max<int64_t>(0, *std::max_element(acc.begin(), acc.end()));
        // The average y, rounded half up: 41 and 42 give 41.5, hence 42.
        size.height = DivRoundHalfUp(heightSum, count);
        widest = std::max(widest, size.width);
        heights += size.height;
        ++n;
      }
    }
    if (n == 0) return Fail(kNiffBadData, Where(page.list) + " holds no staff");
    if (widest > page.width || heights > page.height)
      return Fail(kNiffBadData, "the staves worked out for " + Where(page.list) + " do not fit on it");
    // The side margin, used at the top and bottom of the page as well. It cannot be negative,
    // because widest was just checked against the page width.
    const int64_t margin = (int64_t(page.width) - widest) >> 1;
    // Counts the gaps: one between staves and two between systems. Two systems of two staves give
    // 2 + 4 - 2 = 4, namely 1 + 2 + 1. One system with one staff gives 0 and is refused below
    // before it can be divided by.
    const int64_t divisor = page.systemCount + n - 2;
    if (divisor <= 0) return Fail(kNiffBadData, "the staves of " + Where(page.list) + " cannot be spaced out");
    // On a page 800 by 1000 with four staves 700 by 100 in two systems, the margin is 50 and the
    // gap (1000 - 100 - 400) / 4 = 125. The tops come out at 50, 275, 625 and 850, and the last
    // staff ends at 950, one margin above the page end.
    const int64_t gap = DivRoundHalfUp(int64_t(page.height) - 2 * margin - heights, divisor);
    if (gap <= 0) return Fail(kNiffBadData, "the staves of " + Where(page.list) + " leave no room between them");
    int64_t y = margin;
    for (int s = page.firstSystem; s < page.firstSystem + page.systemCount; ++s) {
      const NiffSystemEntry& system = m_systems[size_t(s)];
      for (int t = system.firstStaff; t < system.firstStaff + system.staffCount; ++t) {
        const Size& size = sizes[size_t(t)];
        NiffRect& r = m_staves[size_t(t)].rect;
        // Staves are aligned on the right margin, so one narrower than the widest starts further
        // to the right.
        r.left = int32_t(page.width - size.width - margin);
        r.top = int32_t(y);
        r.right = int32_t(r.left + size.width);
        r.bottom = int32_t(y + size.height);
        y += size.height + gap;
      }
      // The second gap that separates this system from the next.
      y += gap;
    }
  }
  return kNiffOk;
}

// Corrects pages whose systems do not fit the stated size. It relies on the system rectangles from
// ComputeGeometry, and a page without systems is left alone.
void CNiffReader::FixPageOrientation() {
  for (NiffPageEntry& page : m_pages) {
    if (page.systemCount == 0) continue;
    int32_t right = std::numeric_limits<int32_t>::min(), bottom = std::numeric_limits<int32_t>::min();
    for (int s = page.firstSystem; s < page.firstSystem + page.systemCount; ++s) {
      right = std::max(right, m_systems[size_t(s)].rect.right);
      bottom = std::max(bottom, m_systems[size_t(s)].rect.bottom);
    }
    // The edges are compared as inclusive positions, so one equal to the page size is already
    // outside.
    if (right >= 0 && right < page.width && bottom >= 0 && bottom < page.height) continue;
    if (page.width != page.height) {
      // A page of 850 by 1100 with a system reaching to 1000 becomes 1100 by 850.
      std::swap(page.width, page.height);
    } else {
      // Swapping would change nothing on a square page, so the height is set to leave two staff
      // heights below the lowest system. With bottom 1200 and a last staff from 1160 to 1200 it
      // becomes 1200 + 80 + 1 = 1281.
      const NiffSystemEntry& last = m_systems[size_t(page.firstSystem + page.systemCount - 1)];
      int32_t staffHeight = 0;
      if (last.staffCount > 0) {
        const NiffRect& r = m_staves[size_t(last.firstStaff + last.staffCount - 1)].rect;
        staffHeight = r.bottom - r.top;
      }
      page.height = bottom + 2 * staffHeight + 1;
    }
  }
}

// ---- messages ----

std::string CNiffReader::StatusMessage(int status, const std::string& path) const {
  uint32_t id = 0;
  switch (status) {
    case kNiffSizeMismatch:
      id = kStrSizeMismatch;
      break;
    case kNiffNotNiff:
      id = kStrNotNiff;
      break;
    case kNiffNoMemory:
      id = kStrNoMemory;
      break;
    case kNiffBadSetup:
      id = kStrBadSetup;
      break;
    case kNiffBadData:
      id = kStrBadData;
      break;
    case kNiffBadVersion:
      // The detail of a version refusal is the version text itself.
      return FormatString(kStrBadVersion, {path, m_status == status ? m_detail : std::string()});
    case kNiffNoGraphics:
      id = kStrNoGraphics;
      break;
    default:
      return {};
  }
  std::string text = FormatString(id, {path});
  // The stored detail belongs to the last failure, so it is added only if the caller asks about
  // that same status.
  if (m_status == status && !m_detail.empty()) {
    std::string detail = m_detail;
    detail[0] = char(std::toupper(static_cast<unsigned char>(detail[0])));
    text += "\n\n" + detail + ".";
  }
  return text;
}

bool CNiffReader::ReportStatus(int status, const std::string& path) const {
  const std::string text = StatusMessage(status, path);
  // An empty text means the status has no message, as with kNiffOk. The result is then true and no
  // box is shown.
  if (text.empty()) return true;
  unsigned icon = 0;
  if (status == kNiffNoMemory) icon = kMbIconStop;
  if (status == kNiffNoGraphics || status == kNiffBadVersion) icon = kMbIconInformation;
  Ui().MessageBox(text, ProgramName(), kMbOk | icon);
  return false;
}

void CNiffReader::GetFileInfo(NiffFileInfo* info) const {
  *info = NiffFileInfo{};
  // After a refused load, or before any load, m_nnfo is 0 and the info stays at its defaults.
  if (!m_nnfo) return;
  for (int i = 0; i < 8 && m_file[m_nnfo + 8 + uint32_t(i)]; ++i)
    info->version += char(m_file[m_nnfo + 8 + uint32_t(i)]);
  const int program = m_file[m_nnfo + 8 + 8];
  info->programType = LoadString(program >= 1 && program <= 6 ? kStrProgramTypes + uint32_t(program - 1) : kStrUnknown);
  switch (m_standardUnits) {
    case 1:
      info->resolution = ReplaceU(LoadString(kStrDpi), m_absoluteUnits);
      break;
    case 2:
      // Units per centimetre are shown per metre: the default of 118 becomes 11800.
      info->resolution = ReplaceU(LoadString(kStrPpm), int64_t(m_absoluteUnits) * 100);
      break;
    case 3:
      info->resolution = ReplaceU(LoadString(kStrPixelsPerPoint), m_absoluteUnits);
      break;
    default:
      info->resolution = LoadString(kStrUnknown);
  }
  // Read as signed 16-bit big-endian: 01 E0 gives 480, and FF FF gives -1, the mark for no MIDI.
  const int ticks = int(int16_t(uint16_t(m_file[m_nnfo + 8 + 12] << 8 | m_file[m_nnfo + 8 + 13])));
  if (ticks == -1) info->midi = LoadString(kStrNoMidi);
  // A division with its top bit set counts frames, not ticks a quarter; the top bit of the
  // 16-bit value is meant, not of its low byte (which would call 480 unknown).
  else if (ticks <= 0)
    info->midi = LoadString(kStrUnknown);
  else
    info->midi = ReplaceU(LoadString(kStrTicksPerQuarter), ticks);
  // Every known entry of the list, however many there are.
  for (uint32_t c = NextChild(m_info, 0); c; c = NextChild(m_info, c)) {
    for (int k = 0; k < 8; ++k) {
      if (std::memcmp(&m_file[c], kInfoIds[k], 4) != 0) continue;
      const char* text = reinterpret_cast<const char*>(&m_file[c + 8]);
      // Labels and texts are filled in step, so entry i of one belongs to entry i of the other.
      info->labels.push_back(LoadString(kStrInfoLabels + uint32_t(k)));
      // The length is bounded by the chunk size, so the text need not end in a zero byte.
      info->texts.emplace_back(text, strnlen(text, ChunkSize(c)));
      ++info->infoCount;
      break;
    }
  }
  info->pages = std::to_string(m_pages.size());
  info->systems = std::to_string(m_systems.size());
  info->staves = std::to_string(m_staves.size());
}

// ---- tables ----

int CNiffReader::CountSystems(int page) const {
  if (page < 0 || page >= CountPages()) return -1;
  return m_pages[size_t(page)].systemCount;
}

// A bad page makes CountSystems return -1, and no system index passes the test against that. One
// comparison therefore covers both arguments, and CountStaffLines builds on this function in the
// same way.
int CNiffReader::CountStaves(int page, int system) const {
  const int systems = CountSystems(page);
  if (system < 0 || system >= systems) return -1;
  return m_systems[size_t(m_pages[size_t(page)].firstSystem + system)].staffCount;
}

int CNiffReader::CountStaffLines(int page, int system, int staff) const {
  const int staves = CountStaves(page, system);
  if (staff < 0 || staff >= staves) return -1;
  const NiffSystemEntry& s = m_systems[size_t(m_pages[size_t(page)].firstSystem + system)];
  return m_staves[size_t(s.firstStaff + staff)].lines;
}

// ---- cursors ----

int CNiffReader::OpenCursor() {
  for (int i = 0; i < kMaxCursors; ++i) {
    if (m_cursors[size_t(i)].inUse) continue;
    m_cursors[size_t(i)] = NiffCursor{};
    m_cursors[size_t(i)].inUse = true;
    return i;
  }
  // All slots are taken. The cursor functions that return an int use -2 for an invalid slot.
  return -3;
}

int CNiffReader::CloseCursor(int slot) {
  if (!ValidSlot(slot)) return -2;
  m_cursors[size_t(slot)] = NiffCursor{};
  return 0;
}

// The copy stands on the same page, system and staff but on no object, so its walk over objects
// starts afresh.
int CNiffReader::CloneCursor(int slot) {
  if (!ValidSlot(slot)) return -2;
  const int copy = OpenCursor();
  if (copy < 0) return copy;
  m_cursors[size_t(copy)] = m_cursors[size_t(slot)];
  m_cursors[size_t(copy)].object = 0;
  m_cursors[size_t(copy)].objectReset = false;
  return copy;
}

// Turns a seek request into an index: -1 is the last, -2 the next, -3 the previous, and 0 or more
// a direct index. Without a current position, next gives the first and previous the last. A direct
// index beyond the end gives -4; stepping off either end gives -1, such as next from 2 with a
// count of 3. The request -4 is dealt with by the callers.
int CNiffReader::SeekIndex(int current, int count, int n) {
  int i;
  switch (n) {
    case -1:
      i = count - 1;
      break;
    case -2:
      i = current < 0 ? 0 : current + 1;
      break;
    case -3:
      i = current < 0 ? count - 1 : current - 1;
      break;
    default:
      if (n < 0) return -1;
      return n < count ? n : -4;
  }
  return i >= 0 && i < count ? i : -1;
}

// A successful move clears the levels below, because a system, staff or object position has no
// meaning on another page. A failed one leaves the cursor where it was. The request -4 clears the
// position and returns -1.
int CNiffReader::SeekPage(int slot, int n) {
  if (!ValidSlot(slot)) return -2;
  NiffCursor& c = m_cursors[size_t(slot)];
  if (n == -4) {
    c.page = c.system = c.staff = -1;
    c.object = 0;
    return -1;
  }
  const int i = SeekIndex(c.page, CountPages(), n);
  if (i >= 0) {
    c.page = i;
    c.system = c.staff = -1;
    c.object = 0;
  }
  return i;
}

int CNiffReader::SeekSystem(int slot, int n) {
  if (!ValidSlot(slot)) return -2;
  NiffCursor& c = m_cursors[size_t(slot)];
  if (n == -4) {
    c.system = c.staff = -1;
    c.object = 0;
    return -1;
  }
  // A cursor without a page is put on the first one, and stays there even if the seek below fails.
  if (c.page < 0) c.page = 0;
  // CountSystems gives -1 for a page that does not exist, which is turned into an empty range
  // here.
  const int i = SeekIndex(c.system, std::max(0, CountSystems(c.page)), n);
  if (i >= 0) {
    c.system = i;
    c.staff = -1;
    c.object = 0;
  }
  return i;
}

int CNiffReader::SeekStaff(int slot, int n) {
  if (!ValidSlot(slot)) return -2;
  NiffCursor& c = m_cursors[size_t(slot)];
  if (n == -4) {
    c.staff = -1;
    c.object = 0;
    return -1;
  }
  if (c.page < 0) c.page = 0;
  if (c.system < 0) c.system = 0;
  const int i = SeekIndex(c.staff, std::max(0, CountStaves(c.page, c.system)), n);
  if (i >= 0) {
    c.staff = i;
    c.object = 0;
  }
  return i;
}

// CountStaves returns a negative number for a bad page or system, so that one call validates both
// indices. The pointer leads into m_systems and lasts only until the next load.
const NiffSystemEntry* CNiffReader::CursorSystemEntry(int slot) const {
  if (!ValidSlot(slot)) return nullptr;
  const NiffCursor& c = m_cursors[size_t(slot)];
  if (c.page < 0 || c.system < 0 || CountStaves(c.page, c.system) < 0) return nullptr;
  return &m_systems[size_t(m_pages[size_t(c.page)].firstSystem + c.system)];
}

const NiffStaffEntry* CNiffReader::CursorStaffEntry(int slot) const {
  const NiffSystemEntry* s = CursorSystemEntry(slot);
  const int staff = s ? m_cursors[size_t(slot)].staff : -1;
  if (!s || staff < 0 || staff >= s->staffCount) return nullptr;
  return &m_staves[size_t(s->firstStaff + staff)];
}

// With n of 0 it goes to the first chunk after the staff header; other values except -4 step
// forward by one. From a cleared position that step lands on the header itself. The walk ends with
// 0, which also clears the position, so another step would begin again at the header: callers
// should stop at the first 0.
uint32_t CNiffReader::SeekObject(int slot, int n) {
  if (!ValidSlot(slot)) return 0;
  NiffCursor& c = m_cursors[size_t(slot)];
  if (n == -4) {
    c.object = 0;
    return 0;
  }
  if (c.page < 0) c.page = 0;
  if (c.system < 0) c.system = 0;
  if (c.staff < 0) c.staff = 0;
  const NiffStaffEntry* staff = CursorStaffEntry(slot);
  if (!staff) return 0;
  if (n == 0) {
    const uint32_t header = NextChild(staff->list, 0);
    c.object = header ? NextChild(staff->list, header) : 0;
  } else {
    c.object = NextChild(staff->list, c.object);
  }
  return c.object;
}

uint32_t CNiffReader::GetCurrentObject(int slot) const { return ValidSlot(slot) ? m_cursors[size_t(slot)].object : 0; }

// -1 means no staff has been chosen and -2 that the slot is invalid.
int CNiffReader::GetCursorStaff(int slot) const { return ValidSlot(slot) ? m_cursors[size_t(slot)].staff : -2; }

NiffRect CNiffReader::GetPageExtent(int slot) const {
  if (!ValidSlot(slot) || m_cursors[size_t(slot)].page < 0 || m_cursors[size_t(slot)].page >= CountPages()) return {};
  const NiffPageEntry& p = m_pages[size_t(m_cursors[size_t(slot)].page)];
  // Right and bottom are the page's full width and height, not the last position inside it.
  return {0, 0, p.width, p.height};
}

NiffRect CNiffReader::GetSystemBounds(int slot) const {
  const NiffSystemEntry* s = CursorSystemEntry(slot);
  return s ? s->rect : NiffRect{};
}

NiffRect CNiffReader::GetStaffBounds(int slot) const {
  const NiffStaffEntry* s = CursorStaffEntry(slot);
  return s ? s->rect : NiffRect{};
}

int CNiffReader::GetStaffPartRef(int slot) const {
  const NiffStaffEntry* s = CursorStaffEntry(slot);
  // As an unsigned 16-bit value, a part reference of -1 reads 0xFFFF, the same answer as for a
  // cursor with no staff.
  return s ? uint16_t(s->partRef) : 0xFFFF;
}

int CNiffReader::GetStaffId(int slot) const {
  const NiffStaffEntry* s = CursorStaffEntry(slot);
  return s ? uint16_t(s->id) : 0;
}

uint32_t CNiffReader::FindObjectTag(int slot, int id) const { return FindTagInChunk(GetCurrentObject(slot), id); }

bool CNiffReader::GetPlacement(int slot, int* x, int* y) const { return Placement(GetCurrentObject(slot), x, y); }

// ---- chunks, tags and strings ----

int CNiffReader::ChunkTypeIndex(const char* id) {
  for (int i = 1; i < kNiffChunkTypeCount; ++i)
    if (std::memcmp(kChunkIds[i], id, 4) == 0) return i;
  return kNiffNone;
}

int CNiffReader::TypeOf(uint32_t chunk) const {
  if (!chunk || size_t(chunk) + 4 > m_file.size()) return kNiffNone;
  return ChunkTypeIndex(reinterpret_cast<const char*>(&m_file[chunk]));
}

bool CNiffReader::IsChunk(uint32_t chunk, const char (&id)[5]) const { return chunk && Id(chunk, id); }

bool CNiffReader::IsList(uint32_t chunk, const char (&type)[5]) const {
  return chunk && Id(chunk, "LIST") && ChunkSize(chunk) >= 4 && Id(chunk + 8, type);
}

uint32_t CNiffReader::ChunkSize(uint32_t chunk) const { return U32(chunk + 4); }

// With child 0 it returns the first child, otherwise the one after it, and 0 at the end. Zero can
// serve as the end mark because offset 0 holds the form's own header. A child is returned only if
// its header and data both fit in the list and the file, so callers may read its id without a
// further test.
uint32_t CNiffReader::NextChild(uint32_t list, uint32_t child) const {
  if (!list || !Id(list, "LIST") || ChunkSize(list) < 4) return 0;
  const uint64_t end = std::min<uint64_t>(uint64_t(list) + 8 + ChunkSize(list), m_file.size());
  uint64_t next;
  if (!child) {
    next = uint64_t(list) + 12;
  } else {
    // An offset outside this list, such as one left from another staff, ends the walk.
    if (child < list + 12 || child >= end) return 0;
    const uint64_t size = ChunkSize(child);
    next = uint64_t(child) + 8 + size + (size & 1);
  }
  if (next + 8 > end || next + 8 + ChunkSize(uint32_t(next)) > end) return 0;
  return uint32_t(next);
}

// Works as NextChild does, but over the tags behind the fixed part. A chunk whose id is not in the
// chunk-length table yields no tags.
uint32_t CNiffReader::NextTag(uint32_t chunk, uint32_t tag) const {
  if (!chunk || size_t(chunk) + 8 > m_file.size()) return 0;
  const int fixed = FixedLength(chunk);
  if (fixed < 0) return 0;
  const uint64_t end = std::min<uint64_t>(uint64_t(chunk) + 8 + ChunkSize(chunk), m_file.size());
  uint64_t next;
  if (!tag) {
    next = uint64_t(chunk) + 8 + uint32_t(fixed);
  } else {
    if (tag < chunk + 8 || tag + 2 > end) return 0;
    const int n = m_file[tag + 1];
    next = uint64_t(tag) + 2 + uint64_t(n) + uint64_t(n & 1);
  }
  if (next + 2 > end || next + 2 + m_file[next + 1] > end) return 0;
  return uint32_t(next);
}

// The first tag with this id wins. A chunk of 0 gives 0, so a failed lookup can be passed straight
// in.
uint32_t CNiffReader::FindTagInChunk(uint32_t chunk, int id) const {
  for (uint32_t t = NextTag(chunk, 0); t; t = NextTag(chunk, t))
    if (m_file[t] == id) return t;
  return 0;
}

int CNiffReader::DataU8(uint32_t chunk, int at) const {
  if (!chunk || at < 0 || size_t(chunk) + 8 > m_file.size()) return 0;
  uint32_t limit = ChunkSize(chunk);
  const int fixed = FixedLength(chunk);
  // Stops at the fixed part, so that a chunk with a short one yields 0 and not a byte of its first
  // tag.
  if (fixed >= 0) limit = std::min(limit, uint32_t(fixed));
  const uint64_t byte = uint64_t(chunk) + 8 + uint32_t(at);
  return uint32_t(at) < limit && byte < m_file.size() ? m_file[byte] : 0;
}

// Gives 0 for a missing tag and for a position beyond its data, so a caller who must tell these
// from a stored 0 has to test the tag first.
int CNiffReader::TagU8(uint32_t tag, int at) const {
  if (!tag || at < 0 || at >= TagLength(tag) || size_t(tag) + 2 + size_t(at) >= m_file.size()) return 0;
  return m_file[tag + 2 + uint32_t(at)];
}

// Compares the first four data bytes; longer tags match on those alone.
bool CNiffReader::TagNames(uint32_t tag, const char (&id)[5]) const {
  if (!tag || TagLength(tag) < 4) return false;
  for (int i = 0; i < 4; ++i)
    if (TagU8(tag, i) != uint8_t(id[i])) return false;
  return true;
}

// The text ends at a zero byte or at the end of the table, whichever comes first.
std::string CNiffReader::GetString(int32_t offset) const {
  if (offset < 0 || !m_stbl || uint32_t(offset) >= m_stblSize) return {};
  const char* text = reinterpret_cast<const char*>(&m_file[m_stbl + uint32_t(offset)]);
  return std::string(text, strnlen(text, m_stblSize - uint32_t(offset)));
}

// Both outputs are set in either case, to 0 when there is no tag. The return value alone tells a
// missing placement from one at 0, 0.
bool CNiffReader::Placement(uint32_t chunk, int* x, int* y) const {
  const uint32_t tag = FindTagInChunk(chunk, kNiffTagPlacement);
  *x = tag ? TagS16(tag, 0) : 0;
  *y = tag ? TagS16(tag, 2) : 0;
  return tag != 0;
}

}  // namespace vuvoze
