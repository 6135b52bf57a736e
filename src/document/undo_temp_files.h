#pragma once
// Whole-score undo files on disk: the store's snapshots (store/undo_files.h) kept as
// temporary files of this user's own.
//
// Every file lives in the folder of one running instance of the program, below a private
// folder of this user in the temporary folder (mode 0700, see files::PrivateTempFolder):
//   <temp>/vuvoze-undo-<uid>/run-XXXXXX/lock          held locked (flock) while the instance runs
//   <temp>/vuvoze-undo-<uid>/run-XXXXXX/NWUXXXXXX.TMP one snapshot, a unique name (mkstemp)
// An instance's folder is made on its first snapshot (as new-XXXXXX, renamed once locked) and
// removed with the object. Folders and files left by an instance that ended without removing
// them (a crash) are removed at the next start by RemoveUndoFiles, which never touches the
// folder of a running instance nor any file outside the private folder.
//
// A snapshot is written for and read back into a score that an open score document holds
// (score_lookup.h); for any other header both refuse.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "store/undo_files.h"

namespace vuvoze {

// The private folder of the undo files below the temporary folder; empty when it cannot be
// made or is not this user's own.
std::filesystem::path UndoFilesRoot();

class CScoreUndoTempFiles : public IScoreUndoFiles {
 public:
  // Files below `root` (UndoFilesRoot() when empty).
  explicit CScoreUndoTempFiles(std::filesystem::path root = {});
  // Removes this instance's files and folder.
  ~CScoreUndoTempFiles() override;
  CScoreUndoTempFiles(const CScoreUndoTempFiles&) = delete;
  CScoreUndoTempFiles& operator=(const CScoreUndoTempFiles&) = delete;

  // A new file holding `bytes`, its full path in `name` (kPathChars bytes). False (nothing
  // left behind) when no open score document holds h, the folder or file cannot be made, the
  // path is too long for the store's names or the bytes cannot all be written.
  bool WriteScoreUndoFile(const ScoreHeader* h, std::span<const uint8_t> bytes, char* name) override;
  // The whole file `name` in `bytes`. False when no open score document holds h, the name is
  // not a file of this instance, or it cannot be read.
  bool ReadScoreUndoFile(const ScoreHeader* h, const char* name, std::vector<uint8_t>& bytes) override;
  // Removes the file when it is one of this instance.
  void DeleteScoreUndoFile(const char* name) override;

  // This instance's folder; empty before the first snapshot.
  const std::filesystem::path& InstanceFolder() const { return m_instance; }

 private:
  // Makes the instance's folder and takes its lock. True when it exists.
  bool OpenInstance();
  bool IsOwnFile(const char* name) const;

  std::filesystem::path m_root;
  std::filesystem::path m_instance;
  int m_nLockFd = -1;
};

// Removes the undo files of instances that no longer run: every instance folder below `root`
// (UndoFilesRoot() when empty) whose lock nobody holds goes with its files, and so does a
// folder whose making a crash cut short. The number of
// undo files removed. A file or folder that cannot be removed is left and not counted.
int RemoveUndoFiles(const std::filesystem::path& root = {});

}  // namespace vuvoze
