/*
 * Looks up strings and data blocks by binary search in tables sorted by id, and fills the numbered
 * arguments of a text. A data block is built on its first request and then kept, so later requests
 * get a view of the same bytes.
 */
#include "platform/core/resources.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace vuvoze {
namespace {

const res::StringEntry* FindEntry(uint32_t id) {
  auto table = res::StringTable();
  auto it =
      std::lower_bound(table.begin(), table.end(), id, [](const res::StringEntry& e, uint32_t v) { return e.id < v; });
  // lower_bound stops at the first id not below the one sought, which may be a larger one, hence
  // the second test.
  return (it != table.end() && it->id == id) ? &*it : nullptr;
}

}  // namespace

std::string LoadString(uint32_t id) {
  const res::StringEntry* e = FindEntry(id);
  return e ? std::string(e->text) : std::string();
}

bool HasString(uint32_t id) { return FindEntry(id) != nullptr; }

std::string FormatText(const std::string& text, std::initializer_list<std::string> args) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only one digit is read: "%12" is argument 1 followed by "2". With two arguments "a" and "b",
    // "%1-%3" gives "a-". Inserted text is not searched again.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      size_t n = size_t(text[i + 1] - '1');
      if (n < args.size()) out += *(args.begin() + n);
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string FormatString(uint32_t id, std::initializer_list<std::string> args) {
  return FormatText(LoadString(id), args);
}

std::span<const uint8_t> FindResourceData(uint32_t id) {
  static std::mutex mutex;
  static std::map<uint32_t, std::unique_ptr<std::vector<uint8_t>>> built;
  auto blocks = res::DataBlocks();
  auto it = std::lower_bound(blocks.begin(), blocks.end(), id,
                             [](const res::DataBlockEntry& e, uint32_t v) { return e.id < v; });
  if (it == blocks.end() || it->id != id) return {};
  // Held while the block is built, so two threads cannot build it twice; a build function must
  // therefore not call back into FindResourceData.
  std::lock_guard lock(mutex);
  auto& slot = built[id];
  // The vector is never changed after this, so the spans handed out stay valid while the program
  // runs.
  if (!slot) slot = std::make_unique<std::vector<uint8_t>>(it->build());
  return {slot->data(), slot->size()};
}

bool CResourceData::Load(uint32_t id, void* buffer, size_t length) {
  m_data = FindResourceData(id);
  if (buffer && length) {
    // Clearing comes first, so the buffer's tail is zero after a short block, and all of it when
    // no block is found.
    std::memset(buffer, 0, length);
    if (!m_data.empty()) std::memcpy(buffer, m_data.data(), std::min(length, m_data.size()));
  }
  return !m_data.empty();
}

}  // namespace vuvoze
