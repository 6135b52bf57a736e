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

// The picture of a tool or palette command; null for an id without one.
const ToolPicture* FindToolPicture(int id);

// Draws the picture of id into an image of size (transparent background, black ink). A null
// image for an id without a picture.
QImage RenderToolPicture(int id, QSize size);

}  // namespace vuvoze
