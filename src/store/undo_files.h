#pragma once
// Whole-score undo files: snapshots of every staff block of a score, kept outside the store
// under a name that the store's rings remember.
//
// A snapshot is the plain concatenation of the score's staff blocks in walk order (parts,
// their pages, their systems, their staves), each block's first m_nCapacity bytes exactly as
// it lies in memory, followed by the playback settings: each part's voice table
// (PartStaves::m_aVoice) in part order, then the header's ScorePlayback. It holds contents,
// not structure: it is read back only into a score whose parts, pages, systems and staves
// are those it was taken from.
//
// Where the bytes are kept is the business of the score documents, which install an
// IScoreUndoFiles at start-up (temporary files). Until one is installed the inert default
// keeps nothing: writing fails, so whole-score undo steps are not recorded.
//
// Reading is two-phase so that a failed read never changes a score: LoadScoreUndoFile reads
// the bytes into scratch, checks them against the score block by block and makes every
// larger block the snapshot needs; only RestoreScoreSnapshot, which cannot fail, writes them.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/memory.h"
#include "store/store_limits.h"

namespace vuvoze {

struct CScoreStore;
struct ScoreHeader;

class IScoreUndoFiles {
 public:
  virtual ~IScoreUndoFiles() = default;
  // Keeps the snapshot `bytes` of the score `h` under a new name, written NUL-terminated into
  // `name` (kPathChars bytes). True when kept. Inert: false.
  virtual bool WriteScoreUndoFile(const ScoreHeader* h, std::span<const uint8_t> bytes, char* name);
  // Reads the snapshot kept under `name` into `bytes` (replacing its contents). False when
  // nothing can be read. Inert: false.
  virtual bool ReadScoreUndoFile(const ScoreHeader* h, const char* name, std::vector<uint8_t>& bytes);
  // Forgets the snapshot kept under `name`. Inert: nothing.
  virtual void DeleteScoreUndoFile(const char* name);
};

// The installed implementation (never null).
IScoreUndoFiles& ScoreUndoFiles();
// Installs files (not owned); nullptr installs the inert default again. Returns the previous
// one.
IScoreUndoFiles* SetScoreUndoFiles(IScoreUndoFiles* files);

// The snapshot of every staff block of `h`; false (out emptied) when a block cannot be read
// or memory is exhausted.
bool CaptureScoreSnapshot(const ScoreHeader* h, std::vector<uint8_t>& out);

// A snapshot checked against one score header and ready to be written into it. Blocks that
// must grow for it are made beforehand and freed again when the snapshot is dropped unused.
class ScoreSnapshot {
 public:
  ScoreSnapshot() = default;
  ~ScoreSnapshot();
  ScoreSnapshot(const ScoreSnapshot&) = delete;
  ScoreSnapshot& operator=(const ScoreSnapshot&) = delete;
  ScoreSnapshot(ScoreSnapshot&& other) noexcept;
  ScoreSnapshot& operator=(ScoreSnapshot&& other) noexcept;

  bool IsReady() const { return m_pHeader != nullptr; }
  const ScoreHeader* Header() const { return m_pHeader; }

 private:
  friend bool PrepareScoreSnapshot(CScoreStore*, ScoreHeader*, std::vector<uint8_t>, ScoreSnapshot&);
  friend void RestoreScoreSnapshot(ScoreSnapshot&);
  struct Staff {
    MemHandle system;  // the system block that holds the staff
    int index;         // the staff's place in it
    size_t offset;     // where its bytes start in the snapshot
    int capacity;      // how many bytes it has there
    MemHandle grown;   // a new block of that capacity when the old one is smaller, else 0
  };
  void Release();

  CScoreStore* m_pStore = nullptr;
  ScoreHeader* m_pHeader = nullptr;
  std::vector<uint8_t> m_bytes;
  std::vector<Staff> m_staves;
  size_t m_nPlaybackAt = 0;  // where the playback settings start in m_bytes
};

// Checks `bytes` against the staves of `h`: their total must be exactly the sum of the
// blocks it holds, one per staff in walk order, each with a capacity from
// kNewStaffBlockBytes to kMaxStaffBlockBytes and a consistent layout (header, stream, free
// bytes and pool adding up). Then makes the larger blocks that some staves need. True with
// `out` ready; false (nothing changed, out not ready) for a snapshot that does not fit or
// when memory is exhausted (message 24578 shown).
bool PrepareScoreSnapshot(CScoreStore* store, ScoreHeader* h, std::vector<uint8_t> bytes, ScoreSnapshot& out);
// Writes a ready snapshot into its score: a staff whose block was too small gets its new
// block (rows of the header standing on it are moved onto it; the old block is freed when
// nothing reaches it any more), every block takes its bytes. The snapshot is used up.
void RestoreScoreSnapshot(ScoreSnapshot& snapshot);

// Writes the snapshot of `h` through the installed files, its name into `name`
// (kPathChars). 1, or 0 (name emptied) when it could not be taken or kept.
int WriteScoreUndoFile(ScoreHeader* h, char* name);
// Reads the snapshot named `name` into scratch and prepares it for `h`; false (nothing
// changed) when the name is empty, the file cannot be read, or it does not fit the score.
bool LoadScoreUndoFile(CScoreStore* store, ScoreHeader* h, const char* name, ScoreSnapshot& out);
// LoadScoreUndoFile, then RestoreScoreSnapshot. 1, or 0 with the score unchanged.
int ReadScoreUndoFile(CScoreStore* store, ScoreHeader* h, const char* name);
// Forgets the snapshot named `name` (when it names one) and empties the name.
void DeleteScoreUndoFile(char* name);

}  // namespace vuvoze
