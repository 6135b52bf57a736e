/*
 * Turns a text-style list into a flat byte image, a header and then fixed-size records, and back.
 * Loading checks the file's kind and size, then hands its bytes to ReadTextStyleBytes, which
 * appends to the list it is given. CTextStyleLibFile ties both directions to its lifetime: it
 * loads when constructed and saves when destroyed, so changes made in between reach the file.
 */
#include "structure/text_style_file.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "platform/core/files.h"
#include "store/staff_block.h"

namespace vuvoze {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "Notewv.tsl";
constexpr char kMagic[4] = {'S', 'T', 'S', 'L'};
constexpr uint32_t kVersion = 0x01000000;  // stored as the bytes 00 00 00 01
constexpr size_t kHeaderBytes = 8;
// A library holds a few dozen styles; a larger file is not one.
constexpr uintmax_t kMaxFileBytes = kHeaderBytes + uintmax_t(kTextStyleRecordBytes) * 65536;

}  // namespace

fs::path TextStyleFilePath() {
  const fs::path folder = files::UserDataFolder();
  return folder.empty() ? fs::path() : folder / kFileName;
}

bool LoadTextStyleFile(const fs::path& path, CTextStyleLib* list) {
  if (!list) return false;
  std::error_code ec;
  // On an error file_size returns the largest uintmax_t, so the size test rejects that case too.
  // Testing before the read keeps an oversized file out of memory.
  if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kMaxFileBytes) return false;
  std::string bytes;
  if (!files::ReadWholeFile(path, bytes, ec)) return false;
  return ReadTextStyleBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, list);
}

bool ReadTextStyleBytes(std::span<const uint8_t> bytes, CTextStyleLib* list) {
  if (!list || bytes.size() < kHeaderBytes || bytes.size() > kMaxFileBytes) return false;
  const uint8_t* data = bytes.data();
  if (std::memcmp(data, kMagic, sizeof kMagic) != 0 || RecU32(data, 4) != kVersion) return false;
  size_t at = kHeaderBytes;
  // Only whole records are read. With two records and 5 stray bytes, both styles are added, `at`
  // stops 5 short of the size and the final comparison gives false.
  for (; at + kTextStyleRecordBytes <= bytes.size(); at += kTextStyleRecordBytes) {
    TextStyle style;
    if (!ReadTextStyleRecord(data + at, &style)) return false;
    list->Add(style);
  }
  return at == bytes.size();
}

bool SaveTextStyleFile(const fs::path& path, const CTextStyleLib& list) {
  // The whole image is built in memory first, so a record that cannot be written ends the save
  // before the file is touched.
  std::string bytes(kHeaderBytes + size_t(list.Count()) * kTextStyleRecordBytes, '\0');
  auto* data = reinterpret_cast<uint8_t*>(bytes.data());
  std::memcpy(data, kMagic, sizeof kMagic);
  SetRecU32(data, 4, kVersion);
  for (int i = 0; i < list.Count(); ++i)
    if (!WriteTextStyleRecord(*list.Get(i), data + kHeaderBytes + size_t(i) * kTextStyleRecordBytes)) return false;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  return files::SaveFileAtomically(
      path, [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); }, ec);
}

CTextStyleLibFile::CTextStyleLibFile(fs::path path) : m_path(std::move(path)) {
  // Loading only appends, so whatever the base constructor put in the list has to go first.
  Truncate(0);
  LoadTextStyleFile(m_path, this);
}

// The base list is still alive while this body runs, so it can be written out here.
CTextStyleLibFile::~CTextStyleLibFile() { SaveTextStyleFile(m_path, *this); }

}  // namespace vuvoze
