// Saving a file so that a crash or a power cut at any moment leaves the old file or the new
// one, whole, and nothing else.
//
// The data go into a temporary file in the target's folder. Where the file system allows it,
// that file has no name while it is written (O_TMPFILE), so a save killed then leaves
// nothing. Since a link cannot replace a file, the finished file is linked under a temporary
// name and at once renamed over the target; then the folder is flushed so the rename
// survives a power cut. A save killed between the link and the rename (or while writing a
// named temporary file, where O_TMPFILE is missing) leaves ".<name>.XXXXXX" beside the
// target. The next save of that target removes such names, and so does the next start of the
// program: each save notes its target in a private folder while it runs, and start-up reads
// the notes of saves that never ended. A save holds a lock on its temporary file and on its
// note, so that no clean-up takes the files of a save still running.

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "platform/core/files.h"

namespace fs = std::filesystem;

namespace vuvoze::files {
namespace {

constexpr size_t kNameMax = NAME_MAX;  // bytes in one name of a folder entry
constexpr size_t kRandomChars = 6;     // the "XXXXXX" of a temporary name
constexpr int kNameAttempts = 100;     // unique names tried before giving up
constexpr const char* kNotesFolder = "vuvoze-saves";
constexpr const char* kNotePrefix = "save-";
constexpr size_t kMaxNoteBytes = PATH_MAX;

std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

// A descriptor closed with its owner.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : m_fd(fd) {}
  ~UniqueFd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return m_fd; }
  void reset(int fd) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }
  // Hands the descriptor over; the caller closes it.
  int release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }

 private:
  int m_fd;
};

// The start of every temporary name of the target `name`: "." and the name, or, for a name
// too long to take the ".XXXXXX" ending within the file system's limit, as much of it as
// fits (cut between characters) with "~" and the whole name's hash.
std::string TemporaryStem(const std::string& name) {
  std::string stem = "." + name;
  if (stem.size() + 1 + kRandomChars <= kNameMax) return stem;
  const std::string hash = StableHash(name);
  size_t keep = kNameMax - (1 + 1 + hash.size() + 1 + kRandomChars);  // "." cut "~" hash "." XXXXXX
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return "." + name.substr(0, keep) + "~" + hash;
}

bool IsTemporaryName(const std::string& entry, const std::string& stem) {
  if (entry.size() != stem.size() + 1 + kRandomChars || entry.compare(0, stem.size(), stem) != 0 ||
      entry[stem.size()] != '.')
    return false;
  for (size_t i = stem.size() + 1; i < entry.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
  return true;
}

std::string RandomTemporaryName(const std::string& stem) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
  std::string name = stem + ".";
  for (size_t i = 0; i < kRandomChars; ++i) name += kChars[pick(random)];
  return name;
}

// A new named temporary file in the folder dir; -1 (errno set) when none can be made.
int OpenNamedTemporary(int dir, const std::string& stem, std::string& name) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    name = RandomTemporaryName(stem);
    const int fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  name.clear();
  return -1;
}

// Gives the unnamed file fd a temporary name in dir; false (errno set) when it cannot.
bool LinkUnnamed(int fd, int dir, const std::string& stem, std::string& name) {
  // Linking through /proc needs no privilege, unlike AT_EMPTY_PATH.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    name = RandomTemporaryName(stem);
    if (::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) break;
  }
  name.clear();
  return false;
}

