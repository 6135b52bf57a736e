/*
 * Keeps one QSettings object open on the profile's INI file and routes each read and write through
 * it. The object is made on first use and replaced when the path in use changes. Reads and writes
 * share the "section/key" form of a name, and the typed getters turn a missing or unsuitable value
 * into a default or nothing.
 */
#include "platform/core/profile.h"

#include <QByteArray>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

namespace vuvoze::profile {
namespace {

std::string g_overridePath;
std::unique_ptr<QSettings> g_settings;

std::string DefaultPath() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QDir(base).filePath("Orvanel/Vuvoze.ini").toStdString();
}

// Gives the open settings, first opening them if there are none or if they belong to another file.
// The old object is synced before it is replaced, so a reference obtained earlier must not be kept
// across calls.
QSettings& Settings() {
  std::string path = FilePath();
  if (!g_settings || g_settings->fileName().toStdString() != path) {
    if (g_settings) g_settings->sync();
    g_settings = std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat);
  }
  return *g_settings;
}

// QSettings takes the part before the slash as the group, so ("Window", "Left") becomes Left under
// [Window] in the INI file.
QString Key(const std::string& section, const std::string& key) {
  return QString::fromStdString(section) + "/" + QString::fromStdString(key);
}

}  // namespace

std::string FilePath() { return g_overridePath.empty() ? DefaultPath() : g_overridePath; }

void SetFilePath(const std::string& path) {
  // Pending values go to the old file before the path changes; the new file is opened by the next
  // call that needs it.
  if (g_settings) g_settings->sync();
  g_settings.reset();
  g_overridePath = path;
}

int GetInt(const std::string& section, const std::string& key, int def) {
  bool ok = false;
  int v = Settings().value(Key(section, key)).toInt(&ok);
  // A stored text that is no number, such as "abc", gives def just as a missing key does.
  return ok ? v : def;
}

void WriteInt(const std::string& section, const std::string& key, int value) {
  Settings().setValue(Key(section, key), value);
}

std::string GetString(const std::string& section, const std::string& key, const std::string& def) {
  QVariant v = Settings().value(Key(section, key));
  // A stored empty string is valid and comes back empty; def is only for a missing key.
  return v.isValid() ? v.toString().toStdString() : def;
}

void WriteString(const std::string& section, const std::string& key, const std::string& value) {
  Settings().setValue(Key(section, key), QString::fromStdString(value));
}

std::optional<std::vector<uint8_t>> GetBinary(const std::string& section, const std::string& key) {
  QVariant v = Settings().value(Key(section, key));
  // The INI format marks byte arrays, so their type survives a reload; a plain string under this
  // key gives nothing.
  if (!v.isValid() || v.typeId() != QMetaType::QByteArray) return std::nullopt;
  QByteArray b = v.toByteArray();
  return std::vector<uint8_t>(b.begin(), b.end());
}

void WriteBinary(const std::string& section, const std::string& key, const std::vector<uint8_t>& value) {
  Settings().setValue(Key(section, key),
                      QByteArray(reinterpret_cast<const char*>(value.data()), qsizetype(value.size())));
}

bool Contains(const std::string& section, const std::string& key) { return Settings().contains(Key(section, key)); }

void Remove(const std::string& section, const std::string& key) { Settings().remove(Key(section, key)); }

bool Flush() {
  QSettings& s = Settings();
  // The status is meaningful only after the sync, which is where a write error shows up.
  s.sync();
  return s.status() == QSettings::NoError;
}

}  // namespace vuvoze::profile
