#pragma once
// For readers that take a file name: the input is written to one file of this process's own
// folder and read from there, as the program reads the user's file. The folder goes when the
// process ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace fuzzing {

// A folder of this run's own, made once; in memory (/dev/shm) where the system has it. The
// settings writer saves every block with a lock file and fdatasync, which on a disk waits for
// the disk: from a folder on disk its target ran 680 inputs per CPU-second and spent two
// thirds of its time waiting, from memory 1,280, as fast as the reader goes.
inline const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::error_code ec;
    const std::filesystem::path memory = "/dev/shm";
    const std::filesystem::path base = std::filesystem::is_directory(memory, ec) && ::access(memory.c_str(), W_OK) == 0
                                           ? memory
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "vuvoze-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern);
  }();
  static const bool removed_at_exit = std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
  }) == 0;
  (void)removed_at_exit;
  return folder;
}

// Writes the input as `name` in the folder; its path.
inline std::filesystem::path WriteInput(const uint8_t* data, size_t size, const std::string& name) {
  const std::filesystem::path path = Folder() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  if (!out) std::abort();
  return path;
}

}  // namespace fuzzing
