/*
 * Keeps a score's text styles in a plain vector and converts single styles to and from fixed-size
 * stored records. A style is known by its index alone, so adding at the end leaves earlier indices
 * valid while removing one shifts those behind it. The font stays a raw byte image throughout: the
 * built-in styles fill in a few of its fields, the comparison picks out some of them, and the
 * record functions copy it whole.
 */
#include "store/text_styles.h"

#include <string.h>

#include <cstring>
#include <new>

#include "store/staff_block.h"

namespace vuvoze {
namespace {

// A built-in style: its font (the stored 60-byte LOGFONT: height, weight, slant, the default
// character set and the face) and colour.
TextStyle BuiltIn(const char* name, int32_t height, int32_t weight, bool italic, const char* face, uint32_t colour) {
  // The face field starts at 28 and takes 32 bytes, which ends exactly at the 60 bytes of the
  // array.
  constexpr int kWeightAt = 16, kItalicAt = 20, kCharSetAt = 23, kFaceAt = 28, kFaceBytes = 32;
  TextStyle s;
  s.m_strName = name;
  s.m_dwColor = colour;
  std::memcpy(s.m_aFont.data(), &height, sizeof height);
  std::memcpy(s.m_aFont.data() + kWeightAt, &weight, sizeof weight);
  s.m_aFont[kItalicAt] = italic ? 1 : 0;
  s.m_aFont[kCharSetAt] = 1;
  // Copies at most 31 bytes into the zeroed array, so a longer face is cut and byte 59 stays its
  // terminator.
  std::strncpy(reinterpret_cast<char*>(s.m_aFont.data() + kFaceAt), face, kFaceBytes - 1);
  return s;
}

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kLyricBlue = 0xFF0000;  // the view's lyric colour by default

}  // namespace

// The order must match the kStyle constants, which index this list. The leading space belongs to
// each name: in a new library FindByName("Lyric") gives -1.
CTextStyleLib::CTextStyleLib()
    : m_styles{BuiltIn(" Default", -16, 0, false, "Times New Roman", kBlack),
               BuiltIn(" Lyric", -13, 0, false, "Times New Roman", kLyricBlue),
               BuiltIn(" Title (header)", -29, 700, false, "Times New Roman", kBlack),
               BuiltIn(" Composer name (header)", -21, 0, true, "Arial", kBlack),
               BuiltIn(" Instrument name", -14, 700, true, "Times New Roman", kBlack)} {}

// The pointer goes into the vector, so a later Add or Remove can leave it dangling.
const TextStyle* CTextStyleLib::Get(int i) const { return i >= 0 && i < Count() ? &m_styles[size_t(i)] : nullptr; }

int CTextStyleLib::Add(const TextStyle& style) {
  m_styles.push_back(style);
  return Count() - 1;
}

void CTextStyleLib::Truncate(int n) {
  if (n >= 0 && n < Count()) m_styles.resize(size_t(n));
}

bool CTextStyleLib::Remove(int i) {
  if (i < 0 || i >= Count()) return false;
  // Removing style 1 turns style 2 into style 1; indices stored in texts are not adjusted here.
  m_styles.erase(m_styles.begin() + i);
  return true;
}

bool CTextStyleLib::Set(int i, const TextStyle& style) {
  if (i < 0 || i >= Count()) return false;
  m_styles[size_t(i)] = style;
  return true;
}

int CTextStyleLib::FindByName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i)
    if (m_styles[size_t(i)].m_strName == name) return i;
  return -1;
}

int CTextStyleLib::FindEqual(const TextStyle& style) const {
  for (int i = 0; i < Count(); ++i)
    if (TextStylesEqual(m_styles[size_t(i)], style)) return i;
  return -1;
}

bool TextStylesEqual(const TextStyle& a, const TextStyle& b) {
  // Offsets in the stored font: height, width, italic, underline, face.
  constexpr int kHeightAt = 0, kWidthAt = 4, kItalicAt = 20, kUnderlineAt = 21, kFaceAt = 28;
  auto same = [&](int at, int n) { return std::memcmp(a.m_aFont.data() + at, b.m_aFont.data() + at, size_t(n)) == 0; };
  // Faces compare up to their zero byte: what follows it is not part of the name.
  auto face = [](const TextStyle& s) {
    const char* f = reinterpret_cast<const char*>(s.m_aFont.data() + kFaceAt);
    // The length is capped at the 32 bytes of the field, so a face that fills it without a zero
    // byte is not read past the array.
    return std::string(f, strnlen(f, size_t(kTextStyleFontBytes - kFaceAt)));
  };
  return a.m_dwColor == b.m_dwColor && a.m_dwExtra == b.m_dwExtra && same(kHeightAt, 4) && same(kWidthAt, 4) &&
         same(kItalicAt, 1) && same(kUnderlineAt, 1) && a.m_strName == b.m_strName && face(a) == face(b);
}

bool ReadTextStyleRecord(const uint8_t* bytes, TextStyle* out) {
  // Must come first: the assign below stops only at a zero byte, and this proves there is one
  // within the name field.
  if (!std::memchr(bytes, 0, kTextStyleNameBytes)) return false;
  TextStyle style;
  style.m_strName.assign(reinterpret_cast<const char*>(bytes));
  std::memcpy(style.m_aFont.data(), bytes + kTextStyleNameBytes, kTextStyleFontBytes);
  // The colour lies at 64 + 60 = 124 and the further word at 128, which makes 132 bytes in all.
  style.m_dwColor = RecU32(bytes, kTextStyleNameBytes + kTextStyleFontBytes);
  style.m_dwExtra = RecU32(bytes, kTextStyleNameBytes + kTextStyleFontBytes + 4);
  *out = style;
  return true;
}

bool WriteTextStyleRecord(const TextStyle& style, uint8_t* bytes) {
  // The longest name that fits is 63 bytes, leaving one for the zero; a refusal leaves the buffer
  // untouched.
  if (style.m_strName.size() >= size_t(kTextStyleNameBytes)) return false;
  std::memset(bytes, 0, kTextStyleNameBytes);
  std::memcpy(bytes, style.m_strName.data(), style.m_strName.size());
  std::memcpy(bytes + kTextStyleNameBytes, style.m_aFont.data(), kTextStyleFontBytes);
  SetRecU32(bytes, kTextStyleNameBytes + kTextStyleFontBytes, style.m_dwColor);
  SetRecU32(bytes, kTextStyleNameBytes + kTextStyleFontBytes + 4, style.m_dwExtra);
  return true;
}

}  // namespace vuvoze
