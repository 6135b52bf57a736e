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

bool IsPrivateFolder(const fs::path& folder, std::error_code& ec) {
  ec.clear();
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0) {
    ec = LastError();
    return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    ec = std::make_error_code(std::errc::permission_denied);
    return false;
  }
  return true;
}

fs::path PrivateTempFolder(const std::string& name, std::error_code& ec) {
  ec.clear();
  fs::path dir = TempFolder() / (name + "-" + std::to_string(::getuid()));
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    ec = LastError();
    return {};
  }
  return IsPrivateFolder(dir, ec) ? dir : fs::path();
}

int OpenUniqueFile(const fs::path& folder, const std::string& prefix, const std::string& suffix, fs::path& path,
                   std::error_code& ec) {
  ec.clear();
  path.clear();
  std::string pattern = (folder / (prefix + "XXXXXX" + suffix)).string();
  const int fd = ::mkostemps(pattern.data(), int(suffix.size()), O_CLOEXEC);
  if (fd < 0) {
    ec = LastError();
    return -1;
  }
  path = pattern;
  return fd;
}

bool WriteAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t done = ::write(fd, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    p += done;
    n -= size_t(done);
  }
  return true;
}

std::string StableHash(const std::string& text) {
  // FNV-1a, 64 bits.
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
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
