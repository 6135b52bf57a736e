// The user's settings file over arbitrary bytes, read as the program reads it at start-up:
// every key of every section as a number, a text and a binary block. Whatever the file
// holds, a block written back reads as written.
#include <QSettings>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_file.h"
#include "platform/core/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One name for every run, its time stamp a second later each run: the settings library
  // keeps what it read of a file by its name and reads the file again when its size or time
  // changed. (A new name each run kept every file's entry, and the leak check that follows a
  // run whose allocations outlive it scanned the whole heap every run.)
  static int64_t run = 0;
  const auto path = fuzzing::WriteInput(data, size, "settings.ini");
  std::error_code stamped;
  std::filesystem::last_write_time(path, std::filesystem::file_time_type(std::chrono::seconds(1'000'000'000 + run++)),
                                   stamped);
  std::vector<std::pair<std::string, std::string>> keys;
  {
    QSettings listed(QString::fromStdString(path.string()), QSettings::IniFormat);
    for (const QString& key : listed.allKeys()) {
      const qsizetype slash = key.indexOf('/');
      if (slash < 0) continue;
      keys.emplace_back(key.left(slash).toStdString(), key.mid(slash + 1).toStdString());
      if (keys.size() >= 64) break;
    }
  }
  vuvoze::profile::SetFilePath(path.string());
  for (const auto& [section, key] : keys) {
    vuvoze::profile::GetInt(section, key, -7);
    vuvoze::profile::GetString(section, key, "default");
    if (const auto block = vuvoze::profile::GetBinary(section, key)) {
      vuvoze::profile::WriteBinary(section, key, *block);
      const auto again = vuvoze::profile::GetBinary(section, key);
      if (!again || *again != *block) __builtin_trap();
    }
  }
  vuvoze::profile::SetFilePath({});
  std::error_code ec;
  std::filesystem::remove(path, ec);
  return 0;
}
