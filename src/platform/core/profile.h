#pragma once
// The user's settings profile: an INI file in the user's config folder
// ($XDG_CONFIG_HOME/Orvanel/Vuvoze.ini), in sections of keys. Values are integers, strings or
// binary blocks (settings blocks keep their byte layouts). Reads of a missing key give the
// default; writes go to the file when Flush is called or the program ends.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vuvoze::profile {

// The file in use.
std::string FilePath();
// Uses another file (tests, or a profile named on the command line); empty: the default.
void SetFilePath(const std::string& path);

int GetInt(const std::string& section, const std::string& key, int def);
void WriteInt(const std::string& section, const std::string& key, int value);
std::string GetString(const std::string& section, const std::string& key, const std::string& def);
void WriteString(const std::string& section, const std::string& key, const std::string& value);
// The stored block, or nothing when the key is missing or not a binary value.
std::optional<std::vector<uint8_t>> GetBinary(const std::string& section, const std::string& key);
void WriteBinary(const std::string& section, const std::string& key, const std::vector<uint8_t>& value);
bool Contains(const std::string& section, const std::string& key);
void Remove(const std::string& section, const std::string& key);
// Writes pending changes to the file; false when the file cannot be written.
bool Flush();

}  // namespace vuvoze::profile
