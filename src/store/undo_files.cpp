// Whole-score snapshots: taking, checking, restoring, and the installable files.

#include "store/undo_files.h"
#include "platform/core/service_slot.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "store/record_walk.h"
#include "store/score_blocks.h"
#include "store/store_blocks.h"
#include "store/store_internal.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"

namespace vuvoze {
namespace {

IScoreUndoFiles g_InertFiles;
ServiceSlot<IScoreUndoFiles> g_Files("IScoreUndoFiles", &g_InertFiles);

// Byte offsets of the layout words of a staff block.
constexpr int kCapacityOffset = offsetof(StaffBlock, m_nCapacity);
constexpr int kFreeOffset = offsetof(StaffBlock, m_nFree);
constexpr int kUsedOffset = offsetof(StaffBlock, m_nUsed);
constexpr int kLastRecordOffset = offsetof(StaffBlock, m_nLastRecord);
constexpr int kPoolOffset = offsetof(StaffBlock, m_nPoolSize);

// Calls f(system handle, staff index, staff handle) for every staff of h in walk order.
template <typename F>
bool ForEachStaffSlot(const ScoreHeader* h, F f) {
  using detail::ClampCount;
  // The guards nest, so the part, page and system stay locked while f runs, and a false from f
  // ends the whole walk. Taking and preparing a snapshot both rely on this one order, because the
  // bytes carry nothing that says which staff a block belongs to.
  for (int p = 0; p < ClampCount(h->m_nPartCount, kMaxParts); ++p) {
    MemLockGuard part(h->m_ahPart[p]);
    if (!part) return false;
    const ScorePart* pp = part.as<ScorePart>();
    for (int g = 0; g < ClampCount(pp->m_nPageCount, kMaxPages); ++g) {
      MemLockGuard page(pp->m_ahPage[g]);
      if (!page) return false;
      const ScorePage* pg = page.as<ScorePage>();
      for (int s = 0; s < ClampCount(pg->m_nSystemCount, kMaxSystems); ++s) {
        const MemHandle systemHandle = pg->m_ahSystem[s];
        MemLockGuard system(systemHandle);
        if (!system) return false;
        const ScoreSystem* sys = system.as<ScoreSystem>();
        for (int t = 0; t < ClampCount(sys->m_nStaffCount, kMaxStaves); ++t)
          if (!f(systemHandle, t, sys->m_ahStaff[t])) return false;
      }
    }
  }
  return true;
}

// True when the block image at `at` (at most `available` bytes) has a layout that adds up;
// its capacity in *capacity.
bool CheckBlockImage(const uint8_t* at, size_t available, int* capacity) {
  // The layout words can only be read once a full header is known to be there.
  if (available < size_t(kStaffBlockHeaderBytes)) return false;
  const int c = RecI16(at, kCapacityOffset);
  const int free = RecI16(at, kFreeOffset);
  const int used = RecI16(at, kUsedOffset);
  const int last = RecI16(at, kLastRecordOffset);
  const int pool = RecI16(at, kPoolOffset);
  // Bounding the capacity by the bytes available, together with the sum below, keeps the used
  // stream inside the buffer before the records are walked.
  if (c < kNewStaffBlockBytes || c > kMaxStaffBlockBytes || size_t(c) > available) return false;
  if (used <= 0 || free < 0 || pool < kEmptyPoolBytes || last < 0 || last >= used) return false;
  // The four areas must fill the block exactly: with 100 bytes used, 50 free and a pool of 10, the
  // capacity has to be the header plus 160.
  if (kStaffBlockHeaderBytes + used + free + pool != c) return false;
  // The record chain: every record a kind the store knows, the last one where the header says.
  // A record of no known kind would be saved with the score, and its file read back only
  // after the user agreed to drop it.
  auto* block = const_cast<StaffBlock*>(reinterpret_cast<const StaffBlock*>(at));
  // Starts at -1 so that a walk that meets no record cannot match the header's last offset, which
  // is at least 0.
  int end = -1;
  bool known = true;
  WalkRecords(block, 0, [&](int offset, SymbolRecord* r) {
    known = KindOfTag(r->m_dwTag) >= 0;
    end = offset;
    return known;
  });
  if (!known || end != last) return false;
  *capacity = c;
  return true;
}

// The playback settings that follow the staff blocks: every part's voice table, then the
// score's playback block. An edit that moves voices to other channels (a percussion clef)
// changes them, so a whole-score step must give them back with the staves.
using VoiceTable = decltype(PartStaves::m_aVoice);
constexpr size_t kVoiceTableBytes = sizeof(VoiceTable);

// For three parts this is three voice tables plus one playback block. The part count is clamped as
// in ForEachVoiceTable, so the size expected here agrees with the bytes that one visits.
size_t PlaybackTrailerBytes(const ScoreHeader* h) {
  return size_t(detail::ClampCount(h->m_nPartCount, kMaxParts)) * kVoiceTableBytes + sizeof(ScorePlayback);
}

// Calls f(the part's voice table) for every part of h; false when a part cannot be reached.
template <typename F>
bool ForEachVoiceTable(const ScoreHeader* h, F f) {
  for (int p = 0; p < detail::ClampCount(h->m_nPartCount, kMaxParts); ++p) {
    MemLockGuard part(h->m_ahPart[p]);
    if (!part) return false;
    f(part.as<ScorePart>()->m_Staves.m_aVoice);
  }
  return true;
}

}  // namespace

bool IScoreUndoFiles::WriteScoreUndoFile(const ScoreHeader*, std::span<const uint8_t>, char*) { return false; }
bool IScoreUndoFiles::ReadScoreUndoFile(const ScoreHeader*, const char*, std::vector<uint8_t>&) { return false; }
void IScoreUndoFiles::DeleteScoreUndoFile(const char*) {}

IScoreUndoFiles& ScoreUndoFiles() { return g_Files.Get(); }

IScoreUndoFiles* SetScoreUndoFiles(IScoreUndoFiles* files) { return g_Files.Install(files); }

bool CaptureScoreSnapshot(const ScoreHeader* h, std::vector<uint8_t>& out) {
  out.clear();
  if (!h) return false;
  try {
    const bool ok = ForEachStaffSlot(h, [&](MemHandle, int, MemHandle staff) {
      MemLockGuard block(staff);
      if (!block) return false;
      const int capacity = block.as<StaffBlock>()->m_nCapacity;
      // The capacity comes from the block itself, so it is held against the real allocation before
      // that many bytes are copied.
      if (capacity < kStaffBlockHeaderBytes || size_t(capacity) > MemSize(staff)) return false;
      const auto* bytes = static_cast<const uint8_t*>(block.get());
      out.insert(out.end(), bytes, bytes + capacity);
      return true;
    });
    // The voice tables must follow the last staff block directly, since preparing takes the end of
    // the blocks as the start of the playback settings.
    const bool voices = ok && ForEachVoiceTable(h, [&](const VoiceTable& table) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(&table);
      out.insert(out.end(), bytes, bytes + kVoiceTableBytes);
    });
    if (voices) {
      const auto* playback = reinterpret_cast<const uint8_t*>(&h->m_Playback);
      out.insert(out.end(), playback, playback + sizeof(ScorePlayback));
    }
    if (!voices) out.clear();
    return voices;
  } catch (const std::bad_alloc&) {
    out.clear();
    return false;
  }
}