// Removes the temporary names of stem in dir that no running save holds; the number removed.
int RemoveTemporaries(int dir, const std::string& stem) {
  const int listFd = ::dup(dir);
  if (listFd < 0) return 0;
  DIR* list = ::fdopendir(listFd);
  if (!list) {
    ::close(listFd);
    return 0;
  }
  int removed = 0;
  while (const dirent* e = ::readdir(list)) {
    const std::string entry = e->d_name;
    if (!IsTemporaryName(entry, stem)) continue;
    UniqueFd fd(::openat(dir, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a save still writes it
    if (::unlinkat(dir, entry.c_str(), 0) == 0) ++removed;
  }
  ::closedir(list);
  return removed;
}

// While a save runs, a note of its target in the private notes folder, locked; start-up
// reads the notes nobody holds. Without the folder there is no note, and only the target's
// next save clears what a killed save left.
class SaveNote {
 public:
  explicit SaveNote(const fs::path& target) {
    std::error_code ec;
    const fs::path folder = PrivateTempFolder(kNotesFolder, ec);
    if (folder.empty()) return;
    const std::string text = fs::absolute(target, ec).string();
    if (ec || text.size() > kMaxNoteBytes) return;
    m_fd = OpenUniqueFile(folder, kNotePrefix, "", m_path, ec);
    if (m_fd < 0) return;
    if (::flock(m_fd, LOCK_EX) != 0 || !WriteAll(m_fd, text.data(), text.size())) {
      ::unlink(m_path.c_str());
      ::close(m_fd);
      m_fd = -1;
    }
  }
  ~SaveNote() {
    if (m_fd < 0) return;
    ::unlink(m_path.c_str());
    ::close(m_fd);
  }
  SaveNote(const SaveNote&) = delete;
  SaveNote& operator=(const SaveNote&) = delete;

 private:
  fs::path m_path;
  int m_fd = -1;
};

// The mode a new file gets: 0666 less the umask.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

struct AtomicFile::State {
  SaveOptions options;
  UniqueFd dir;
  std::string name;       // the target's name in dir
  std::string stem;       // the start of its temporary names
  std::string temporary;  // the temporary file's name while it has one
  bool unnamed = false;
  std::FILE* file = nullptr;
  std::unique_ptr<SaveNote> note;

  void Stage(SaveStage s) const {
    if (options.onStage) options.onStage(s);
  }
  // Closes and removes the temporary file; the error of closing it.
  int Close() {
    if (!temporary.empty()) ::unlinkat(dir.get(), temporary.c_str(), 0);
    temporary.clear();
    int error = 0;
    if (file && std::fclose(file) != 0) error = errno;
    file = nullptr;
    note.reset();
    return error;
  }
};

AtomicFile::AtomicFile() = default;

AtomicFile::~AtomicFile() { Abandon(); }

std::FILE* AtomicFile::File() const { return m_pState ? m_pState->file : nullptr; }

void AtomicFile::Abandon() {
  if (m_pState) m_pState->Close();
  m_pState.reset();
}

bool AtomicFile::Open(const fs::path& target, std::error_code& ec, const SaveOptions& options) {
  Abandon();
  ec.clear();
  auto state = std::make_unique<State>();
  state->options = options;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  state->name = target.filename().string();
  if (state->name.empty() || state->name == "." || state->name == "..") {
    ec = std::make_error_code(std::errc::is_a_directory);
    return false;
  }
  state->dir.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (state->dir.get() < 0) {
    ec = LastError();
    return false;
  }
  const int dir = state->dir.get();

  // Only a regular file is replaced: a device or a FIFO given as the target (a link to one
  // too) must not become a file that takes its place and its mode. The new file keeps the
  // old one's permissions, never its set-id or sticky bits.
  struct stat st;
  mode_t mode = NewFileMode();
  if (::fstatat(dir, state->name.c_str(), &st, 0) == 0) {
    if (S_ISDIR(st.st_mode)) {
      ec = std::make_error_code(std::errc::is_a_directory);
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      ec = FileError::kNotRegularFile;
      return false;
    }
    mode = st.st_mode & 0777;
  } else if (errno != ENOENT) {
    ec = LastError();
    return false;
  }

  state->stem = TemporaryStem(state->name);
  RemoveTemporaries(dir, state->stem);
  state->note = std::make_unique<SaveNote>(target);

  UniqueFd fd;
  if (options.unnamedTemporary && ::access("/proc/self/fd", F_OK) == 0) {
    fd.reset(::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    state->unnamed = fd.get() >= 0;
  }
  if (!state->unnamed) {
    // No O_TMPFILE here (or it was not wanted): a named file from the start.
    fd.reset(OpenNamedTemporary(dir, state->stem, state->temporary));
    if (fd.get() < 0) {
      ec = LastError();
      return false;
    }
  }
  // Held until the file is closed: the clean-up of other saves leaves it alone.
  ::flock(fd.get(), LOCK_EX);
  ::fchmod(fd.get(), mode);
  state->file = ::fdopen(fd.get(), "w+b");
  if (!state->file) {
    ec = LastError();
    state->Close();
    return false;
  }
  fd.release();
  m_pState = std::move(state);
  return true;
}

bool AtomicFile::Commit(std::error_code& ec) {
  ec.clear();
  if (!m_pState || !m_pState->file) {
    ec = std::make_error_code(std::errc::bad_file_descriptor);
    return false;
  }
  State& s = *m_pState;
  const int dir = s.dir.get();
  bool ok = true;
  if (std::ferror(s.file)) {
    ec = std::make_error_code(std::errc::io_error);  // a write failed earlier, its reason gone
    ok = false;
  } else if (std::fflush(s.file) != 0 || ::fsync(::fileno(s.file)) != 0) {
    ec = LastError();
    ok = false;
  }
  if (ok) {
    s.Stage(SaveStage::kWritten);
    if (s.unnamed && !LinkUnnamed(::fileno(s.file), dir, s.stem, s.temporary)) {
      ec = LastError();
      ok = false;
    }
  }
  if (ok) {
    s.Stage(SaveStage::kNamed);
    if (::renameat(dir, s.temporary.c_str(), dir, s.name.c_str()) == 0) {
      s.temporary.clear();
    } else {
      ec = LastError();
      ok = false;
    }
  }
  if (ok) {
    s.Stage(SaveStage::kReplaced);
    // Some file systems cannot flush a folder (EINVAL); the rename stands there anyway.
    if (::fsync(dir) != 0 && errno != EINVAL) {
      ec = LastError();
      ok = false;
    }
  }
  const int closeError = s.Close();
  if (closeError && ok) {
    ec = std::error_code(closeError, std::generic_category());
    ok = false;
  }
  m_pState.reset();
  return ok;
}

bool SaveFileAtomically(const fs::path& target, const std::function<bool(std::FILE*)>& write, std::error_code& ec,
                        const SaveOptions& options) {
  AtomicFile file;
  if (!file.Open(target, ec, options)) return false;
  errno = 0;
  if (!write(file.File())) {
    // The writer stopped: for the system's reason when the file took no more data (its error
    // flag is set, and errno still tells why), else for one of its own.
    const int error = errno;
    ec = std::ferror(file.File()) && error ? std::error_code(error, std::generic_category())
         : std::ferror(file.File())        ? std::make_error_code(std::errc::io_error)
                                           : std::make_error_code(std::errc::operation_canceled);
    file.Abandon();
    return false;
  }
  return file.Commit(ec);
}

int RemoveLeftOverSaves() {
  std::error_code ec;
  const fs::path folder = PrivateTempFolder(kNotesFolder, ec);
  if (folder.empty()) return 0;
  int removed = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    if (e.path().filename().string().rfind(kNotePrefix, 0) != 0) continue;
    const UniqueFd note(::open(e.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (note.get() < 0 || ::fstat(note.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::flock(note.get(), LOCK_EX | LOCK_NB) != 0) continue;  // that save still runs
    std::string text(kMaxNoteBytes + 1, '\0');
    const ssize_t n = ::read(note.get(), text.data(), text.size());
    text.resize(n > 0 ? size_t(n) : 0);
    const fs::path target(text);
    if (!text.empty() && text.size() <= kMaxNoteBytes && target.is_absolute() && target.has_filename()) {
      const UniqueFd dir(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (dir.get() >= 0) removed += RemoveTemporaries(dir.get(), TemporaryStem(target.filename().string()));
    }
    ::unlink(e.path().c_str());
  }
  return removed;
}

}  // namespace vuvoze::files
