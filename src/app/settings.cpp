/*
 * Turns a numeric setting id into a section, key and default by splitting a string resource, then
 * reads or writes the profile under that section and key. The typed getters and setters resolve
 * the id afresh on each call, and an empty key keeps them away from the profile. Rectangles are
 * packed into eight bytes, and the window functions store them in screen coordinates, clipping to
 * the work area only when restoring.
 */
#include "app/settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/profile.h"
#include "platform/core/resources.h"

namespace vuvoze {
namespace {

// A descriptor's default as a signed decimal: digits after an optional '-'; anything else
// ends the number.
int ParseDecimal(const std::string& s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && s[i] == '-') {
    negative = true;
    ++i;
  }
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    // Capping after each digit keeps v * 10 + 9 well inside long long, however many digits follow:
    // "99999999999" ends as 2147483647.
    if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;
  }
  return int(negative ? -v : v);
}

}  // namespace

// The result always holds at least one part, even for empty text, so parts[0] can be read without
// a check.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t nl = text.find('\n', start);
    parts.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return parts;
}

SettingDescriptor GetSettingDescriptor(uint32_t id) {
  std::string text = LoadString(id);
  // An id without text gives three empty fields, which callers recognise by the empty key.
  if (text.empty()) return {};
  std::vector<std::string> parts = SplitLines(text);
  SettingDescriptor d;
  d.section = parts[0];
  // Only a missing line falls back: "A\nB" gives key B and default B, while a second line that is
  // present but empty leaves the key empty.
  d.key = parts.size() > 1 ? parts[1] : d.section;
  d.def = parts.size() > 2 ? parts[2] : d.key;
  // Done after key and default were copied from the section, so in a one-line string those two
  // keep their backslashes.
  std::replace(d.section.begin(), d.section.end(), '\\', '/');
  return d;
}

std::string GetSettingString(uint32_t id) {
  SettingDescriptor d = GetSettingDescriptor(id);
  if (d.key.empty()) return d.def;
  return profile::GetString(d.section, d.key, d.def);
}

int GetSettingInt(uint32_t id) {
  SettingDescriptor d = GetSettingDescriptor(id);
  // Text that does not start with a number parses to 0, and "12x" to 12.
  int def = ParseDecimal(d.def);
  if (d.key.empty()) return def;
  return profile::GetInt(d.section, d.key, def);
}

int GetSettingBinary(uint32_t id, void* buffer, size_t length) {
  SettingDescriptor d = GetSettingDescriptor(id);
  if (d.key.empty()) return 0;
  std::optional<std::vector<uint8_t>> stored = profile::GetBinary(d.section, d.key);
  if (!stored) return 0;
  // A stored value shorter than the buffer leaves the tail as the caller filled it;
  // CSettingsBlock::Load relies on this to keep defaults for the bytes not stored.
  std::copy_n(stored->begin(), std::min(stored->size(), length), static_cast<uint8_t*>(buffer));
  return 1;
}

bool WriteSettingString(uint32_t id, const std::string& text) {
  SettingDescriptor d = GetSettingDescriptor(id);
  if (d.key.empty()) return false;
  profile::WriteString(d.section, d.key, text);
  return true;
}

bool WriteSettingInt(uint32_t id, int value) {
  SettingDescriptor d = GetSettingDescriptor(id);
  if (d.key.empty()) return false;
  profile::WriteInt(d.section, d.key, value);
  return true;
}

bool WriteSettingBinary(uint32_t id, const void* data, size_t length) {
  SettingDescriptor d = GetSettingDescriptor(id);
  if (d.key.empty()) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  profile::WriteBinary(d.section, d.key, std::vector<uint8_t>(bytes, bytes + length));
  return true;
}

bool GetSettingRect(uint32_t id, Rect& rect) {
  uint8_t b[8] = {};
  std::optional<std::vector<uint8_t>> stored;
  SettingDescriptor d = GetSettingDescriptor(id);
  if (!d.key.empty()) stored = profile::GetBinary(d.section, d.key);
  // A value shorter than eight bytes counts as not stored and leaves rect untouched; bytes beyond
  // the eighth are ignored.
  if (!stored || stored->size() < sizeof b) return false;
  std::copy_n(stored->begin(), sizeof b, b);
  // Low byte first, then sign-extended: F6 FF reads as 0xFFF6, which is -10.
  auto s16 = [&](int at) { return int(int16_t(uint16_t(b[at] | (b[at + 1] << 8)))); };
  rect = {s16(0), s16(2), s16(4), s16(6)};
  return true;
}