// ---- prepared snapshots -----------------------------------------------------------------

ScoreSnapshot::~ScoreSnapshot() { Release(); }

// The members already have their empty defaults here, so the Release inside the assignment finds
// nothing to free.
ScoreSnapshot::ScoreSnapshot(ScoreSnapshot&& other) noexcept { *this = std::move(other); }

ScoreSnapshot& ScoreSnapshot::operator=(ScoreSnapshot&& other) noexcept {
  if (this != &other) {
    // Frees the grown blocks this snapshot still owns before their handles are overwritten.
    Release();
    m_pStore = other.m_pStore;
    m_pHeader = other.m_pHeader;
    m_bytes = std::move(other.m_bytes);
    m_staves = std::move(other.m_staves);
    m_nPlaybackAt = other.m_nPlaybackAt;
    other.m_pStore = nullptr;
    other.m_pHeader = nullptr;
    // The grown blocks now belong to this object; a list left behind in the other would let its
    // destructor free them a second time.
    other.m_staves.clear();
  }
  return *this;
}

void ScoreSnapshot::Release() {
  // A grown handle that is not 0 is still owned here; restoring sets it to 0 once the block has
  // gone into the score.
  for (const Staff& s : m_staves)
    if (s.grown) MemFree(s.grown);
  m_staves.clear();
  m_bytes.clear();
  m_pHeader = nullptr;
  m_pStore = nullptr;
}

