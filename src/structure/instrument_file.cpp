// The instrument template file: reading it into a table, writing a table as the file.

#include "structure/instrument_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/profile.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"

namespace vuvoze {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "instemp.def";
// The text windows after a name's opening quote in which its terminating backslash lies:
// the name and its backslash and 0.
constexpr size_t kNameWindow = kMaxTemplateNameChars + 2;
constexpr size_t kShortWindow = kMaxTemplateShortChars + 2;
// A file of 256 entries is under 30 KB; anything far larger is no instrument file.
constexpr uintmax_t kMaxFileBytes = 1 << 20;

// Reasons of message 24733.
constexpr uint32_t kStrNoEntries = 65290;         // "its first line announces no entries"
constexpr uint32_t kStrTooManyEntries = 65291;    // "it announces %1 entries; a table holds at most 256"
constexpr uint32_t kStrEntryOutOfPlace = 65292;   // "line %1 holds entry %2 where entry %3 belongs"
constexpr uint32_t kStrFileCutShort = 65293;      // "it ends before entry %1"
constexpr uint32_t kStrLineCutShort = 65294;      // "the line of entry %1 is cut short"
constexpr uint32_t kStrValueOutOfRange = 65295;   // "the %1 of entry %2 lies outside %3 to %4"
constexpr uint32_t kStrHeaderCutShort = 65296;    // "its first line is cut short"
constexpr uint32_t kStrNamingOutOfRange = 65297;  // "its naming system %1 lies outside %2 to %3"
constexpr uint32_t kStrTooLarge = 65298;          // "it is far larger than an instrument file can be"

std::string Reason(uint32_t id, std::initializer_list<std::string> args = {}) { return FormatString(id, args); }

// A decimal number as the file writes it: leading blanks, a sign, digits up to the first other
// character; no digits read as 0. Long runs of digits saturate rather than overflow.
long ReadNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min(value * 10 + (text[i] - '0'), 1L << 40);
  return negative ? -value : value;
}

// The text of a line from `from` to its next comma, and the position after that comma; none
// when the line has no further comma.
std::optional<std::pair<std::string_view, size_t>> Field(std::string_view line, size_t from) {
  const size_t comma = from <= line.size() ? line.find(',', from) : std::string_view::npos;
  if (comma == std::string_view::npos) return std::nullopt;
  return std::make_pair(line.substr(from, comma - from), comma + 1);
}

// A quoted name: the text after the next double quote from `from`; of its first `window`
// characters the part before the last backslash (empty when there is none), cut to `limit`.
// `next` becomes the position after that backslash (the name's start when there was none).
std::optional<std::string> QuotedName(std::string_view line, size_t from, size_t window, size_t limit, size_t* next) {
  const size_t quote = line.find('"', from);
  if (quote == std::string_view::npos) return std::nullopt;
  const size_t start = quote + 1;
  // The name ends at its closing quote: a hand-written file may put the next field right
  // after it, within the padded field's width.
  const size_t close = line.find('"', start);
  const size_t width = close == std::string_view::npos ? window : std::min(window, close - start);
  const std::string_view text = line.substr(start, width);
  const size_t slash = text.rfind('\\');
  if (slash == std::string_view::npos) {
    *next = start;
    return std::string();
  }
  *next = start + slash + 1;
  return std::string(text.substr(0, std::min(slash, limit)));
}

struct ParsedEntry {
  std::string name, shortName;
  long program = 0, transposition = 0, colour = 0;
};

// One entry line; the reason when it is damaged.
std::optional<std::string> ParseEntry(std::string_view line, int i, ParsedEntry* e) {
  const std::string entry = std::to_string(i);
  auto cut = [&] { return Reason(kStrLineCutShort, {entry}); };
  const auto number = Field(line, 0);
  if (!number) return cut();
  size_t at = 0;
  const auto name = QuotedName(line, number->second, kNameWindow, kMaxTemplateNameChars, &at);
  if (!name) return cut();
  const auto afterName = Field(line, at);
  if (!afterName) return cut();
  const auto shortName = QuotedName(line, afterName->second, kShortWindow, kMaxTemplateShortChars, &at);
  if (!shortName) return cut();
  const auto skip = Field(line, at);
  if (!skip) return cut();
  const auto program = Field(line, skip->second);
  const auto transposition = program ? Field(line, program->second) : std::nullopt;
  const auto constant = transposition ? Field(line, transposition->second) : std::nullopt;
  const auto colour = constant ? Field(line, constant->second) : std::nullopt;
  if (!colour) return cut();
  e->name = *name;
  e->shortName = *shortName;
  e->program = ReadNumber(program->first);
  e->transposition = ReadNumber(transposition->first);
  e->colour = ReadNumber(colour->first);
  auto range = [&](const char* what, long v, long lo, long hi) -> std::optional<std::string> {
    if (v >= lo && v <= hi) return std::nullopt;
    return Reason(kStrValueOutOfRange, {what, entry, std::to_string(lo), std::to_string(hi)});
  };
  if (auto r = range("program", e->program, kMinProgram, kMaxProgram)) return r;
  if (auto r = range("transposition", e->transposition, kMinTransposition, kMaxTransposition)) return r;
  if (auto r = range("colour", e->colour, 0, long(kMaxColour))) return r;
  return std::nullopt;
}

// The file's lines, without their line ends.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

InstrumentFileResult Damaged(std::string reason) { return {InstrumentFileStatus::kDamaged, std::move(reason)}; }

