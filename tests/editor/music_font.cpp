/*
 * Keeps the Bravura paths under the build's font folder and loads the font into Qt's database on
 * the first call only, caching the face or the failure.
 */
#include "music_font.h"

#include <QFontDatabase>
#include <QStringList>

#include "platform/gfx/units.h"

namespace vuvoze::test {

QString MusicFontFile() { return QStringLiteral(VUVOZE_BUILD_FONT_DIR "/bravura/bravura.otf"); }

QString MusicFontMetadataFile() { return QStringLiteral(VUVOZE_BUILD_FONT_DIR "/bravura/metadata.json"); }

QString LoadMusicFont() {
  static QString face = [] {
    int id = QFontDatabase::addApplicationFont(MusicFontFile());
    QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.front();
  }();
  // Runs on each call, so a face changed in between is set back; a failed load leaves it alone.
  if (!face.isEmpty()) g_strMusicFace = face.toStdString();
  return face;
}

}  // namespace vuvoze::test
