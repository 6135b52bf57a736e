#pragma once
// CBufferedFile: the byte stream of a score file, held whole in memory.
//
// Reading works on the whole file taken in one read; every value read is checked against the
// bytes left, and a read that would pass the end throws CFileException, so a reader never
// looks past its data and never takes a short value for a whole one. Writing appends to a
// buffer that the caller saves whole (see files::SaveFileAtomically), so a file on
// disk is never left half written.
//
// Multi-byte values of the stream are big-endian; tags are four characters in reading order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace vuvoze {

// Score files larger than this are not read: far beyond any score (a full page of music
// takes a few kilobytes), and a bound on what a damaged or hostile file can make the reader
// allocate.
constexpr uintmax_t kMaxScoreFileBytes = uintmax_t(256) << 20;

// A read past the end of the stream.
struct CFileException {
  std::string m_strPath;  // the file's name, for the report
};

class CBufferedFile {
 public:
  // An empty buffer to write into.
  CBufferedFile() = default;
  // Reads from `bytes`, which must outlive the object; `path` names it in reports.
  CBufferedFile(std::string_view bytes, std::string path) : m_data(bytes), m_strPath(std::move(path)) {}
  CBufferedFile(const CBufferedFile&) = delete;
  CBufferedFile& operator=(const CBufferedFile&) = delete;

  // Takes the whole file at `path` into `out` (the storage the reading object views). False,
  // ec set, when it cannot be read, is not a regular file or is larger than
  // kMaxScoreFileBytes (std::errc::file_too_large).
  static bool LoadWhole(const std::string& path, std::string& out, std::error_code& ec);

  const std::string& GetFilePath() const { return m_strPath; }
  size_t GetLength() const { return m_data.size(); }
  size_t GetPosition() const { return m_nPos; }
  size_t Remaining() const { return m_data.size() - m_nPos; }

  uint8_t ReadByte();
  uint32_t ReadTag();  // as the little-endian word a tag is compared as
  uint16_t ReadBE16();
  uint32_t ReadBE32();
  // Copies n bytes; throws (nothing copied) when fewer are left.
  void ReadBytes(void* out, size_t n);
  void Skip(size_t n);

  void WriteByte(uint8_t b) { m_out.push_back(char(b)); }
  void WriteTag(uint32_t tag);
  void WriteBE16(uint16_t v);
  void WriteBE32(uint32_t v);
  void Write(const void* bytes, size_t n) { m_out.append(static_cast<const char*>(bytes), n); }
  // What was written so far.
  const std::string& Written() const { return m_out; }
  std::string& Written() { return m_out; }

 private:
  // Throws unless n bytes are left.
  void Need(size_t n) const;

  std::string_view m_data;
  size_t m_nPos = 0;
  std::string m_strPath;
  std::string m_out;
};

}  // namespace vuvoze