// The quoted form of a name: the name cut to `width`, a backslash and 0, a full stop for each
// character it is shorter than `width`.
std::string Quoted(const std::string& field, size_t width) {
  const std::string name = field.substr(0, width);
  return "\"" + name + "\\0" + std::string(width - name.size(), '.') + "\"";
}

}  // namespace

fs::path InstrumentTemplateFilePath() { return fs::path(profile::FilePath()).parent_path() / kFileName; }

InstrumentFileResult ReadInstrumentTemplateFile(const fs::path& path, InstrumentTemplateTable* table) {
  if (!table) return {};
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return {};
  if (fs::file_size(path, ec) > kMaxFileBytes) return Damaged(Reason(kStrTooLarge));
  std::string text;
  if (!files::ReadWholeFile(path, text, ec)) return {};
  const std::vector<std::string_view> lines = Lines(text);
  if (lines.empty()) return Damaged(Reason(kStrHeaderCutShort));

  // "N, a, b,": N before the first comma, a between the first two, b in the rest without
  // its final character.
  const std::string_view head = lines[0];
  const auto count = Field(head, 0);
  const auto naming = count ? Field(head, count->second) : std::nullopt;
  if (!naming || naming->second >= head.size()) return Damaged(Reason(kStrHeaderCutShort));
  const long n = ReadNumber(count->first);
  const long instrumentNaming = ReadNumber(naming->first);
  const long drumNaming = ReadNumber(head.substr(naming->second, head.size() - naming->second - 1));
  if (n <= 0) return Damaged(Reason(kStrNoEntries));
  if (n > kMaxInstruments) return Damaged(Reason(kStrTooManyEntries, {std::to_string(n)}));
  if (instrumentNaming < kMinInstrumentNaming || instrumentNaming > kMaxInstrumentNaming)
    return Damaged(Reason(kStrNamingOutOfRange, {std::to_string(instrumentNaming), std::to_string(kMinInstrumentNaming),
                                                 std::to_string(kMaxInstrumentNaming)}));
  if (drumNaming < kMinDrumNaming || drumNaming > kMaxDrumNaming)
    return Damaged(Reason(kStrNamingOutOfRange, {std::to_string(drumNaming), std::to_string(kMinDrumNaming),
                                                 std::to_string(kMaxDrumNaming)}));

  // Every entry goes into a copy; the table changes only when all of them were read.
  InstrumentTemplateTable copy = *table;
  for (int i = 0; i < n; ++i) {
    if (size_t(i) + 1 >= lines.size()) return Damaged(Reason(kStrFileCutShort, {std::to_string(i)}));
    const std::string_view line = lines[size_t(i) + 1];
    const long number = ReadNumber(line.substr(0, line.find(',')));
    if (number != i)
      return Damaged(Reason(kStrEntryOutOfPlace, {std::to_string(i + 2), std::to_string(number), std::to_string(i)}));
    ParsedEntry e;
    if (auto reason = ParseEntry(line, i, &e)) return Damaged(*reason);
    if (i >= copy.Count() && copy.Add() < 0) return Damaged(Reason(kStrTooManyEntries, {std::to_string(n)}));
    InstrumentEntry& entry = copy.m_aEntry[i];
    copy.SetName(i, e.name);
    copy.SetAbbreviation(i, e.shortName);
    entry.m_nProgram = int16_t(e.program);
    entry.m_nTransposition = int16_t(e.transposition);
    entry.m_dwColor = uint32_t(e.colour);
  }
  if (copy.Count() > n) copy.m_nCount = int16_t(n);
  copy.m_nNameSet = int16_t(instrumentNaming);
  copy.m_nDrumNameSet = int16_t(drumNaming);
  *table = copy;
  return {InstrumentFileStatus::kLoaded, {}};
}

std::string FormatInstrumentTemplateFile(const InstrumentTemplateTable& table) {
  char line[256];
  std::snprintf(line, sizeof line, "%d, %d, %d,\r\n", table.Count(), table.m_nNameSet, table.m_nDrumNameSet);
  std::string text = line;
  for (int i = 0; i < table.Count(); ++i) {
    const InstrumentEntry& e = table.m_aEntry[i];
    const std::string name = Quoted(table.GetName(i), kMaxTemplateNameChars);
    const std::string shortName = Quoted(table.GetAbbreviation(i), kMaxTemplateShortChars);
    std::snprintf(line, sizeof line, "        %3d, %s, %s, %3d, %3d, 0, %3d, \"\\000\", \"\\000\", 0,\r\n", i,
                  name.c_str(), shortName.c_str(), e.m_nProgram, e.m_nTransposition, int(e.m_dwColor));
    text += line;
  }
  return text;
}

bool LoadInstrumentTemplateFile(InstrumentTemplateTable* table) {
  const fs::path path = InstrumentTemplateFilePath();
  const InstrumentFileResult r = ReadInstrumentTemplateFile(path, table);
  if (r.status == InstrumentFileStatus::kDamaged)
    MessageBoxId(kStrInstrumentFileDamaged, kMbOk | kMbIconWarning, 0, path.string(), r.reason);
  return r.status == InstrumentFileStatus::kLoaded;
}

bool SaveInstrumentTemplateFile(const InstrumentTemplateTable& table) {
  const fs::path path = InstrumentTemplateFilePath();
  const std::string text = FormatInstrumentTemplateFile(table);
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  const bool saved = files::SaveFileAtomically(
      path, [&](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); }, ec);
  if (!saved) MessageBoxId(kStrInstrumentFileNotWritten, kMbOk | kMbIconStop, 0, path.string(), ec.message());
  return saved;
}

}  // namespace vuvoze
