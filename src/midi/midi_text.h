#pragma once
// The texts of a MIDI file (track and instrument names, lyrics, other text events) are bytes
// without a stated encoding. Older programs wrote Latin-1; LilyPond and most programs of today
// write UTF-8. A text that is valid UTF-8 is read as UTF-8, any other as Latin-1 (a Latin-1
// text with accented letters is almost never valid UTF-8). The file keeps its bytes: these
// functions only say what the bytes mean where a text is shown or taken into a score.

#include <cstddef>
#include <string>
#include <string_view>

namespace vuvoze {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF). An ASCII text is.
bool IsUtf8Text(std::string_view bytes);

// The text as UTF-8, the form the program's windows show (QString::fromStdString).
std::string MidiTextToUtf8(std::string_view bytes);

// The text in the score's own encoding (Latin-1): a character it cannot hold becomes "?".
std::string MidiTextToLatin1(std::string_view bytes);

// A UTF-8 text cut to at most maxBytes bytes without splitting a character.
std::string CutUtf8Text(std::string text, size_t maxBytes);

}  // namespace vuvoze
