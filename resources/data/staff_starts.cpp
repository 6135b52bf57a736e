// The clefs and key signatures that a new score's templates put at the start of every staff.

#include <array>
#include <initializer_list>
#include <vector>

#include "data_blocks.h"

namespace vuvoze::res {
namespace {

constexpr int kTemplates = 17;
constexpr int kAnyStaves = 14;
constexpr int kSharps = 0x1000;  // high byte 16: sharps; low byte: the count

// Clef codes (1 treble, 2 bass, 4 alto, 6 treble 8va, 9 bass 8vb, 10 percussion), one per
// staff of the template.
const std::array<std::vector<int>, kTemplates> kClefs = {{
    {1},
    {1, 2},
    {1, 1, 2},
    {1, 1, 2},
    {1, 2},
    {1, 2, 1, 2},
    {1, 1, 1, 2},
    {1, 1, 1, 2, 1, 2},
    {1, 1},
    {1, 2, 9},
    {1, 1, 4, 2},
    {1, 1, 4, 2, 1, 2},
    {1, 1, 1, 2, 1, 1, 2, 2, 2, 1, 2},
    {1, 6, 1, 2, 2, 1, 2, 2, 9, 1, 1, 4, 2, 9, 1, 2},
    {1},  // the template of any number of staves: its first value serves every staff
    {1, 2},
    {1, 10},
}};

// The transposing instruments of the two orchestral templates start in their own keys.
std::vector<int> KeysOf(int n) {
  if (n == kAnyStaves) return {};
  std::vector<int> keys(kClefs[size_t(n)].size(), 0);
  if (n == 12) keys[1] = kSharps | 2;
  if (n == 13)
    for (auto [staff, key] : std::initializer_list<std::array<int, 2>>{
             {2, kSharps | 2}, {3, kSharps | 1}, {5, kSharps | 2}, {6, kSharps | 1}})
      keys[size_t(staff)] = key;
  return keys;
}

std::vector<uint8_t> Block(const std::vector<int>& values) {
  std::vector<uint8_t> b(values.size() * 2);
  for (size_t i = 0; i < values.size(); ++i) PutU16(b, 2 * i, values[i]);
  return b;
}

}  // namespace

std::vector<uint8_t> BuildStaffStartClefs(int n) {
  return n >= 0 && n < kTemplates ? Block(kClefs[size_t(n)]) : std::vector<uint8_t>{};
}

std::vector<uint8_t> BuildStaffStartKeys(int n) {
  return n >= 0 && n < kTemplates ? Block(KeysOf(n)) : std::vector<uint8_t>{};
}

}  // namespace vuvoze::res