bool PrepareScoreSnapshot(CScoreStore* store, ScoreHeader* h, std::vector<uint8_t> bytes, ScoreSnapshot& out) {
  out.Release();
  if (!h) return false;
  std::vector<ScoreSnapshot::Staff> staves;
  size_t at = 0;
  bool fits = false;
  try {
    fits = ForEachStaffSlot(h, [&](MemHandle system, int index, MemHandle staff) {
      int capacity = 0;
      // Each block's own capacity tells where the next one starts: capacities of 1000 and 1500
      // give offsets 0 and 1000, and the playback settings at 2500.
      if (at > bytes.size() || !CheckBlockImage(bytes.data() + at, bytes.size() - at, &capacity)) return false;
      // The entry goes in before the allocation, so a new block always has a place in the list
      // that the failure path frees.
      staves.push_back({system, index, at, capacity, 0});
      // The size of the allocation decides, not the old block's capacity word, so a block with
      // enough room is reused.
      if (MemSize(staff) < size_t(capacity)) {
        staves.back().grown = MemAlloc(kMemMovableZero, size_t(capacity));
        if (!staves.back().grown) {
          ReportStoreOutOfMemory();
          return false;
        }
      }
      at += size_t(capacity);
      return true;
    });
  } catch (const std::bad_alloc&) {
    fits = false;
  }
  // The total must match to the byte; a remainder or a shortfall means that the score's structure
  // differs from the one captured.
  if (!fits || at + PlaybackTrailerBytes(h) != bytes.size()) {
    // These blocks have not been handed to `out` yet, so its destructor would not free them.
    for (const auto& s : staves)
      if (s.grown) MemFree(s.grown);
    return false;
  }
  out.m_pStore = store;
  out.m_pHeader = h;
  out.m_bytes = std::move(bytes);
  out.m_staves = std::move(staves);
  out.m_nPlaybackAt = at;
  return true;
}

void RestoreScoreSnapshot(ScoreSnapshot& snapshot) {
  ScoreHeader* h = snapshot.m_pHeader;
  // A snapshot that was never prepared, or is already used up, has no header and changes nothing.
  if (!h) return;
  std::vector<MemHandle> replaced;
  for (ScoreSnapshot::Staff& s : snapshot.m_staves) {
    MemLockGuard system(s.system);
    if (!system) continue;
    MemHandle& slot = system.as<ScoreSystem>()->m_ahStaff[s.index];
    if (s.grown) {
      // Rows of this header standing on the old block move onto the new one.
      bool standing[kCursorRows] = {};
      for (int r = 0; r < kCursorRows; ++r) {
        const StoreCursor& c = h->m_aRow[r];
        standing[r] = c.m_nDepth >= kDepthStaff && c.m_hStaff == slot;
        // Rows must leave while the slot still holds the old handle, which is also what they are
        // compared with; they enter again by staff index once the slot names the new block.
        if (standing[r]) LeaveStaff(h, r);
      }
      replaced.push_back(slot);
      slot = s.grown;
      // The score owns the block from here on; without this the Release at the end would free it.
      s.grown = 0;
      for (int r = 0; r < kCursorRows; ++r)
        if (standing[r]) GoToStaff(h, r, s.index);
    }
    MemLockGuard block(slot);
    // The copy includes the block's header, so its capacity and layout words return together with
    // the records and the pool.
    if (block) std::memcpy(block.get(), snapshot.m_bytes.data() + s.offset, size_t(s.capacity));
  }
  // Waits until the slots are replaced and the rows moved, so that those no longer count as
  // reaching the old blocks.
  for (MemHandle old : replaced) detail::ReleaseUnreachableStaffBlock(snapshot.m_pStore, h, old);
  size_t at = snapshot.m_nPlaybackAt;
  // Reads back in the order of capture: the voice tables by part, then the playback block.
  ForEachVoiceTable(h, [&](VoiceTable& table) {
    std::memcpy(&table, snapshot.m_bytes.data() + at, kVoiceTableBytes);
    at += kVoiceTableBytes;
  });
  std::memcpy(&h->m_Playback, snapshot.m_bytes.data() + at, sizeof(ScorePlayback));
  snapshot.Release();
}

// ---- files ------------------------------------------------------------------------------

int WriteScoreUndoFile(ScoreHeader* h, char* name) {
  if (!name) return 0;
  name[0] = '\0';
  std::vector<uint8_t> bytes;
  if (!CaptureScoreSnapshot(h, bytes)) return 0;
  if (!ScoreUndoFiles().WriteScoreUndoFile(h, bytes, name)) {
    // The installed implementation may have written to the name before it failed, so it is emptied
    // again.
    name[0] = '\0';
    return 0;
  }
  name[kPathChars - 1] = '\0';
  return 1;
}

bool LoadScoreUndoFile(CScoreStore* store, ScoreHeader* h, const char* name, ScoreSnapshot& out) {
  if (!h || !name || !name[0]) return false;
  std::vector<uint8_t> bytes;
  try {
    // A failure up to here leaves `out` as it was, whereas one while preparing leaves it empty.
    if (!ScoreUndoFiles().ReadScoreUndoFile(h, name, bytes)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return PrepareScoreSnapshot(store, h, std::move(bytes), out);
}

int ReadScoreUndoFile(CScoreStore* store, ScoreHeader* h, const char* name) {
  ScoreSnapshot snapshot;
  if (!LoadScoreUndoFile(store, h, name, snapshot)) return 0;
  RestoreScoreSnapshot(snapshot);
  return 1;
}

void DeleteScoreUndoFile(char* name) {
  if (!name || !name[0]) return;
  ScoreUndoFiles().DeleteScoreUndoFile(name);
  // An empty name makes a second call do nothing.
  name[0] = '\0';
}

}  // namespace vuvoze
