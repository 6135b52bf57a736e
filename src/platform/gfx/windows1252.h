#pragma once
// Texts of stored records (text pools, lyrics, names, font faces) are bytes in the
// Windows-1252 code page, as score files hold them; they are decoded only for display.

#include <QString>
#include <string>

namespace vuvoze {

// The first `length` bytes of text as Unicode; bytes 0x80-0x9F that the code page leaves
// undefined become U+FFFD. Empty for null text or a length of 0 or less.
QString FromWindows1252(const char* text, int length);
// The same up to the first zero byte, reading at most maxLength bytes.
QString FromWindows1252Z(const char* text, int maxLength);
// Text as those bytes: a character the code page lacks becomes "?".
std::string ToWindows1252(const QString& text);
// Text typed or pasted by the user as those bytes, composed first (a letter typed with a dead
// key or an input method may arrive as a base letter and a combining mark). False when a
// character has no byte: *refused (when given) is that character and *out holds what came
// before it. Nothing is ever stored as another character.
bool EncodeWindows1252(const QString& text, std::string* out, QString* refused);

}  // namespace vuvoze
