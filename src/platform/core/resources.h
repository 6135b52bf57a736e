#pragma once
// The program's string table and built-in data blocks (the tables under resources/).
//
// Strings are found by their numeric id and may carry "%1" to "%9" arguments. Data blocks are
// byte blocks with fixed little-endian layouts (built-in instrument table, ensemble templates,
// default settings blocks), found by id.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace vuvoze {

// The string of that id; empty when the table has none.
std::string LoadString(uint32_t id);
// True when the table has a string of that id.
bool HasString(uint32_t id);

// Replaces "%1" .. "%9" in text by the arguments (a missing argument becomes empty); "%%"
// stays as it is. Other text is copied unchanged.
std::string FormatText(const std::string& text, std::initializer_list<std::string> args);
std::string FormatString(uint32_t id, std::initializer_list<std::string> args);

// The built-in data block of that id; empty when there is none.
std::span<const uint8_t> FindResourceData(uint32_t id);

// Loads a data block into a buffer: the buffer is zero-filled to `length` bytes and up to
// `length` bytes of the block are copied into it.
class CResourceData {
 public:
  CResourceData() = default;
  CResourceData(uint32_t id, void* buffer, size_t length) { Load(id, buffer, length); }
  // True when the block exists.
  bool Load(uint32_t id, void* buffer = nullptr, size_t length = 0);
  void Free() { m_data = {}; }
  std::span<const uint8_t> Data() const { return m_data; }
  bool IsLoaded() const { return !m_data.empty(); }

 private:
  std::span<const uint8_t> m_data;
};

namespace res {
// What the tables under resources/ provide.
struct StringEntry {
  uint32_t id;
  const char* text;
};
std::span<const StringEntry> StringTable();  // sorted by id

struct DataBlockEntry {
  uint32_t id;
  std::vector<uint8_t> (*build)();  // builds the block's bytes once, on first use
};
std::span<const DataBlockEntry> DataBlocks();  // sorted by id
}  // namespace res

}  // namespace vuvoze