bool WriteSettingRect(uint32_t id, const Rect& rect) {
  uint8_t b[8];
  int values[4] = {rect.left, rect.top, rect.right, rect.bottom};
  for (int i = 0; i < 4; ++i) {
    // Clamping first stops a large coordinate from wrapping: 40000 is stored as 32767, not -25536.
    auto v = uint16_t(int16_t(std::clamp(values[i], -32768, 32767)));
    b[2 * i] = uint8_t(v);
    b[2 * i + 1] = uint8_t(v >> 8);
  }
  return WriteSettingBinary(id, b, sizeof b);
}

std::string GetMachineSetting(uint32_t, uint32_t id) {
  SettingDescriptor d = GetSettingDescriptor(id);
  QSettings machine(QSettings::IniFormat, QSettings::SystemScope, QString::fromStdString(LoadString(1)),
                    QString::fromStdString(LoadString(12)));
  // Only the descriptor's key is used for the lookup; its section plays no part here.
  QVariant v = machine.value(QString::fromStdString(d.key));
  if (!v.isValid()) return d.def;
  return v.toString().left(1024).toStdString();
}

Rect GetDesktopWorkArea() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {0, 0, 1024, 768 - 28};
  QRect r = screen->availableGeometry();
  // QRect::right() is left + width - 1, so the edges are computed from the size to give exclusive
  // right and bottom values.
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

int RestoreWindowRect(uint32_t id, QWidget* window) {
  Rect stored;
  // The result is 1 on every path, so it does not tell whether the window moved.
  if (!window || !GetSettingRect(id, stored)) return 1;
  Rect work = GetDesktopWorkArea();
  // Intersection with the work area: stored edges 1800 to 2200 on a work area ending at 1920
  // become 1800 to 1920, so the window gets narrower rather than shifted.
  Rect r{std::max(stored.left, work.left), std::max(stored.top, work.top), std::min(stored.right, work.right),
         std::min(stored.bottom, work.bottom)};
  // Nothing stored, or a place entirely off the screen, leaves the window where it is
  // instead of shrinking it to nothing.
  if (r.IsEmpty()) return 1;
  QPoint topLeft(r.left, r.top);
  // The rectangle is kept in global coordinates, but setGeometry on a child expects its parent's.
  if (QWidget* parent = window->parentWidget()) topLeft = parent->mapFromGlobal(topLeft);
  window->setGeometry(topLeft.x(), topLeft.y(), r.Width(), r.Height());
  return 1;
}

void SaveWindowRect(uint32_t id, QWidget* window) {
  // Skipping these states keeps the last normal rectangle in the profile.
  if (!window || window->isMaximized() || window->isMinimized()) return;
  QRect g = window->geometry();
  QPoint topLeft = window->parentWidget() ? window->parentWidget()->mapToGlobal(g.topLeft()) : g.topLeft();
  WriteSettingRect(id, {topLeft.x(), topLeft.y(), topLeft.x() + g.width(), topLeft.y() + g.height()});
}

bool DeleteSettings() {
  // The profile is one file; removing it removes every section. The cached profile is
  // dropped so that nothing of the old values comes back.
  std::string path = profile::FilePath();
  std::error_code ec;
  // A file that does not exist sets no error, so resetting twice still reports success.
  std::filesystem::remove(path, ec);
  profile::SetFilePath(path);
  return !ec;
}

void LoadSettingsDefault(uint32_t id, void* buffer, size_t length) { CResourceData(id, buffer, length); }

std::string ExpandAutoSavePattern(const std::string& pattern) {
  // Searching backwards from position 0 can match only at the start, so a "%s" further on is left
  // as it stands.
  if (pattern.rfind("%s", 0) != 0) return pattern;
  // The user's own folder (mode 0700, refused when another user made it): nobody else can
  // plant a file or a link under the name the next auto-save writes.
  std::error_code ec;
  const std::filesystem::path folder = files::PrivateTempFolder("vuvoze-autosave", ec);
  if (ec || folder.empty()) return {};
  return (folder / pattern.substr(2)).string();
}

// Reads the block in memory, so a change shows here before it is saved to the profile.
uint8_t GetRecognitionOptionByte() { return g_VezDocSettings.Byte(47); }

}  // namespace vuvoze
