/*
 * Finds or makes the folders for temporary and user data, creates uniquely named files, and reads
 * and writes whole files through POSIX descriptors. Failed system calls are reported as
 * std::error_code values built from errno, except in WriteAll, which leaves errno itself to its
 * caller. PrivateTempFolder leaves the verdict on its folder to IsPrivateFolder, and ReadWholeFile
 * is ReadRegularFile with the largest possible limit.
 */
#include "platform/core/files.h"

#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

namespace fs = std::filesystem;

namespace vuvoze::files {
namespace {

// Reads errno, so it must run right after the failed call, before another call such as close can
// change it.
std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

}  // namespace

const std::error_category& FileErrorCategory() {
  class Category final : public std::error_category {
   public:
    const char* name() const noexcept override { return "vuvoze file"; }
    std::string message(int code) const override {
      switch (FileError(code)) {
        case FileError::kNotRegularFile:
          return "not a regular file";
      }
      return "unknown save error";
    }
  };
  // Error codes compare their categories by address, so every caller must get this one object.
  static const Category category;
  return category;
}

std::error_code make_error_code(FileError e) { return {int(e), FileErrorCategory()}; }

fs::path TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return (tmp && *tmp) ? fs::path(tmp) : fs::path("/tmp");
}

fs::path UserDataFolder() {
  return fs::path(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString());
}

bool IsPrivateFolder(const fs::path& folder, std::error_code& ec) {
  ec.clear();
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0) {
    ec = LastError();
    return false;
  }
  // lstat did not follow a link, so a link to a folder fails the first test. The mask 077 covers
  // group and others: 0700 passes, 0750 leaves 050 and is refused.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    ec = std::make_error_code(std::errc::permission_denied);
    return false;
  }
  return true;
}

fs::path PrivateTempFolder(const std::string& name, std::error_code& ec) {
  ec.clear();
  fs::path dir = TempFolder() / (name + "-" + std::to_string(::getuid()));
  // An existing folder is no error here, since an earlier run may have made it; the check below
  // decides whether it can be used.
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
  // The six X are overwritten in place, and the suffix length tells the call where they end;
  // pattern then holds the real name.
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
  return ReadRegularFile(path, std::numeric_limits<uintmax_t>::max(), out, ec);
}

bool ReadRegularFile(const fs::path& path, uintmax_t maxBytes, std::string& out, std::error_code& ec) {
  ec.clear();
  out.clear();
  // Opened without waiting, so that a FIFO given as the file cannot hold the reader up; then
  // refused with anything else that is not a regular file (a device could go on forever).
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    ec = LastError();
    return false;
  }
  struct stat st;
  // Asks the open descriptor, not the path, so the answer holds for the very file read below even
  // if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    ec = LastError();
  } else if (S_ISDIR(st.st_mode)) {
    ec = std::make_error_code(std::errc::is_a_directory);
  } else if (!S_ISREG(st.st_mode)) {
    ec = FileError::kNotRegularFile;
  } else if (uintmax_t(st.st_size) > maxBytes) {
    ec = std::make_error_code(std::errc::file_too_large);
  }
  if (ec) {
    ::close(fd);
    return false;
  }
  try {
    // The size is only a hint, as the file may change; the loop ends when read returns 0.
    out.reserve(size_t(st.st_size));
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ec = LastError();
        break;
      }
      if (n == 0) break;
      if (out.size() + size_t(n) > maxBytes) {  // it grew while it was read
        ec = std::make_error_code(std::errc::file_too_large);
        break;
      }
      out.append(buf, size_t(n));
    }
  } catch (const std::bad_alloc&) {
    ec = std::make_error_code(std::errc::not_enough_memory);
  }
  ::close(fd);
  // A failure midway drops the bytes already read.
  if (ec) out.clear();
  return !ec;
}

}  // namespace vuvoze::files
