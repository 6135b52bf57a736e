#pragma once
// The pictures of the palette buttons and of the tool cursors, drawn from the music font:
// a tool shows the glyph of the symbol it inserts (a note, a rest, a clef, a dynamic), words
// for the tempo and repeat words, and a few strokes for what no glyph shows (beams, ties,
// brackets, hairpin-free lines).

#include <QImage>
#include <QSize>
#include <QString>

namespace vuvoze {

// How a tool's picture is made.
enum class ToolPictureKind {
  kGlyphs,   // music-font characters in a row, centred
  kText,     // words in the text face
  kStrokes,  // lines drawn for the tool (beams, ties, endings, pedal lines, edit shape)
  kNone,     // an empty button
};

struct ToolPicture {
  int id;
  ToolPictureKind kind;
  const char32_t* glyphs;  // kGlyphs: the characters; kStrokes: null
  const char* text;        // kText: the words; kGlyphs: text drawn after the glyphs, if any
};

// What a tool cursor's id adds to the tool's id for the mode and the tool's options (the
// cursor of a letter rehearsal mark is built from the letter tool itself).
constexpr int kCursorChangeOffset = 256;    // Change (and the Lyric tool in Insert)
constexpr int kCursorDeleteOffset = 512;    // Delete by Group
constexpr int kCursorFlippedOffset = 2048;  // a note whose new stem is turned (Insert)
constexpr int kCursorRightBeamOffset = 768;
constexpr int kCursorMiddleBeamOffset = 832;
constexpr int kCursorLeftBeamOffset = 896;

// A tool cursor's id taken apart.
struct ToolCursorParts {
  int tool = 0;
  enum Mode { kInsert, kChange, kDeleteGroup } mode = kInsert;
  bool flipped = false;
  enum Beam { kNoBeam, kRightBeam, kMiddleBeam, kLeftBeam } beam = kNoBeam;
};
// The parts of a tool cursor id: the one tool id, mode offset, flip and beam option that make
// it (a flip only for the notes of a half to a 128th, a beam only for an eighth to a 128th).
// False for an id that no tool cursor has.
bool DecodeToolCursor(int id, ToolCursorParts* parts);
// The picture of a tool cursor id: the tool's picture, turned upside down for a turned stem,
// with the beam its option adds on the stem's side, and a corner mark for Change (a pen) and
// Delete by Group (a red cross). A null image for an id that is no tool cursor.
QImage RenderToolCursor(int id, QSize size);

// The picture of a tool or palette command; null for an id without one.
const ToolPicture* FindToolPicture(int id);

// Draws the picture of id into an image of size (transparent background, black ink). A null
// image for an id without a picture.
QImage RenderToolPicture(int id, QSize size);

}  // namespace vuvoze
