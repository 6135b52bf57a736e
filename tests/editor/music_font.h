#pragma once
// The music font for tests and tools that measure or draw glyphs: the Bravura files that
// scripts/setup fetches into the build's fonts folder.

#include <QString>

namespace vuvoze::test {

// The font file and its SMuFL metadata.
QString MusicFontFile();
QString MusicFontMetadataFile();

// Registers the music font with the font database once and makes its face the program's
// music face (g_strMusicFace). The face, or empty when the font file is missing.
QString LoadMusicFont();

}  // namespace vuvoze::test
