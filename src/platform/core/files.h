#pragma once
// Temporary folders and files, and saving a file without ever destroying the old one.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

namespace vuvoze::files {

// The temporary folder ($TMPDIR, else /tmp).
std::filesystem::path TempFolder();

// The program's own folder in the user's data folder ($XDG_DATA_HOME/<maker>/<program>), where
// the files the user keeps live (chord libraries); not made here. Empty when the user has no
// data folder.
std::filesystem::path UserDataFolder();

// True when folder is a folder (not a link to one) owned by this user with no access for
// anyone else; false with ec set otherwise (permission_denied when it exists but is not
// private).
bool IsPrivateFolder(const std::filesystem::path& folder, std::error_code& ec);

// A folder of this user's own below the temporary folder, "<name>-<uid>", made with mode 0700
// when missing. Refused (empty path, ec set) when the path exists but is not a folder owned by
// this user with no access for others: another user could have placed it there.
std::filesystem::path PrivateTempFolder(const std::string& name, std::error_code& ec);

// Creates a new file "<prefix>XXXXXX<suffix>" with a unique name in folder (mode 0600) and
// returns its descriptor open for reading and writing (close-on-exec), its path in `path`;
// -1 and ec set on failure. The caller closes the descriptor.
int OpenUniqueFile(const std::filesystem::path& folder, const std::string& prefix, const std::string& suffix,
                   std::filesystem::path& path, std::error_code& ec);

// Writes all n bytes to fd, going on after short writes and interruptions; false (errno set)
// when the file takes no more.
bool WriteAll(int fd, const void* data, size_t n);

// Sixteen hex digits of a 64-bit hash of text, the same in every run and on every machine:
// for names made from other names.
std::string StableHash(const std::string& text);

// The steps of a save, in order, for SaveOptions::onStage.
enum class SaveStage {
  kWritten,   // the temporary file holds all the data, flushed to disk
  kNamed,     // the temporary file has its name beside the target
  kReplaced,  // the target is the new file; the folder is not yet flushed
};

struct SaveOptions {
  // Write into an unnamed file (O_TMPFILE) that gets a name only at the end; false, or a file
  // system without them, writes a named temporary file from the start.
  bool unnamedTemporary = true;
  // Called at every step; tests stop a save there as a crash would.
  std::function<void(SaveStage)> onStage;
};

// Writes a file the safe way: `write` fills a temporary file in the same folder; only when it
// returns true and the data are flushed to disk is the temporary file renamed over `target`
// and the folder flushed, so that the target is always the old or the new file, whole. The
// target must be a regular file, a symbolic link to one (the link is replaced, its target left
// alone) or missing: a folder is refused with is_a_directory, anything else (a device, a FIFO,
// a socket) with FileError::kNotRegularFile. The new file gets the old file's permission bits,
// without the set-user-id, set-group-id and sticky bits. Any name the file system accepts for
// target can be saved: the temporary name is shortened to fit. On any failure the temporary
// file is removed, the old file stays as it was, and false is returned with ec set: the
// system's reason when writing the data failed (a full disk), std::errc::operation_canceled
// when `write` gave up for a reason of its own. Temporary files of this target left by a save
// that was killed are removed first.
bool SaveFileAtomically(const std::filesystem::path& target, const std::function<bool(std::FILE*)>& write,
                        std::error_code& ec, const SaveOptions& options = {});

// Reasons of a refused save or read beyond the system's own (their category is FileErrorCategory()).
enum class FileError {
  kNotRegularFile = 1,  // a device, a FIFO or a socket where a file belongs
};
const std::error_category& FileErrorCategory();
std::error_code make_error_code(FileError e);

// The streaming form of SaveFileAtomically, for data produced over a long time (a rendering):
// Open makes the temporary file, the caller writes through File(), and Commit puts the file in
// the target's place with the same guarantees. Destroyed (or abandoned) without a Commit, it
// leaves the target as it was and no file behind.
class AtomicFile {
 public:
  AtomicFile();
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // False (ec set) when the target is refused or no temporary file can be made.
  bool Open(const std::filesystem::path& target, std::error_code& ec, const SaveOptions& options = {});
  // The open temporary file; null before Open and after Commit or Abandon.
  std::FILE* File() const;
  // Flushes the data to disk and replaces the target; false (ec set, nothing replaced, the
  // temporary file removed) on failure, with the system's reason when the data could not be
  // written.
  bool Commit(std::error_code& ec);
  // Drops what was written; the target stays as it was.
  void Abandon();

 private:
  struct State;
  std::unique_ptr<State> m_pState;
};

// Removes the temporary files that saves of this user left beside their targets when they
// were killed before they ended (called at start-up); never one of a save still running.
// The number of files removed.
int RemoveLeftOverSaves();

// The whole contents of a regular file; false (ec set, out empty) when it cannot be read,
// is a folder (is_a_directory) or is not a regular file (FileError::kNotRegularFile: a FIFO
// is refused at once instead of waited on, a device instead of read without end).
bool ReadWholeFile(const std::filesystem::path& path, std::string& out, std::error_code& ec);
// ReadWholeFile for a file of at most maxBytes bytes: a larger one (also one that grows past
// it while it is read) is refused with std::errc::file_too_large before it is read.
bool ReadRegularFile(const std::filesystem::path& path, uintmax_t maxBytes, std::string& out, std::error_code& ec);

}  // namespace vuvoze::files

template <>
struct std::is_error_code_enum<vuvoze::files::FileError> : std::true_type {};
