#pragma once
// Whole-score undo files kept in memory, for tests: installed for the object's life. Names
// follow the temporary files' pattern ("NWU" and four hex digits). A test can make writing
// fail, make reading fail or return fewer bytes than were written, and count the files kept.

#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "store/undo_files.h"

namespace vuvoze::test {

class MemoryUndoFiles : public IScoreUndoFiles {
 public:
  MemoryUndoFiles() : m_previous(SetScoreUndoFiles(this)) {}
  ~MemoryUndoFiles() override { SetScoreUndoFiles(m_previous); }
  MemoryUndoFiles(const MemoryUndoFiles&) = delete;
  MemoryUndoFiles& operator=(const MemoryUndoFiles&) = delete;

  bool WriteScoreUndoFile(const ScoreHeader*, std::span<const uint8_t> bytes, char* name) override {
    ++writes;
    if (failWrites) return false;
    std::snprintf(name, kPathChars, "NWU%04X.TMP", m_next++ & 0xFFFF);
    files[name].assign(bytes.begin(), bytes.end());
    return true;
  }
  bool ReadScoreUndoFile(const ScoreHeader*, const char* name, std::vector<uint8_t>& bytes) override {
    ++reads;
    auto it = files.find(name);
    if (failReads || it == files.end()) return false;
    bytes = it->second;
    if (shortReads > 0) bytes.resize(bytes.size() > size_t(shortReads) ? bytes.size() - size_t(shortReads) : 0);
    return true;
  }
  void DeleteScoreUndoFile(const char* name) override { files.erase(name); }

  std::map<std::string, std::vector<uint8_t>> files;
  bool failWrites = false;
  bool failReads = false;
  int shortReads = 0;  // bytes left off every read
  int writes = 0;
  int reads = 0;

 private:
  IScoreUndoFiles* m_previous;
  unsigned m_next = 1;
};

}  // namespace vuvoze::test
