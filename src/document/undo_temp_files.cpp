#include "document/undo_temp_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/core/files.h"
#include "scorecontext/score_lookup.h"
#include "store/store_blocks.h"

namespace fs = std::filesystem;

namespace vuvoze {
namespace {

constexpr const char* kRootName = "vuvoze-undo";
constexpr const char* kRunPrefix = "run-";  // a running (or crashed) instance's folder
constexpr const char* kNewPrefix = "new-";  // an instance folder being made
constexpr const char* kNewRunPattern = "new-XXXXXX";
constexpr const char* kLockName = "lock";
// Held while an instance makes its folder and while start-up clears dead ones, so that a
// folder being made is never taken for one left by a crash.
constexpr const char* kRootLockName = "instances.lock";
constexpr const char* kUndoPrefix = "NWU";
constexpr const char* kUndoSuffix = ".TMP";

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool IsUndoFileName(const std::string& name) { return StartsWith(name, kUndoPrefix) && EndsWith(name, kUndoSuffix); }

// True when an open score document holds h (any of its versions).
bool HeldByOpenDocument(const ScoreHeader* h) {
  // Undo reads a snapshot back into the version it steps to, which is not yet the live one.
  return FindScoreDocumentOfVersion(h) != nullptr;
}

// A lock on the file at path without waiting: the descriptor, -1 when someone holds it (or
// it cannot be opened).
int TryLock(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The root's lock, taken (waiting for it); -1 when it cannot be opened.
int LockRoot(const fs::path& root) {
  const int fd = ::open((root / kRootLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  while (::flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) {
      ::close(fd);
      return -1;
    }
  return fd;
}

// Removes the undo files of an instance folder and, when nothing else is left, the folder.
int RemoveInstanceFolder(const fs::path& folder) {
  int removed = 0;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    struct stat st {};
    if (!IsUndoFileName(name) || ::lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(e.path().c_str()) == 0) ++removed;
  }
  ::unlink((folder / kLockName).c_str());
  ::rmdir(folder.c_str());
  return removed;
}

}  // namespace

fs::path UndoFilesRoot() {
  std::error_code ec;
  return files::PrivateTempFolder(kRootName, ec);
}

CScoreUndoTempFiles::CScoreUndoTempFiles(fs::path root) : m_root(std::move(root)) {}

CScoreUndoTempFiles::~CScoreUndoTempFiles() {
  if (m_instance.empty()) return;
  RemoveInstanceFolder(m_instance);
  ::close(m_nLockFd);
}

bool CScoreUndoTempFiles::OpenInstance() {
  if (!m_instance.empty()) return true;
  if (m_root.empty()) m_root = UndoFilesRoot();
  if (m_root.empty()) return false;
  // The folder is made under a new- name, locked, and only then renamed to its run name, all
  // under the root's lock: start-up clears dead folders under that lock too, so any new-
  // folder it sees was left by a crash, and a run- folder whose lock is free is dead.
  const int rootLock = LockRoot(m_root);
  if (rootLock < 0) return false;
  std::string made = (m_root / kNewRunPattern).string();
  int fd = -1;
  if (::mkdtemp(made.data())) {
    const fs::path folder = made;
    fd = TryLock(folder / kLockName, O_RDWR | O_CREAT | O_EXCL);
    const fs::path run = m_root / (kRunPrefix + folder.filename().string().substr(std::strlen(kNewPrefix)));
    if (fd >= 0 && ::rename(folder.c_str(), run.c_str()) == 0) {
      m_instance = run;
    } else {
      if (fd >= 0) ::close(fd);
      fd = -1;
      ::unlink((folder / kLockName).c_str());
      ::rmdir(folder.c_str());
    }
  }
  ::close(rootLock);
  m_nLockFd = fd;
  return fd >= 0;
}

bool CScoreUndoTempFiles::IsOwnFile(const char* name) const {
  if (m_instance.empty() || !name || !*name) return false;
  const fs::path path(name);
  return path.parent_path() == m_instance && IsUndoFileName(path.filename().string());
}

bool CScoreUndoTempFiles::WriteScoreUndoFile(const ScoreHeader* h, std::span<const uint8_t> bytes, char* name) {
  name[0] = '\0';
  if (!HeldByOpenDocument(h) || !OpenInstance()) return false;
  std::error_code ec;
  fs::path path;
  // Written through the descriptor mkstemp made: the name is never opened a second time.
  const int fd = files::OpenUniqueFile(m_instance, kUndoPrefix, kUndoSuffix, path, ec);
  if (fd < 0) return false;
  const std::string full = path.string();
  bool ok = full.size() < size_t(kPathChars) && files::WriteAll(fd, bytes.data(), bytes.size());
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(full.c_str());
    return false;
  }
  std::memcpy(name, full.c_str(), full.size() + 1);
  return true;
}

bool CScoreUndoTempFiles::ReadScoreUndoFile(const ScoreHeader* h, const char* name, std::vector<uint8_t>& bytes) {
  if (!HeldByOpenDocument(h) || !IsOwnFile(name)) return false;
  std::string data;
  std::error_code ec;
  if (!files::ReadWholeFile(name, data, ec)) return false;
  bytes.assign(data.begin(), data.end());
  return true;
}

void CScoreUndoTempFiles::DeleteScoreUndoFile(const char* name) {
  if (IsOwnFile(name)) ::unlink(name);
}

int RemoveUndoFiles(const fs::path& given) {
  const fs::path root = given.empty() ? UndoFilesRoot() : given;
  if (root.empty()) return 0;
  const int rootLock = LockRoot(root);
  if (rootLock < 0) return 0;
  int removed = 0;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(root, ec)) {
    struct stat st {};
    const std::string name = e.path().filename().string();
    if ((!StartsWith(name, kRunPrefix) && !StartsWith(name, kNewPrefix)) || ::lstat(e.path().c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
      continue;
    // An instance that still runs holds its lock; one that ended left it free (or gone). A
    // new- folder whose maker died before locking it has no lock at all.
    const fs::path lock = e.path() / kLockName;
    const int fd = TryLock(lock, O_RDWR);
    if (fd < 0 && ::access(lock.c_str(), F_OK) == 0) continue;
    removed += RemoveInstanceFolder(e.path());
    if (fd >= 0) ::close(fd);
  }
  ::close(rootLock);
  return removed;
}

}  // namespace vuvoze
