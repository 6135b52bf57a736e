#include "platform/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace fs = std::filesystem;

namespace vuvoze::files {
namespace {

std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

}  // namespace

fs::path TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return (tmp && *tmp) ? fs::path(tmp) : fs::path("/tmp");
}

fs::path PrivateTempFolder(const std::string& name, std::error_code& ec) {
  ec.clear();
  fs::path dir = TempFolder() / (name + "-" + std::to_string(::getuid()));
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    ec = LastError();
    return {};
  }
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0) {
    ec = LastError();
    return {};
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    ec = std::make_error_code(std::errc::permission_denied);
    return {};
  }
  return dir;
}

fs::path CreateUniqueFile(const fs::path& folder, const std::string& prefix, const std::string& suffix,
                          std::error_code& ec) {
  ec.clear();
  std::string pattern = (folder / (prefix + "XXXXXX" + suffix)).string();
  int fd = ::mkstemps(pattern.data(), int(suffix.size()));
  if (fd < 0) {
    ec = LastError();
    return {};
  }
  ::close(fd);
  return pattern;
}

bool SaveFileAtomically(const fs::path& target, const std::function<bool(std::FILE*)>& write, std::error_code& ec) {
  ec.clear();
  fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  // A hidden name beside the target: ".<name>.XXXXXX" (built by appending, which GCC 12 does
  // not misread as an overlapping copy).
  std::string hidden(".");
  hidden.append(target.filename().string()).append(".XXXXXX");
  std::string pattern = (folder / hidden).string();
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    ec = LastError();
    return false;
  }
  // Keep the old file's permissions where there is one; a new file gets the usual 0666 & ~umask.
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    ::fchmod(fd, st.st_mode & 07777);
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    ec = LastError();
    ::close(fd);
    ::unlink(pattern.c_str());
    return false;
  }
  bool ok = write(f);
  if (!ok) ec = std::make_error_code(std::errc::operation_canceled);
  if (ok && (std::fflush(f) != 0 || ::fsync(::fileno(f)) != 0)) {
    ec = LastError();
    ok = false;
  }
  if (std::fclose(f) != 0 && ok) {
    ec = LastError();
    ok = false;
  }
  if (ok && ::rename(pattern.c_str(), target.c_str()) != 0) {
    ec = LastError();
    ok = false;
  }
  if (!ok) ::unlink(pattern.c_str());
  return ok;
}

bool ReadWholeFile(const fs::path& path, std::string& out, std::error_code& ec) {
  ec.clear();
  out.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    ec = LastError();
    return false;
  }
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) ec = std::make_error_code(std::errc::io_error);
  return !bad;
}

}  // namespace vuvoze::files
