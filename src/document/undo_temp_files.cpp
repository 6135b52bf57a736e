#include "document/undo_temp_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "document/score_lookup.h"
#include "platform/core/files.h"
#include "store/store_blocks.h"

namespace fs = std::filesystem;

namespace vuvoze {
namespace {

constexpr const char* kRootName = "vuvoze-undo";
constexpr const char* kRunPrefix = "run-";            // a running (or crashed) instance's folder
constexpr const char* kNewRunPattern = "new-XXXXXX";  // an instance folder before it is locked
constexpr const char* kLockName = "lock";
constexpr const char* kUndoPrefix = "NWU";
constexpr const char* kUndoSuffix = ".TMP";

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool IsUndoFileName(const std::string& name) { return StartsWith(name, kUndoPrefix) && EndsWith(name, kUndoSuffix); }

// True when an open score document holds h. The lookup makes other stores current on its
// way; the store that was current stays current.
bool HeldByOpenDocument(const ScoreHeader* h) {
  CScoreStore* current = GetCurrentStore();
  const bool held = FindScoreDocument(h) != nullptr;
  SetCurrentStore(current);
  return held;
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
  // The folder is made under a name that start-up ignores, locked, and only then renamed to
  // its run name, so that no start-up can take a running instance's folder for a dead one.
  std::string made = (m_root / kNewRunPattern).string();
  if (!::mkdtemp(made.data())) return false;
  const fs::path folder = made;
  const int fd = TryLock(folder / kLockName, O_RDWR | O_CREAT | O_EXCL);
  if (fd < 0) {
    ::rmdir(folder.c_str());
    return false;
  }
  const fs::path run = m_root / (kRunPrefix + folder.filename().string().substr(std::strlen("new-")));
  if (::rename(folder.c_str(), run.c_str()) != 0) {
    ::close(fd);
    ::unlink((folder / kLockName).c_str());
    ::rmdir(folder.c_str());
    return false;
  }
  m_instance = run;
  m_nLockFd = fd;
  return true;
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
  const fs::path path = files::CreateUniqueFile(m_instance, kUndoPrefix, kUndoSuffix, ec);
  if (path.empty()) return false;
  const std::string full = path.string();
  std::FILE* f = full.size() < size_t(kPathChars) ? std::fopen(full.c_str(), "wb") : nullptr;
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && std::fclose(f) != 0) ok = false;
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
  int removed = 0;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(root, ec)) {
    struct stat st {};
    if (!StartsWith(e.path().filename().string(), kRunPrefix) || ::lstat(e.path().c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
      continue;
    // An instance that still runs holds its lock; one that ended left it free (or gone).
    const fs::path lock = e.path() / kLockName;
    const int fd = TryLock(lock, O_RDWR);
    if (fd < 0 && ::access(lock.c_str(), F_OK) == 0) continue;
    removed += RemoveInstanceFolder(e.path());
    if (fd >= 0) ::close(fd);
  }
  return removed;
}

}  // namespace vuvoze
