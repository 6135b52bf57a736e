#pragma once
// Temporary folders and files, and saving a file without ever destroying the old one.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace vuvoze::files {

// The temporary folder ($TMPDIR, else /tmp).
std::filesystem::path TempFolder();

// A folder of this user's own below the temporary folder, "<name>-<uid>", made with mode 0700
// when missing. Refused (empty path, ec set) when the path exists but is not a folder owned by
// this user with no access for others: another user could have placed it there.
std::filesystem::path PrivateTempFolder(const std::string& name, std::error_code& ec);

// Creates a new, empty file "<prefix>XXXXXX<suffix>" with a unique name in folder (mode 0600)
// and returns its path; empty path and ec set on failure.
std::filesystem::path CreateUniqueFile(const std::filesystem::path& folder, const std::string& prefix,
                                       const std::string& suffix, std::error_code& ec);

// Writes a file the safe way: `write` fills a temporary file in the same folder; only when it
// returns true and the data are flushed to disk is the temporary file renamed over `target`.
// On any failure the temporary file is removed, the old file stays as it was, and false is
// returned with ec set (std::errc::operation_canceled when `write` itself failed).
bool SaveFileAtomically(const std::filesystem::path& target, const std::function<bool(std::FILE*)>& write,
                        std::error_code& ec);

// The whole contents of a file; false (ec set) when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out, std::error_code& ec);

}  // namespace vuvoze::files
