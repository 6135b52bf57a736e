/*
 * Translates between Windows-1252 bytes and QString through one table, read by index when decoding
 * and searched by ByteOf when encoding. The two encoders differ in what they do when ByteOf fails:
 * one substitutes and goes on, the other stops and reports.
 */
#include "platform/gfx/windows1252.h"

#include <QList>

namespace vuvoze {
namespace {

// Windows-1252 bytes 0x80-0x9F as Unicode (0: undefined); every other byte is its own code
// point.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The byte of a code point; false when the code page has none.
bool ByteOf(char32_t u, char* byte) {
  if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
    *byte = char(u);
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] && kHigh[i] == u) {
      *byte = char(0x80 + i);
      return true;
    }
  }
  return false;
}

}  // namespace

QString FromWindows1252(const char* text, int length) {
  QString s;
  if (!text || length <= 0) return s;
  s.reserve(length);
  for (int i = 0; i < length; ++i) {
    const uint8_t c = uint8_t(text[i]);
    // Byte 0x80 reads kHigh[0], the euro sign; byte 0x81 reads a 0, which the next line turns into
    // U+FFFD.
    const char16_t u = c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : char16_t(c);
    s.append(QChar(u ? u : char16_t(0xFFFD)));
  }
  return s;
}

QString FromWindows1252Z(const char* text, int maxLength) {
  int n = 0;
  while (text && n < maxLength && text[n]) ++n;
  // For null text n is still 0, so the result is empty.
  return FromWindows1252(text, n);
}

std::string ToWindows1252(const QString& text) {
  std::string out;
  out.reserve(size_t(text.size()));
  for (const QChar ch : text) {
    char byte = '?';
    // A failed ByteOf leaves byte alone, so the "?" stays. The loop goes by UTF-16 units, so a
    // character made of a surrogate pair gives two of them.
    ByteOf(ch.unicode(), &byte);
    out += byte;
  }
  return out;
}

bool EncodeWindows1252(const QString& text, std::string* out, QString* refused) {
  out->clear();
  // An e followed by U+0301 becomes U+00E9 here and so finds the byte 0xE9; uncomposed, the mark
  // would be refused.
  const QString composed = text.normalized(QString::NormalizationForm_C);
  // Whole code points rather than UTF-16 units, so a refused character outside the basic plane is
  // reported in one piece.
  for (const uint u : composed.toUcs4()) {
    char byte = 0;
    if (!ByteOf(char32_t(u), &byte)) {
      if (refused) *refused = QString::fromUcs4(reinterpret_cast<const char32_t*>(&u), 1);
      return false;
    }
    *out += byte;
  }
  return true;
}

}  // namespace vuvoze
