/*
 * Searches lists of candidate paths for the music font and the cursor pictures, and registers what
 * it finds with Qt's font database and resource system. The default lists name build-time places
 * only when the build defines them, and end with the installed data folder. The path of the
 * registered cursor bundle is shared state: loading sets it, unloading clears it, and a tool
 * cursor is looked up only while it is set.
 */
#include "app/startup_checks.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPixmap>
#include <QResource>
#include <filesystem>

namespace vuvoze {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFontFile = "bravura/bravura.otf";
constexpr const char* kFontMetadata = "bravura/metadata.json";
constexpr const char* kCursorBundle = "PenShapes.rcc";
constexpr const char* kCursorRoot = "/PenShapes";

// Empty while no bundle is registered; unregistering needs the same path and root again.
std::string g_loadedBundle;

std::string InstalledDataFolder() {
#ifdef VUVOZE_INSTALL_DATA_DIR
  return VUVOZE_INSTALL_DATA_DIR;
#else
  return "/usr/local/share/vuvoze";
#endif
}

}  // namespace

std::vector<std::string> DefaultFontFolders() {
  std::vector<std::string> folders;
#ifdef VUVOZE_BUILD_FONT_DIR
  folders.push_back(VUVOZE_BUILD_FONT_DIR);
#endif
  folders.push_back((fs::path(InstalledDataFolder()) / "fonts").string());
  return folders;
}

std::string FindMusicFont(const std::vector<std::string>& folders) {
  std::error_code ec;
  for (const std::string& folder : folders) {
    fs::path font = fs::path(folder) / kFontFile;
    // With the error code passed, an unreadable path counts as missing instead of throwing.
    if (!fs::is_regular_file(font, ec) || !fs::is_regular_file(fs::path(folder) / kFontMetadata, ec)) continue;
    int id = QFontDatabase::addApplicationFont(QString::fromStdString(font.string()));
    if (id < 0) continue;
    QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (!families.isEmpty()) return families.front().toStdString();
  }
  return {};
}

std::vector<std::string> DefaultCursorBundles() {
  std::vector<std::string> out;
  // Qt knows the program's folder only once an application object exists.
  if (QCoreApplication::instance())
    out.push_back((fs::path(QCoreApplication::applicationDirPath().toStdString()) / kCursorBundle).string());
#ifdef VUVOZE_BUILD_CURSOR_BUNDLE
  out.push_back(VUVOZE_BUILD_CURSOR_BUNDLE);
#endif
  out.push_back((fs::path(InstalledDataFolder()) / kCursorBundle).string());
  return out;
}

bool LoadCursorBundle(const std::vector<std::string>& candidates) {
  // The old bundle goes first, so it is gone even when no candidate can be registered.
  UnloadCursorBundle();
  std::error_code ec;
  for (const std::string& c : candidates) {
    if (!fs::is_regular_file(c, ec)) continue;
    if (QResource::registerResource(QString::fromStdString(c), kCursorRoot)) {
      g_loadedBundle = c;
      return true;
    }
  }
  return false;
}

void UnloadCursorBundle() {
  if (g_loadedBundle.empty()) return;
  QResource::unregisterResource(QString::fromStdString(g_loadedBundle), kCursorRoot);
  g_loadedBundle.clear();
}

bool IsCursorBundleLoaded() { return !g_loadedBundle.empty(); }

std::optional<QCursor> LoadToolCursor(int id) {
  if (!IsCursorBundleLoaded()) return std::nullopt;
  // Id 5 reads ":/PenShapes/5.png"; the hot spot is the picture's top left pixel.
  QPixmap picture(QString(":%1/%2.png").arg(kCursorRoot).arg(id));
  if (picture.isNull()) return std::nullopt;
  return QCursor(picture, 0, 0);
}

}  // namespace vuvoze
