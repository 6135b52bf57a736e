/*
 * Defines the class order that score arrays are indexed by, and keeps a CharResult in the result
 * buffer attached to a shape.
 */
#include "textocr/char_result.h"

#include <new>

namespace vuvoze::textocr {

const std::array<uint8_t, kCharClassCount> g_CharClasses = [] {
  std::array<uint8_t, kCharClassCount> t{};
  size_t i = 0;
  for (char c : {'!', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/'}) t[i++] = uint8_t(c);
  for (char c = '0'; c <= '9'; ++c) t[i++] = uint8_t(c);
  for (char c : {':', ';', '<', '=', '>', '?', '@'}) t[i++] = uint8_t(c);
  for (char c = 'A'; c <= 'Z'; ++c) t[i++] = uint8_t(c);
  for (char c = 'a'; c <= 'z'; ++c) t[i++] = uint8_t(c);
  // Not in code order: 0xEE and 0xEF follow 0xFB, so a lookup cannot use binary search.
  for (uint8_t c : {0xE0, 0xE2, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xF4, 0xF6, 0xF9, 0xFB, 0xEE, 0xEF, 0x9C}) t[i++] = c;
  t[i++] = uint8_t('[');
  t[i++] = uint8_t(']');
  return t;
}();

int CharClassIndex(uint8_t character) {
  for (int i = 0; i < kCharClassCount; ++i)
    if (g_CharClasses[size_t(i)] == character) return i;
  return -1;
}

CharResult* GetCharResult(const Shape* shape) {
  if (!shape->result || shape->resultSize < sizeof(CharResult)) return nullptr;
  return reinterpret_cast<CharResult*>(shape->result);
}

// An existing result is returned with its old contents; only a new buffer gets a freshly
// constructed one. Null means the allocation failed.
CharResult* EnsureCharResult(Shape* shape) {
  if (CharResult* r = GetCharResult(shape)) return r;
  if (AllocShapeResult(shape, sizeof(CharResult)) != 0) return nullptr;
  return new (shape->result) CharResult;
}

}  // namespace vuvoze::textocr
