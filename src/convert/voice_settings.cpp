/*
 * Keeps the MIDI settings of score voices: reads, changes and resets the byte records in a part's
 * staves block, and hands out free port and channel pairs. Voices on one pair are meant to sound
 * alike, so a changed record is copied to the others on its pair, and a voice moved onto a used
 * pair adopts its settings. The score header holds the shared state: solo pair, lock counts, port
 * volumes and the position of the channel search. Row-based calls need the row's cursor to stand
 * on a part. AssignVoiceChannels combines voice use, drum staves and the search to number a whole
 * score.
 */
#include "convert/voice_settings.h"

#include <algorithm>
#include <cstring>

#include "convert/saved_row.h"
#include "midi/midi_environment.h"
#include "platform/core/memory.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/signatures.h"
#include "store/staff_block.h"
#include "store/store_rows.h"

namespace vuvoze {
namespace {

constexpr int kRecordBytes = int(sizeof(VoiceMidiSettings::m_aBytes));
constexpr int kMaxVolume = 127;
constexpr int kDeviceBits = 8;  // the output mask is one byte

uint8_t& B(VoiceMidiSettings* v, VoiceByte b) { return v->m_aBytes[b]; }
uint8_t B(const VoiceMidiSettings* v, VoiceByte b) { return v->m_aBytes[b]; }
// Pan and transposition are signed values kept in unsigned bytes: -16 is stored as 240 and comes
// back here as -16.
int8_t Signed(uint8_t b) { return int8_t(b); }

// Checks the capacity of the tables, not how many staves the part has; StaffAllowed adds that
// test.
bool ValidStaff(int staff) { return staff >= 0 && staff < kMaxStaffListEntries; }
bool ValidVoice(int voice) { return (voice >= 0 && voice < kVoicesPerStaff) || voice == kAllVoices; }
bool ValidRow(int row) { return row >= 0 && row < kCursorRows; }
// Both bytes must be set; a record with just a port or just a channel counts as unassigned.
bool Assigned(const VoiceMidiSettings* v) {
  return B(v, kVoicePort) != kUnassigned && B(v, kVoiceChannel) != kUnassigned;
}
bool InPortRange(int port, int channel) {
  return port >= 0 && port < kScorePorts && channel >= 0 && channel < kChannelsPerPort;
}
// Compares raw bytes, so two unassigned records match as well. Callers test Assigned first, or
// settings would spread between voices that have no channel at all.
bool SamePair(const VoiceMidiSettings* a, const VoiceMidiSettings* b) {
  return B(a, kVoicePort) == B(b, kVoicePort) && B(a, kVoiceChannel) == B(b, kVoiceChannel);
}

ScorePlayback& Playback(ScoreHeader* h) { return h->m_Playback; }
bool HasSolo(ScoreHeader* h) {
  return Playback(h).m_nSoloPort != kUnassigned && Playback(h).m_nSoloChannel != kUnassigned;
}

// Raises or lowers the locked-voice count of a pair, held within a byte.
void CountLock(ScoreHeader* h, int port, int channel, int delta) {
  // The pair indexes the count table directly, so a pair outside the table is dropped here.
  if (!InPortRange(port, channel)) return;
  uint8_t& n = Playback(h).m_aLockCount[port][channel];
  const int v = n + delta;
  // Held at the ends instead of wrapping: a count of 0 lowered by one stays 0 and does not become
  // 255, which would make the channel look locked.
  n = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Calls f(part staves, part index) for every score-part of the header (each part block locked
// for the call), in part order; stops early when f returns false.
template <typename F>
void ForEachPart(ScoreHeader* h, F f) {
  const int parts = h->m_nPartCount < 0 ? 0 : h->m_nPartCount > kMaxParts ? kMaxParts : h->m_nPartCount;
  for (int p = 0; p < parts; ++p) {
    MemLockGuard part(h->m_ahPart[p]);
    // A part whose block cannot be locked is passed over, and the walk goes on with the next one.
    if (!part) continue;
    if (!f(part.as<ScorePart>()->m_Staves, p)) return;
  }
}

// The index of the row's part (-1 when none): the one part where "skip this voice" applies.
int RowPartIndex(ScoreHeader* h, int row) { return GetPartIndex(h, row); }

int StaffCountOf(const PartStaves* staves) { return staves->m_List.Count(); }

// An empty staff list sets no limit beyond the table size. With a list of two staves, staff 0 and
// 1 pass and staff 2 is refused.
bool StaffAllowed(const PartStaves* staves, int staff) {
  if (!ValidStaff(staff)) return false;
  const int count = StaffCountOf(staves);
  return count == 0 || staff < count;
}

// The staff list entry names an instrument for each voice by index. When the index lies past the
// table, zeroWhenOut picks entry 0 instead of null: with 3 entries, index 5 gives entry 0 or null.
// An empty table gives null either way.
const InstrumentEntry* InstrumentOf(const InstrumentTable* table, const PartStaves* staves, int staff, int voice,
                                    bool zeroWhenOut) {
  if (!table) return nullptr;
  const int count = table->Count();
  int index = staves->m_List.m_aEntry[staff].m_aInstrument[voice];
  if (index >= count) {
    if (!zeroWhenOut || count == 0) return nullptr;
    index = 0;
  }
  return &table->m_aEntry[index];
}

// Takes over the settings of the first other voice already on the record's pair (its own lock
// kept).
void TakeOverPair(ScoreHeader* h, PartStaves* own, int ownPart, VoiceMidiSettings* v) {
  // The match is copied out because ForEachPart holds a part's lock just for the duration of the
  // callback; a pointer into the block could not be relied on afterwards.
  const VoiceMidiSettings* found = nullptr;
  VoiceMidiSettings copy{};
  auto search = [&](PartStaves& staves, int part) {
    for (int s = 0; s < kMaxStaffListEntries && !found; ++s)
      for (int k = 0; k < kVoicesPerStaff; ++k) {
        VoiceMidiSettings* other = &staves.m_aVoice[s][k];
        // The record already carries the new pair and would match itself, so it is left out by
        // part and address.
        if (part == ownPart && other == v) continue;
        if (Assigned(other) && SamePair(other, v)) {
          copy = *other;
          found = &copy;
          break;
        }
      }
    // False ends the walk over the parts at the first match.
    return found == nullptr;
  };
  // A score with at most one part is searched through the block the caller already holds.
  if (h->m_nPartCount <= 1)
    search(*own, ownPart);
  else
    ForEachPart(h, search);
  if (!found) return;
  // The lock belongs to this voice and not to the pair: SetVoiceChannel has just counted it for
  // the new pair, so taking the other record's lock byte would put the byte and the count out of
  // step.
  const uint8_t lock = B(v, kVoiceLocked);
  *v = *found;
  B(v, kVoiceLocked) = lock;
}

// Applies `change` to every voice of the range; propagates the ones it reports changed.
template <typename F>
int ChangeVoices(ScoreHeader* h, int row, int staff, int voice, F change) {
  // `change` edits one record and returns whether anything differed. If two voices of the range
  // share a pair, the first change is propagated to the second, whose own turn then finds nothing
  // left to do. The result is 1 for a valid range even when no record changed.
  PartStaves* staves = GetRowPartStaves(h, row);
  int first = 0, last = 0;
  if (!staves || !GetVoiceRange(staves, staff, voice, &first, &last)) return 0;
  for (int k = first; k <= last; ++k) {
    VoiceMidiSettings* v = &staves->m_aVoice[staff][k];
    if (change(v)) PropagateVoiceSettings(h, row, v);
  }
  return 1;
}

}  // namespace

uint8_t SelectedOutputDevices() { return CMidiEnvironment::Program().Devices.SelectedOutputPorts(); }

// A port is a position among the selected devices, counted from the lowest bit. With mask 0b1010,
// port 0 is device 1 and port 1 is device 3. A port past the end falls back to the last selected
// device (port 5 gives 3), and an empty mask gives 0.
int OutputPortToDevice(int port, uint8_t mask) {
  int last = -1;
  int n = 0;
  for (int d = 0; d < kDeviceBits; ++d) {
    if (!(mask & (1u << d))) continue;
    if (n == port) return d;
    last = d;
    ++n;
  }
  return last < 0 ? 0 : last;
}

// The reverse of OutputPortToDevice: counts the selected devices up to and including this one,
// less one. With mask 0b1010, device 3 counts two bits and gives port 1. An unselected device gets
// the port of the nearest selected one below it, or 0 when there is none (device 2 and device 0
// both give 0).
int OutputDeviceToPort(int device, uint8_t mask) {
  if (device < 0 || device >= kDeviceBits) return 0;
  int n = 0;
  for (int d = 0; d <= device; ++d)
    if (mask & (1u << d)) ++n;
  return n - 1 < 1 ? 0 : n - 1;
}

// The pointer leads into the part the row's cursor stands on, so it belongs to that position of
// the row. Null when the cursor has not gone down as far as a part.
PartStaves* GetRowPartStaves(ScoreHeader* h, int row) {
  if (!h || !ValidRow(row)) return nullptr;
  StoreCursor* c = GetStoreCursor(h, row);
  if (!c || c->m_nDepth < kDepthPart || !c->m_pPart) return nullptr;
  return &c->m_pPart->m_Staves;
}

// Turns a voice argument into an inclusive range. On failure `first` and `last` are left
// untouched, so callers must check the result.
int GetVoiceRange(const PartStaves* staves, int staff, int voice, int* first, int* last) {
  if (!staves || !StaffAllowed(staves, staff) || !ValidVoice(voice)) return 0;
  if (voice != kAllVoices) {
    *first = *last = voice;
    return 1;
  }
  // For kAllVoices the range is the unbroken run of assigned voices from voice 0. With voices 0
  // and 1 assigned it is 0 to 1. A run of none or of voice 0 alone widens to the whole staff, so
  // with voices 0 and 2 assigned the gap at 1 ends the run at 0 and the full range results.
  int end = -1;
  while (end + 1 < kVoicesPerStaff && Assigned(&staves->m_aVoice[staff][end + 1])) ++end;
  *first = 0;
  *last = end <= 0 ? kVoicesPerStaff - 1 : end;
  return 1;
}

int GetPartVoiceRange(ScoreHeader* h, int row, int staff, int voice, int* first, int* last) {
  return GetVoiceRange(GetRowPartStaves(h, row), staff, voice, first, last);
}

// ---- reading ------------------------------------------------------------------------------

VoiceMidiSettings* GetVoiceSettings(ScoreHeader* h, int row, int staff, int voice) {
  PartStaves* staves = GetRowPartStaves(h, row);
  // Takes one concrete voice; callers that accept kAllVoices have to map it to a voice first, as
  // GetVoiceChannel does.
  if (!staves || !ValidStaff(staff) || voice < 0 || voice >= kVoicesPerStaff) return nullptr;
  return &staves->m_aVoice[staff][voice];
}

// kAllVoices reads voice 0. The stored port is translated through the devices selected at this
// moment, so the same record can yield another device after the selection changes. Either output
// may be null.
int GetVoiceChannel(ScoreHeader* h, int row, int staff, int voice, int* device, int* channel) {
  const VoiceMidiSettings* v = GetVoiceSettings(h, row, staff, voice == kAllVoices ? 0 : voice);
  if (!v) return 0;
  if (device) *device = OutputPortToDevice(B(v, kVoicePort), SelectedOutputDevices());
  if (channel) *channel = B(v, kVoiceChannel);
  return 1;
}

// A failed lookup also gives 0, which cannot be told from device 0; use GetVoiceChannel when the
// difference matters.
int GetVoiceOutputDevice(ScoreHeader* h, int row, int staff, int voice) {
  int device = 0;
  return GetVoiceChannel(h, row, staff, voice, &device, nullptr) ? device : 0;
}

int GetVoiceChannelNumber(ScoreHeader* h, int row, int staff, int voice) {
  int channel = 0;
  return GetVoiceChannel(h, row, staff, voice, nullptr, &channel) ? channel : 0;
}

int GetVoiceLock(ScoreHeader* h, int row, int staff, int voice) {
  const VoiceMidiSettings* v = GetVoiceSettings(h, row, staff, voice);
  return v ? B(v, kVoiceLocked) : 0;
}

int GetPartVoiceProgram(ScoreHeader* h, int row, int staff, int voice) {
  const VoiceMidiSettings* v = GetVoiceSettings(h, row, staff, voice);
  if (!v) return 0;
  if (!B(v, kVoiceProgramFromInstrument)) return B(v, kVoiceProgram);
  // An instrument index past the table yields program 0 here, whereas GetVoiceInfo falls back to
  // the first instrument.
  const InstrumentEntry* e = InstrumentOf(&h->m_Instruments, GetRowPartStaves(h, row), staff, voice, false);
  return e ? e->m_nProgram : 0;
}

// The default answers the case where no solo is set; with a solo set, the result is a plain
// comparison with the solo pair.
int IsSoloPair(ScoreHeader* h, int port, int channel, int defaultValue) {
  if (!h || !HasSolo(h)) return defaultValue;
  return Playback(h).m_nSoloPort == port && Playback(h).m_nSoloChannel == channel;
}

int IsVoiceSolo(ScoreHeader* h, int row, int staff, int voice) {
  const VoiceMidiSettings* v = GetVoiceSettings(h, row, staff, voice);
  return v && Assigned(v) && HasSolo(h) && IsSoloPair(h, B(v, kVoicePort), B(v, kVoiceChannel), 0);
}

int IsVoiceMuted(ScoreHeader* h, int row, int staff, int voice) {
  const VoiceMidiSettings* v = GetVoiceSettings(h, row, staff, voice);
  if (!v) return 0;
  if (B(v, kVoiceMute)) return 1;
  // A solo silences every voice on another pair without touching its mute byte, so ending the solo
  // brings back the earlier state. A voice with no pair can never match and is silent too.
  return HasSolo(h) && !IsSoloPair(h, B(v, kVoicePort), B(v, kVoiceChannel), 0);
}

int GetVoiceInfo(ScoreHeader* h, int row, int staff, int voice, VoiceInfo* info) {
  const VoiceMidiSettings* v = GetVoiceSettings(h, row, staff, voice);
  if (!v || !info) return 0;
  const PartStaves* staves = GetRowPartStaves(h, row);
  const InstrumentEntry* e = InstrumentOf(&h->m_Instruments, staves, staff, voice, true);
  info->port = B(v, kVoicePort);
  info->channel = B(v, kVoiceChannel);
  info->program = B(v, kVoiceProgramFromInstrument) ? (e ? e->m_nProgram : 0) : B(v, kVoiceProgram);
  info->transpose = B(v, kVoiceTransposeFromInstrument) ? (e ? e->m_nTransposition : 0) : Signed(B(v, kVoiceTranspose));
  info->muted = IsVoiceMuted(h, row, staff, voice);
  // Mute wins: a voice with its own mute byte set is reported as not solo even if its pair is the
  // solo pair.
  info->solo = info->muted ? 0 : IsVoiceSolo(h, row, staff, voice);
  info->volume = B(v, kVoiceVolume);
  info->pan = Signed(B(v, kVoicePan));
  return 1;
}

// Port and channel are left out of the comparison, since the question is whether the voices sound
// alike. Voices that cannot be read count as alike.
int VoicesPlayAlike(ScoreHeader* h, int row, int staff, int a, int b) {
  VoiceInfo x, y;
  if (!GetVoiceInfo(h, row, staff, a, &x) || !GetVoiceInfo(h, row, staff, b, &y)) return 1;
  return x.program == y.program && x.muted == y.muted && x.solo == y.solo && x.volume == y.volume && x.pan == y.pan &&
         x.transpose == y.transpose;
}

// Answers two questions. `voice` receives the one assigned voice, or stays kAllVoices when there
// are none or several; the result tells whether some assigned voice plays differently from the
// first. With voices 0 and 2 set alike, `voice` is kAllVoices and the result 0; with voice 2
// alone, `voice` is 2.
int FindStaffAssignedVoice(ScoreHeader* h, int row, int staff, int* voice) {
  if (voice) *voice = kAllVoices;
  PartStaves* staves = GetRowPartStaves(h, row);
  if (!staves || !ValidStaff(staff)) return 0;
  int found = -1, count = 0;
  bool mixed = false;
  for (int k = 0; k < kVoicesPerStaff; ++k) {
    const VoiceMidiSettings* v = &staves->m_aVoice[staff][k];
    if (B(v, kVoicePort) == kUnassigned && B(v, kVoiceChannel) == kUnassigned) continue;
    if (found < 0)
      found = k;
    else if (!VoicesPlayAlike(h, row, staff, found, k))
      mixed = true;
    ++count;
  }
  if (voice && count == 1) *voice = found;
  return mixed;
}

// Only sets marks and never clears them, so calls for several systems add up in one table; the
// caller clears it first. The part, page and system stay locked together because each block is
// reached through the one above it.
int GetSystemVoiceUse(ScoreHeader* h, int row, int part, int page, int system, VoiceUseTable& out) {
  if (!h || !ValidRow(row) || part < 0 || part >= h->m_nPartCount || part >= kMaxParts) return 0;
  MemLockGuard p(h->m_ahPart[part]);
  if (!p) return 0;
  const ScorePart* sp = p.as<ScorePart>();
  if (page < 0 || page >= sp->m_nPageCount || page >= kMaxPages) return 0;
  MemLockGuard g(sp->m_ahPage[page]);
  if (!g) return 0;
  const ScorePage* pg = g.as<ScorePage>();
  if (system < 0 || system >= pg->m_nSystemCount || system >= kMaxSystems) return 0;
  MemLockGuard y(pg->m_ahSystem[system]);
  if (!y) return 0;
  const ScoreSystem* sys = y.as<ScoreSystem>();
  // A system may carry its own staff list, recognised by a nonzero m_nSystemsPerPage; otherwise
  // the part's list applies.
  const StaffList& list = sys->m_OwnList.m_nSystemsPerPage ? sys->m_OwnList : sp->m_Staves.m_List;
  const int staves = sys->m_nStaffCount < 0 ? 0 : sys->m_nStaffCount > kMaxStaves ? kMaxStaves : sys->m_nStaffCount;
  for (int i = 0; i < staves; ++i) {
    // Maps the position in the system to the staff number within the part, as a system need not
    // show the part's staves one to one. Positions past the list stand for themselves.
    const int number = i < list.Count() ? list.m_aEntry[i].m_nPartStaff : i;
    if (number >= kMaxStaffListEntries) return 0;
    MemLockGuard b(sys->m_ahStaff[i]);
    if (!b) continue;
    const StaffBlock* sb = b.as<StaffBlock>();
    const int16_t counters[kVoicesPerStaff] = {sb->m_nVoiceStems0, sb->m_nVoiceStems1, sb->m_nVoiceStems2,
                                               sb->m_nVoiceStems3};
    for (int k = 0; k < kVoicesPerStaff; ++k)
      if (counters[k] != 0) out[number][k] = 1;
  }
  return 1;
}

// Clears the table and gathers the voice use of each system of the part. On a failure it returns 0
// with the marks found so far still in the table.
int GetPartVoiceUse(ScoreHeader* h, int row, int part, VoiceUseTable& out) {
  std::memset(out, 0, sizeof(VoiceUseTable));
  if (!h || part < 0 || part >= h->m_nPartCount || part >= kMaxParts) return 0;
  int pages = 0;
  {
    // The lock is held just long enough to read the page count; GetSystemVoiceUse takes its own
    // locks for every system.
    MemLockGuard p(h->m_ahPart[part]);
    if (!p) return 0;
    pages = p.as<ScorePart>()->m_nPageCount;
  }
  for (int g = 0; g < pages && g < kMaxPages; ++g) {
    int systems = 0;
    {
      MemLockGuard p(h->m_ahPart[part]);
      MemLockGuard pg(p.as<ScorePart>()->m_ahPage[g]);
      if (!pg) return 0;
      systems = pg.as<ScorePage>()->m_nSystemCount;
    }
    for (int s = 0; s < systems && s < kMaxSystems; ++s)
      if (!GetSystemVoiceUse(h, row, part, g, s, out)) return 0;
  }
  return 1;
}

// A staff is a drum staff when the clef found for it is a percussion clef. Staves for which no
// clef turns up stay false.
int GetPartDrumStaves(ScoreHeader* h, int part, DrumStaffTable& out) {
  std::fill(std::begin(out), std::end(out), false);
  if (!h || part < 0 || part >= h->m_nPartCount || part >= kMaxParts) return 0;
  bool decided[kMaxStaffListEntries] = {};
  MemLockGuard p(h->m_ahPart[part]);
  if (!p) return 0;
  const ScorePart* sp = p.as<ScorePart>();
  for (int g = 0; g < sp->m_nPageCount && g < kMaxPages; ++g) {
    MemLockGuard pg(sp->m_ahPage[g]);
    if (!pg) return 0;
    const ScorePage* page = pg.as<ScorePage>();
    for (int s = 0; s < page->m_nSystemCount && s < kMaxSystems; ++s) {
      MemLockGuard y(page->m_ahSystem[s]);
      if (!y) return 0;
      const ScoreSystem* sys = y.as<ScoreSystem>();
      const StaffList& list = sys->m_OwnList.m_nSystemsPerPage ? sys->m_OwnList : sp->m_Staves.m_List;
      const int staves = std::clamp<int>(sys->m_nStaffCount, 0, kMaxStaves);
      for (int i = 0; i < staves; ++i) {
        const int number = i < list.Count() ? list.m_aEntry[i].m_nPartStaff : i;
        // Once a staff is decided, later systems cannot change it. A staff whose first system
        // holds no clef stays open and is looked for again in the next one.
        if (number < 0 || number >= kMaxStaffListEntries || decided[number]) continue;
        MemLockGuard b(sys->m_ahStaff[i]);
        if (!b) continue;
        WalkRecords(b.as<StaffBlock>(), 0, [&](int, SymbolRecord* r) {
          if (r->m_dwTag != kTagClef) return true;
          decided[number] = true;
          out[number] = (RecU8(r, kClefTypeOffset) & kClefTypeMask) == kClefPercussion;
          return false;
        });
      }
    }
  }
  return 1;
}

int GetScoreMasterLevel(ScoreHeader* h, int port) {
  if (!h || port < 0 || port >= kScorePorts) return kDefaultPortVolume;
  return Playback(h).m_aPortVolume[port];
}

int GetScoreGeneralValue(ScoreHeader* h) { return h ? Signed(Playback(h).m_nGeneralTranspose) : 0; }

// ---- changing -----------------------------------------------------------------------------

int PropagateVoiceSettings(ScoreHeader* h, int row, const VoiceMidiSettings* record) {
  // An unassigned record is refused because it would match every other unassigned voice and
  // overwrite them all.
  if (!h || !record || !Assigned(record)) return 0;
  // The record usually lies inside one of the tables about to be written; the copy gives the pass
  // a fixed source and a fixed pair to compare with.
  const VoiceMidiSettings copy = *record;
  auto overwrite = [&](PartStaves& staves, int) {
    for (auto& staff : staves.m_aVoice)
      for (auto& v : staff)
        if (SamePair(&v, &copy)) v = copy;
    return true;
  };
  if (h->m_nPartCount <= 1) {
    PartStaves* staves = GetRowPartStaves(h, row);
    if (!staves) return 0;
    overwrite(*staves, 0);
  } else {
    ForEachPart(h, overwrite);
  }
  return 1;
}

int SetVoiceChannel(ScoreHeader* h, int row, int staff, int voice, int portOrDevice, int channel, bool isPort) {
  PartStaves* staves = GetRowPartStaves(h, row);
  int first = 0, last = 0;
  if (!staves || !GetVoiceRange(staves, staff, voice, &first, &last)) return 0;
  const int port = isPort ? portOrDevice : OutputDeviceToPort(portOrDevice, SelectedOutputDevices());
  const int ownPart = RowPartIndex(h, row);
  for (int k = first; k <= last; ++k) {
    VoiceMidiSettings* v = &staves->m_aVoice[staff][k];
    if (B(v, kVoicePort) == uint8_t(port) && B(v, kVoiceChannel) == uint8_t(channel)) continue;
    // Must run before the bytes are overwritten, as the count belongs to the old pair. A locked
    // voice going from port 0 channel 2 to port 1 channel 5 lowers the first count here and raises
    // the second below.
    if (Assigned(v) && B(v, kVoiceLocked)) CountLock(h, B(v, kVoicePort), B(v, kVoiceChannel), -1);
    // A voice leaving the solo pair ends the solo; otherwise the solo could stay on a pair that
    // nothing plays on, with all other voices silent.
    if (HasSolo(h) && IsSoloPair(h, B(v, kVoicePort), B(v, kVoiceChannel), 0)) ClearSoloPair(h);
    B(v, kVoicePort) = uint8_t(port);
    B(v, kVoiceChannel) = uint8_t(channel);
    if (B(v, kVoiceLocked) && InPortRange(port, channel)) CountLock(h, port, channel, +1);
    // Comes last because the search looks for the new pair. A voice that has just been given no
    // channel keeps its settings.
    if (Assigned(v)) TakeOverPair(h, staves, ownPart, v);
  }
  return 1;
}

int SetVoiceLock(ScoreHeader* h, int row, int staff, int voice, bool lock) {
  PartStaves* staves = GetRowPartStaves(h, row);
  int first = 0, last = 0;
  if (!staves || !GetVoiceRange(staves, staff, voice, &first, &last)) return 0;
  for (int k = first; k <= last; ++k) {
    VoiceMidiSettings* v = &staves->m_aVoice[staff][k];
    // Voices already in the wanted state are skipped so that locking twice does not count twice.
    // Voices without a usable pair cannot be locked and are passed over without an error.
    if (!InPortRange(B(v, kVoicePort), B(v, kVoiceChannel)) || bool(B(v, kVoiceLocked)) == lock) continue;
    B(v, kVoiceLocked) = lock ? 1 : 0;
    CountLock(h, B(v, kVoicePort), B(v, kVoiceChannel), lock ? +1 : -1);
  }
  return 1;
}

int SetVoiceProgram(ScoreHeader* h, int row, int staff, int voice, int program) {
  return ChangeVoices(h, row, staff, voice, [&](VoiceMidiSettings* v) {
    // An equal number still counts as a change while the program comes from the instrument,
    // because clearing that flag is what makes the stored number take effect.
    if (!B(v, kVoiceProgramFromInstrument) && B(v, kVoiceProgram) == uint8_t(program)) return false;
    B(v, kVoiceProgramFromInstrument) = 0;
    B(v, kVoiceProgram) = uint8_t(program);
    return true;
  });
}

int SetVoiceMute(ScoreHeader* h, int row, int staff, int voice, bool mute) {
  return ChangeVoices(h, row, staff, voice, [&](VoiceMidiSettings* v) {
    if (bool(B(v, kVoiceMute)) == mute) return false;
    B(v, kVoiceMute) = mute ? 1 : 0;
    // Muting the solo pair has to end the solo: IsVoiceMuted would otherwise silence the others
    // through the solo and this one through its mute, leaving nothing to hear.
    if (mute && Assigned(v) && IsSoloPair(h, B(v, kVoicePort), B(v, kVoiceChannel), 0)) ClearSoloPair(h);
    return true;
  });
}

int SetVoiceVolume(ScoreHeader* h, int row, int staff, int voice, int volume) {
  return ChangeVoices(h, row, staff, voice, [&](VoiceMidiSettings* v) {
    if (B(v, kVoiceVolume) == uint8_t(volume)) return false;
    B(v, kVoiceVolume) = uint8_t(volume);
    return true;
  });
}

int SetVoicePan(ScoreHeader* h, int row, int staff, int voice, int pan) {
  return ChangeVoices(h, row, staff, voice, [&](VoiceMidiSettings* v) {
    if (Signed(B(v, kVoicePan)) == int8_t(pan)) return false;
    B(v, kVoicePan) = uint8_t(int8_t(pan));
    return true;
  });
}

int SetVoiceTranspose(ScoreHeader* h, int row, int staff, int voice, int halftones) {
  return ChangeVoices(h, row, staff, voice, [&](VoiceMidiSettings* v) {
    if (!B(v, kVoiceTransposeFromInstrument) && Signed(B(v, kVoiceTranspose)) == int8_t(halftones)) return false;
    B(v, kVoiceTransposeFromInstrument) = 0;
    B(v, kVoiceTranspose) = uint8_t(int8_t(halftones));
    return true;
  });
}

// Covers each voice of the staff, assigned or not, unlike the voice range ChangeVoices uses for
// kAllVoices. For unassigned voices the propagation does nothing and the change stays in the one
// record.
int SetStaffPan(ScoreHeader* h, int row, int staff, int pan) {
  PartStaves* staves = GetRowPartStaves(h, row);
  if (!staves || !ValidStaff(staff)) return 0;
  for (int k = 0; k < kVoicesPerStaff; ++k) {
    VoiceMidiSettings* v = &staves->m_aVoice[staff][k];
    if (Signed(B(v, kVoicePan)) == int8_t(pan)) continue;
    B(v, kVoicePan) = uint8_t(int8_t(pan));
    PropagateVoiceSettings(h, row, v);
  }
  return 1;
}

int SetVoiceSolo(ScoreHeader* h, int row, int staff, int voice, bool on) {
  PartStaves* staves = GetRowPartStaves(h, row);
  if (!staves || !StaffAllowed(staves, staff) || !ValidVoice(voice)) return 0;
  if (!on) return ClearSoloPair(h);
  const int ownPart = RowPartIndex(h, row);
  // Runs f on the row's own block when there is a single part, or on each part in turn; the inner
  // true keeps ForEachPart going to the last one.
  auto inScope = [&](auto f) {
    if (h->m_nPartCount <= 1)
      f(*staves, ownPart);
    else
      ForEachPart(h, [&](PartStaves& s, int p) {
        f(s, p);
        return true;
      });
  };
  // The header has room for one solo pair, and a staff may use several, so a whole staff is soloed
  // by muting the other staves. The solo pair is cleared first, as it would still silence voices
  // of the staff on other pairs.
  if (voice == kAllVoices) {
    ClearSoloPair(h);
    inScope([&](PartStaves& s, int p) {
      for (int t = 0; t < kMaxStaffListEntries; ++t) {
        // Staff numbers repeat from part to part, so the staff is spared only in the row's own
        // part.
        if (p == ownPart && t == staff) continue;
        for (auto& v : s.m_aVoice[t])
          if (!B(&v, kVoiceMute)) B(&v, kVoiceMute) = 1;
      }
    });
    return 1;
  }
  const VoiceMidiSettings* v = &staves->m_aVoice[staff][voice];
  if (!Assigned(v)) return 0;
  const int port = B(v, kVoicePort), channel = B(v, kVoiceChannel);
  if (!SetSoloPair(h, port, channel)) return 0;
  // IsVoiceMuted looks at the mute byte before the solo, so a soloed pair would stay silent unless
  // its voices are unmuted here.
  inScope([&](PartStaves& s, int) {
    for (auto& t : s.m_aVoice)
      for (auto& w : t)
        if (B(&w, kVoiceMute) && B(&w, kVoicePort) == port && B(&w, kVoiceChannel) == channel) B(&w, kVoiceMute) = 0;
  });
  return 1;
}

int SetSoloPair(ScoreHeader* h, int port, int channel) {
  if (!h || !InPortRange(port, channel)) return 0;
  Playback(h).m_nSoloPort = uint8_t(port);
  Playback(h).m_nSoloChannel = uint8_t(channel);
  return 1;
}

int ClearSoloPair(ScoreHeader* h) {
  if (!h) return 0;
  Playback(h).m_nSoloPort = Playback(h).m_nSoloChannel = kUnassigned;
  return 1;
}

int SetScoreMasterLevel(ScoreHeader* h, int port, int volume) {
  if (!h || port < 0 || port >= kScorePorts) return 0;
  // Held within 0 to kMaxVolume: 200 is stored as 127 and -5 as 0.
  Playback(h).m_aPortVolume[port] = uint8_t(volume < 0 ? 0 : volume > kMaxVolume ? kMaxVolume : volume);
  return 1;
}

int SetScoreGeneralValue(ScoreHeader* h, int halftones) {
  if (!h) return 0;
  Playback(h).m_nGeneralTranspose = uint8_t(int8_t(halftones));
  return 1;
}

// ---- whole-score operations ---------------------------------------------------------------

namespace {

void InitStaves(PartStaves& staves, bool twoStaffPans) {
  for (int s = 0; s < kMaxStaffListEntries; ++s)
    for (auto& v : staves.m_aVoice[s]) {
      // Zeroing gives no mute, no lock, centre pan and a transposition of 0; the lines below set
      // the fields whose start value is something else.
      std::memset(v.m_aBytes, 0, kRecordBytes);
      B(&v, kVoicePort) = B(&v, kVoiceChannel) = kUnassigned;
      B(&v, kVoiceProgramFromInstrument) = 1;
      B(&v, kVoiceVolume) = kDefaultVoiceVolume;
      B(&v, kVoiceTransposeFromInstrument) = 1;
      // Even staves get the positive pan and odd ones the negative, which spreads the two staves
      // apart.
      if (twoStaffPans) B(&v, kVoicePan) = uint8_t(int8_t(s % 2 == 0 ? kTwoStaffPan : -kTwoStaffPan));
    }
}

// Bit 3 of a score-part's flags byte: the two-staff default pans and the voices-per-staff
// setting apply.
constexpr uint8_t kPartPlaybackSettings = 0x08;

bool TwoStaffPans(const ScorePart* part) {
  return (part->m_bFlags & kPartPlaybackSettings) && part->m_Staves.m_List.Count() == 2;
}

}  // namespace

int InitPartVoiceSettings(ScoreHeader* h, int row) {
  PartStaves* staves = GetRowPartStaves(h, row);
  if (!staves) return 0;
  // The cursor needs no second check: GetRowPartStaves returned a block, which it does only for a
  // cursor with a part.
  InitStaves(*staves, TwoStaffPans(GetStoreCursor(h, row)->m_pPart));
  return 1;
}

int InitScoreLevels(ScoreHeader* h) {
  if (!h) return 0;
  std::memset(Playback(h).m_aPortVolume, kDefaultPortVolume, sizeof Playback(h).m_aPortVolume);
  Playback(h).m_nGeneralTranspose = 0;
  return 1;
}

int InitAllVoiceSettings(ScoreHeader* h) {
  if (!h) return 0;
  const int parts = h->m_nPartCount < 0 ? 0 : h->m_nPartCount > kMaxParts ? kMaxParts : h->m_nPartCount;
  int ok = 1;
  for (int p = 0; p < parts; ++p) {
    MemLockGuard part(h->m_ahPart[p]);
    if (!part) {
      // The remaining parts are still initialised; the result reports that at least one was
      // missed.
      ok = 0;
      continue;
    }
    ScorePart* sp = part.as<ScorePart>();
    InitStaves(sp->m_Staves, TwoStaffPans(sp));
  }
  InitScoreLevels(h);
  return ok;
}

int ClearVoiceChannels(ScoreHeader* h) {
  if (!h) return 0;
  ScorePlayback& p = Playback(h);
  p.m_nSearchPort = p.m_nSearchChannel = 0;
  // A step of 0 means that no search is stored, which makes the next GetFreeChannel start from the
  // beginning.
  p.m_nSearchStep = 0;
  // The counts and the lock bytes of the voices are cleared in the same call, since the counts are
  // meant to mirror the bytes.
  std::memset(p.m_aLockCount, 0, sizeof p.m_aLockCount);
  ClearSoloPair(h);
  ForEachPart(h, [](PartStaves& staves, int) {
    for (auto& staff : staves.m_aVoice)
      for (auto& v : staff) {
        B(&v, kVoicePort) = B(&v, kVoiceChannel) = kUnassigned;
        B(&v, kVoiceLocked) = 0;
      }
    return true;
  });
  return 1;
}

// Restores how voices sound but keeps their ports, channels and locks; ClearVoiceChannels is the
// counterpart that drops those and keeps the sound.
int ResetVoicePlayback(ScoreHeader* h) {
  if (!h) return 0;
  InitScoreLevels(h);
  ForEachPart(h, [](PartStaves& staves, int) {
    for (auto& staff : staves.m_aVoice)
      for (auto& v : staff) {
        B(&v, kVoiceProgramFromInstrument) = 1;
        B(&v, kVoiceProgram) = 0;
        B(&v, kVoiceTransposeFromInstrument) = 1;
        B(&v, kVoiceTranspose) = 0;
        B(&v, kVoiceMute) = 0;
        B(&v, kVoiceVolume) = kDefaultVoiceVolume;
        B(&v, kVoicePan) = 0;
      }
    return true;
  });
  ClearSoloPair(h);
  return 1;
}

int SetDefaultPartPans(ScoreHeader* h) {
  if (!h) return 0;
  // Pans are set through the part a spare row stands on, which is put back afterwards.
  CSavedRow saved(h, kWalkRow);
  const int parts = h->m_nPartCount;
  for (int p = 0; p < parts && p < kMaxParts; ++p) {
    // The row goes back to the header before it enters the next part; a part that cannot be
    // entered is skipped.
    if (!LeaveToHeader(h, kWalkRow) || !GoToPart(h, kWalkRow, p)) continue;
    PartStaves* staves = GetRowPartStaves(h, kWalkRow);
    const int count = staves ? staves->m_List.Count() : 0;
    // Two staves are set to opposite sides. With three, the first stays in the centre and the
    // other two are split. Other counts keep their pans.
    if (count == 2) {
      SetStaffPan(h, kWalkRow, 0, kSplitPan);
      SetStaffPan(h, kWalkRow, 1, -kSplitPan);
    } else if (count == 3) {
      SetStaffPan(h, kWalkRow, 0, 0);
      SetStaffPan(h, kWalkRow, 1, kSplitPan);
      SetStaffPan(h, kWalkRow, 2, -kSplitPan);
    }
  }
  return 1;
}

// ---- free channels ------------------------------------------------------------------------

ChannelSearch InitChannelSearch() { return {}; }

// Moves one step through the channels of the ports, going up to the end and then back down, so
// that repeated calls sweep to and fro. The drum channel is stepped over in both directions.
void NextFreeChannel(ChannelSearch& s, int ports) {
  if (ports < 1) ports = 1;
  int next = s.channel + s.step;
  if (next == kDrumChannel) next += s.step;
  if (next < 0) {
    if (s.port > 0) {
      --s.port;
      s.channel = kChannelsPerPort - 1;
    } else {
      // At the bottom of port 0 the walk turns round. It resumes at 1 because channel 0 was just
      // visited.
      s.channel = 1;
      s.step = 1;
    }
  } else if (next >= kChannelsPerPort) {
    if (s.port < ports - 1) {
      ++s.port;
      s.channel = 0;
    } else {
      // The turn at the top of the last port, likewise one past the channel just visited: with 16
      // channels per port, 15 is followed by 14. On an earlier port the walk goes on at channel 0
      // of the next one.
      s.channel = kChannelsPerPort - 2;
      s.step = -1;
    }
  } else {
    s.channel = next;
  }
}

namespace {

int SelectedPortCount() {
  int n = 0;
  const uint8_t mask = SelectedOutputDevices();
  for (int d = 0; d < kDeviceBits; ++d)
    if (mask & (1u << d)) ++n;
  // At least one port is assumed, so channels can be handed out even when no output device is
  // selected.
  return n < 1 ? 1 : n;
}

bool Locked(ScoreHeader* h, const ChannelSearch& s) { return Playback(h).m_aLockCount[s.port][s.channel] != 0; }

// Steps until a pair without locked voices, or until the walk is back at `stop`.
void AdvanceToFree(ScoreHeader* h, ChannelSearch& s, const ChannelSearch& stop, int ports) {
  // A walk of every pair twice over cannot miss a free one; the bound only guards the loop.
  const int bound = 4 * kScorePorts * kChannelsPerPort;
  for (int i = 0; i < bound; ++i) {
    NextFreeChannel(s, ports);
    // Tested before the lock, so a full round ends at `stop` even if that pair is locked. Callers
    // compare the position with `stop` to learn that no other pair was free.
    if (s.port == stop.port && s.channel == stop.channel) return;
    if (!Locked(h, s)) return;
  }
}

void StoreSearch(ScoreHeader* h, const ChannelSearch& s) {
  Playback(h).m_nSearchPort = uint8_t(s.port);
  Playback(h).m_nSearchChannel = uint8_t(s.channel);
  Playback(h).m_nSearchStep = int16_t(s.step);
}

}  // namespace

int FindFreeChannel(ScoreHeader* h, int* port, int* channel) {
  if (!h) return 0;
  const int ports = SelectedPortCount();
  ChannelSearch s = InitChannelSearch();
  const ChannelSearch start = s;
  if (Locked(h, s)) {
    AdvanceToFree(h, s, start, ports);
    // Every pair the walk met is locked. The start pair is handed out all the same, so the caller
    // gets a channel that it shares with a locked voice.
    if (s.port == start.port && s.channel == start.channel) {
      StoreSearch(h, start);
      *port = start.port;
      *channel = start.channel;
      return 1;
    }
  }
  *port = s.port;
  *channel = s.channel;
  // The next free pair is looked up in advance and stored, ready for GetFreeChannel. If there is
  // no other, the walk comes back to this result and the same pair will be given again.
  const ChannelSearch result = s;
  AdvanceToFree(h, s, result, ports);
  StoreSearch(h, s);
  return 1;
}

// Hands out the pair prepared by the previous call, then prepares the following one. Successive
// calls thus give different pairs as long as free ones remain.
int GetFreeChannel(ScoreHeader* h, int* port, int* channel) {
  if (!h) return 0;
  if (Playback(h).m_nSearchStep == 0) return FindFreeChannel(h, port, channel);
  ChannelSearch s{Playback(h).m_nSearchPort, Playback(h).m_nSearchChannel, Playback(h).m_nSearchStep > 0 ? 1 : -1};
  // A stored position outside the port and channel ranges cannot index the lock counts, so the
  // search starts afresh.
  if (!InPortRange(s.port, s.channel)) return FindFreeChannel(h, port, channel);
  *port = s.port;
  *channel = s.channel;
  const ChannelSearch result = s;
  AdvanceToFree(h, s, result, SelectedPortCount());
  StoreSearch(h, s);
  return 1;
}

int GetNewVoiceChannel(ScoreHeader* h, int part, int staff, int* port, int* channel) {
  DrumStaffTable drums;
  // The staff number is checked first because it indexes the drum table, which has a fixed size.
  if (ValidStaff(staff) && GetPartDrumStaves(h, part, drums) && drums[staff]) {
    *port = 0;
    *channel = kDrumChannel;
    return 1;
  }
  return GetFreeChannel(h, port, channel);
}

int AssignVoiceChannels(ScoreHeader* h) {
  if (!h) return 0;
  ScorePlayback& pb = Playback(h);
  // Starts the channel search over, but leaves the lock counts: locked voices keep their pairs,
  // and the search has to go round them.
  pb.m_nSearchPort = pb.m_nSearchChannel = 0;
  pb.m_nSearchStep = 0;
  ClearSoloPair(h);
  CSavedRow saved(h, kWalkRow);
  const int parts = h->m_nPartCount;
  for (int p = 0; p < parts && p < kMaxParts; ++p) {
    if (!LeaveToHeader(h, kWalkRow) || !GoToPart(h, kWalkRow, p)) continue;
    PartStaves* staves = GetRowPartStaves(h, kWalkRow);
    if (!staves) continue;
    // Frees the voices that may be renumbered. Locked voices and those on the drum channel keep
    // their pair and are passed over below because their channel is still set.
    for (auto& staff : staves->m_aVoice)
      for (auto& v : staff)
        if (!B(&v, kVoiceLocked) && B(&v, kVoiceChannel) != kDrumChannel)
          B(&v, kVoicePort) = B(&v, kVoiceChannel) = kUnassigned;
    VoiceUseTable use;
    GetPartVoiceUse(h, kWalkRow, p, use);
    DrumStaffTable drums;
    GetPartDrumStaves(h, p, drums);
    const int count = staves->m_List.Count();
    for (int s = 0; s < count; ++s)
      for (int k = 0; k < kVoicesPerStaff; ++k) {
        if (!use[s][k] || staves->m_aVoice[s][k].m_aBytes[kVoiceChannel] != kUnassigned) continue;
        int port = 0, channel = kDrumChannel;
        // A drum staff takes the preset port 0 and drum channel, and the short circuit means it
        // uses up no pair of the search. The pair is a port and not a device, hence the final
        // true.
        if (drums[s] || GetFreeChannel(h, &port, &channel)) SetVoiceChannel(h, kWalkRow, s, k, port, channel, true);
      }
  }
  return 1;
}

// ---- template variants --------------------------------------------------------------------

int GetVoiceProgram(int staff, int voice, const InstrumentTable* instruments, const PartStaves* staves) {
  // Reads the same program as GetPartVoiceProgram, but from a staves block and an instrument table
  // passed in, without a score or a row. A null table gives 0 for voices that follow their
  // instrument.
  if (!staves || !ValidStaff(staff) || voice < 0 || voice >= kVoicesPerStaff) return 0;
  const VoiceMidiSettings* v = &staves->m_aVoice[staff][voice];
  if (!B(v, kVoiceProgramFromInstrument)) return B(v, kVoiceProgram);
  const InstrumentEntry* e = InstrumentOf(instruments, staves, staff, voice, false);
  return e ? e->m_nProgram : 0;
}

namespace {

// Propagation inside one staff-records block.
void PropagateInBlock(PartStaves* staves, const VoiceMidiSettings* record) {
  // Same rule as in PropagateVoiceSettings: unassigned records would all match one another.
  if (!Assigned(record)) return;
  const VoiceMidiSettings copy = *record;
  for (auto& staff : staves->m_aVoice)
    for (auto& v : staff)
      if (SamePair(&v, &copy)) v = copy;
}

}  // namespace

int SetTemplateVoiceProgram(int staff, int voice, int program, PartStaves* staves) {
  if (!staves || !ValidStaff(staff) || voice < 0 || voice >= kVoicesPerStaff) return 0;
  VoiceMidiSettings* v = &staves->m_aVoice[staff][voice];
  B(v, kVoiceProgramFromInstrument) = 0;
  B(v, kVoiceProgram) = uint8_t(program);
  // Runs even when the number was already set; the voices on the same pair then receive the whole
  // record again.
  PropagateInBlock(staves, v);
  return 1;
}

int ResetTemplateVoiceProgram(int staff, int voice, PartStaves* staves) {
  if (!staves || !ValidStaff(staff) || voice < 0 || voice >= kVoicesPerStaff) return 0;
  VoiceMidiSettings* v = &staves->m_aVoice[staff][voice];
  // The stored program and transposition stay in the record but have no effect while these flags
  // are set.
  B(v, kVoiceProgramFromInstrument) = 1;
  B(v, kVoiceTransposeFromInstrument) = 1;
  PropagateInBlock(staves, v);
  return 1;
}

int IsDrumVoice(int staff, int voice, const PartStaves* staves) {
  if (!staves || !ValidStaff(staff) || voice < 0 || voice >= kVoicesPerStaff) return 0;
  return B(&staves->m_aVoice[staff][voice], kVoiceChannel) == kDrumChannel;
}

int CopyStaffVoiceSettings(int from, int to, PartStaves* staves) {
  if (!staves || !ValidStaff(from) || !ValidStaff(to)) return 0;
  for (int k = 0; k < kVoicesPerStaff; ++k) {
    const VoiceMidiSettings* a = &staves->m_aVoice[from][k];
    VoiceMidiSettings* b = &staves->m_aVoice[to][k];
    // Compared before the copy, because afterwards the two records agree on both fields. Only the
    // program and its source flag are copied; the target keeps its own channel, volume, pan and
    // mute.
    const bool changed = B(a, kVoiceProgramFromInstrument) != B(b, kVoiceProgramFromInstrument) ||
                         B(a, kVoiceProgram) != B(b, kVoiceProgram);
    B(b, kVoiceProgramFromInstrument) = B(a, kVoiceProgramFromInstrument);
    B(b, kVoiceProgram) = B(a, kVoiceProgram);
    // The target's pair may be shared with voices on further staves, which have to follow the new
    // program.
    if (changed && Assigned(b)) PropagateInBlock(staves, b);
  }
  return 1;
}

}  // namespace vuvoze
