/*
 * Tells whether bytes are UTF-8 and converts them to UTF-8 or Latin-1. DecodeAt alone judges what
 * is well formed: IsUtf8Text walks the bytes with it, and both converters ask IsUtf8Text first, so
 * a text is taken either wholly as UTF-8 or wholly as Latin-1. CutUtf8Text stands apart and
 * expects text that is UTF-8 already.
 */
#include "midi/midi_text.h"

#include <cstdint>

namespace vuvoze {
namespace {

// Decodes the character starting at bytes[i]: its code point and length, or length 0 when the
// bytes there are no well-formed UTF-8.
struct Decoded {
  char32_t code = 0;
  size_t length = 0;
};

Decoded DecodeAt(std::string_view bytes, size_t i) {
  const auto byte = [&](size_t k) { return uint8_t(bytes[k]); };
  const uint8_t lead = byte(i);
  if (lead < 0x80) return {lead, 1};
  size_t length = 0;
  char32_t code = 0, least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return {};
  }
  // A sequence cut off by the end of the text is refused here, before the loop could read past it.
  if (i + length > bytes.size()) return {};
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {};
    code = code << 6 | (byte(i + k) & 0x3F);
  }
  // least is the smallest code point that needs this length, so C1 81 (code 0x41, below 0x80) is
  // refused as overlong.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | code >> 6);
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | code >> 12);
    out += char(0x80 | (code >> 6 & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | code >> 18);
    out += char(0x80 | (code >> 12 & 0x3F));
    out += char(0x80 | (code >> 6 & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

}  // namespace

bool IsUtf8Text(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = DecodeAt(bytes, i).length;
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string MidiTextToUtf8(std::string_view bytes) {
  if (IsUtf8Text(bytes)) return std::string(bytes);
  std::string out;
  // A byte from 0x80 up grows to two (E9 becomes C3 A9), so twice the size is enough.
  out.reserve(bytes.size() * 2);
  for (char c : bytes) AppendUtf8(out, uint8_t(c));
  return out;
}

std::string MidiTextToLatin1(std::string_view bytes) {
  if (!IsUtf8Text(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    // The whole text passed the check above, so length is at least 1 and the loop advances.
    const Decoded d = DecodeAt(bytes, i);
    out += d.code <= 0xFF ? char(d.code) : '?';
    i += d.length;
  }
  return out;
}

std::string CutUtf8Text(std::string text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[maxBytes] is the first byte dropped. With 61 C3 A9 cut to 2, text[2] is a continuation
  // byte, so end steps back to 1 and only 61 stays.
  size_t end = maxBytes;
  // Step back over continuation bytes to the start of the character that would be split.
  while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

}  // namespace vuvoze
