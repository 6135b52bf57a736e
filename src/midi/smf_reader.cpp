// Reading Standard MIDI Files and RIFF MIDI files ("RIFF" form "RMID" holding a "data"
// chunk with the Standard MIDI File).
//
// The reader trusts no length of the file: the header and every chunk are read within their
// stated lengths, clamped to what the file (and the RIFF "data" chunk) really holds; chunks
// other than tracks are stepped over; bytes after the end of a track are ignored. A damaged
// event is dropped and reading goes on with the bytes after it. More tracks or events than a
// sequence keeps are reported as a partial load.

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_file.h"
#include "midi/midi_note.h"
#include "midi/smf_format.h"
#include "midi/system_events.h"
#include "platform/core/count_text.h"
#include "platform/core/files.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"

namespace vuvoze {
namespace {

constexpr uint32_t kDefaultSnapRatio = 8;  // an eighth note when the grid was off
constexpr int32_t kEmptySongLength = 100000;
// The release velocity of a note-off the reader adds to a note its track never ended.
constexpr uint8_t kReleaseVelocity = 64;

uint32_t ByteSwap32(uint32_t v) { return v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24; }

// Enters the chunk at the position. The RIFF form and the chunks directly inside it carry
// little-endian sizes; the chunks of a Standard MIDI File big-endian ones.
bool DescendChunk(CRiffReader& reader, RiffChunkInfo& chunk, const RiffChunkInfo* parent) {
  if (reader.Descend(chunk, parent) == RiffResult::kNoChunk) return false;
  bool riffLevel = chunk.ckid == kFourCCRiff || chunk.ckid == kFourCCList || (parent && parent->ckid == kFourCCRiff);
  if (!riffLevel) chunk.cksize = ByteSwap32(chunk.cksize);
  return true;
}

// Keeps the document's reading flag set while a file is read.
class ReadingFile {
 public:
  explicit ReadingFile(CMidDoc* doc) : m_doc(doc) {
    if (m_doc) m_doc->m_bReadingFile = true;
  }
  ~ReadingFile() {
    if (m_doc) m_doc->m_bReadingFile = false;
  }
  ReadingFile(const ReadingFile&) = delete;
  ReadingFile& operator=(const ReadingFile&) = delete;

 private:
  CMidDoc* m_doc;
};

}  // namespace

class CTrackReadScratch {
 public:
  // The event object that reads an event of a status: one per status byte met, made once and
  // reset from a pristine copy before each event (a stored event is always a copy of it).
  CMidiEvent* ReaderFor(uint8_t status) {
    Slot& slot = m_slots[status];
    if (!slot.pristine) {
      slot.pristine = CreateEventForStatus(status);
      if (!slot.pristine) return nullptr;
      slot.reader = CreateEventForStatus(status);
    } else {
      slot.reader->AssignFrom(*slot.pristine);
    }
    return slot.reader.get();
  }

  // Note-ons waiting for their note-off: a stack per key and channel, the latest on top.
  void PushWaiting(CMidiNote* note) {
    int32_t& head = m_head[HeadIndex(note)];
    m_waiting.push_back({note, head});
    head = int32_t(m_waiting.size() - 1);
  }
  // The latest waiting note-on of the note's key and channel, taken off its stack; nullptr
  // when none waits.
  CMidiNote* PopWaiting(const CMidiNote* note) {
    int32_t& head = m_head[HeadIndex(note)];
    if (head < 0) return nullptr;
    Waiting& top = m_waiting[size_t(head)];
    head = top.nBelow;
    return top.pNote;
  }
  bool IsWaiting(const CMidiNote* note) const { return m_head[HeadIndex(note)] >= 0; }
  // The note-ons still waiting for their note-off (the track ended first), oldest first.
  std::vector<CMidiNote*> Unclosed() const {
    std::vector<std::pair<int32_t, CMidiNote*>> open;
    for (int32_t head : m_head)
      for (int32_t at = head; at >= 0; at = m_waiting[size_t(at)].nBelow) open.push_back({at, m_waiting[size_t(at)].pNote});
    std::sort(open.begin(), open.end());
    std::vector<CMidiNote*> notes;
    for (const auto& entry : open) notes.push_back(entry.second);
    return notes;
  }
  // Empties the stacks for the next track.
  void NewTrack() {
    std::fill(std::begin(m_head), std::end(m_head), -1);
    m_waiting.clear();
  }

 private:
  struct Slot {
    std::unique_ptr<CMidiEvent> pristine;
    std::unique_ptr<CMidiEvent> reader;
  };
  struct Waiting {
    CMidiNote* pNote;
    int32_t nBelow;  // the entry under it on its stack, -1 for none
  };
  static size_t HeadIndex(const CMidiNote* note) {
    return size_t(note->GetKey() & 0x7F) * kSlotCount + (note->GetChannel() & 0x0F);
  }
  Slot m_slots[256];
  int32_t m_head[128 * kSlotCount];
  std::vector<Waiting> m_waiting;
};

namespace {

// True when the identifier could name a chunk: four printable characters. Anything else where
// a chunk header belongs is damage (a track whose stated length is wrong, stray bytes).
bool IsPlausibleChunkId(FourCC id) {
  for (int i = 0; i < 4; ++i) {
    uint8_t c = uint8_t(id >> (8 * i));
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// The offset of the next track header ("MTrk") at or after from and before limit; limit when
// there is none.
size_t FindTrackHeader(std::span<const uint8_t> bytes, size_t from, size_t limit) {
  static constexpr uint8_t kId[4] = {'M', 'T', 'r', 'k'};
  limit = std::min(limit, bytes.size());
  if (from >= limit) return limit;
  auto begin = bytes.begin() + std::ptrdiff_t(from);
  auto found = std::search(begin, bytes.begin() + std::ptrdiff_t(limit), std::begin(kId), std::end(kId));
  return size_t(found - bytes.begin());
}

bool TrackHeaderAt(std::span<const uint8_t> bytes, size_t at) {
  return at + 4 <= bytes.size() && FindTrackHeader(bytes, at, at + 4) == at;
}

bool AllZero(std::span<const uint8_t> bytes, size_t from, size_t limit) {
  for (size_t i = from; i < std::min(limit, bytes.size()); ++i)
    if (bytes[i]) return false;
  return true;
}

// Moves to the next track header, stepping over well-formed chunks of other kinds. Bytes that
// are no chunk are counted as skipped while the next "MTrk" is searched; a tail of zero bytes
// (the pad byte some writers leave) is no loss. False when no track header follows.
bool SeekTrackChunk(CMidiFile& file, const RiffChunkInfo* parent, MidiReadLosses& losses) {
  CRiffReader& reader = file.Reader();
  std::span<const uint8_t> bytes = reader.Bytes();
  size_t limit = parent ? reader.ChunkEnd(*parent) : reader.Size();
  for (;;) {
    size_t at = reader.Tell();
    RiffChunkInfo chunk;
    RiffResult result = reader.Descend(chunk, parent, RiffByteOrder::kBigEndian, false);
    if (result != RiffResult::kNoChunk && chunk.ckid == kChunkTrack) {
      reader.Seek(at);
      return true;
    }
    if (result == RiffResult::kOk && IsPlausibleChunkId(chunk.ckid)) {
      reader.Ascend(chunk, parent, false);  // a chunk of another kind: stepped over
      continue;
    }
    if (result == RiffResult::kNoChunk && AllZero(bytes, at, limit)) return false;
    size_t next = FindTrackHeader(bytes, at + 1, limit);
    if (next >= limit && AllZero(bytes, at, limit)) return false;
    losses.nSkippedBytes += next - at;
    reader.Seek(next);
    if (next >= limit) return false;
  }
}

}  // namespace

std::unique_ptr<CMidiEvent> CreateEventForStatus(uint8_t status) {
  if (!(status & 0x80)) return nullptr;
  switch (status & 0xF0) {
    case kStatusNoteOff:
      return std::make_unique<CMidiNote>(false, kNoVoice);
    case kStatusNoteOn:
      return std::make_unique<CMidiNote>(true, kNoVoice);
    case kStatusPolyPressure:
      return std::make_unique<CMidiPolyPressure>();
    case kStatusControl:
      return std::make_unique<CMidiControlChange>();
    case kStatusProgram:
      return std::make_unique<CMidiProgramChange>();
    case kStatusChannelPressure:
      return std::make_unique<CMidiChannelPressure>();
    case kStatusPitchBend:
      return std::make_unique<CMidiPitchBend>();
    default:
      break;
  }
  switch (status) {
    case kStatusSysEx:
    case kStatusEscape:
      return std::make_unique<CMidiSysExEvent>(status);
    case kStatusQuarterFrame:
      return std::make_unique<CMidiQuarterFrame>();
    case kStatusSongPointer:
      return std::make_unique<CMidiSongPointer>();
    case kStatusSongSelect:
      return std::make_unique<CMidiSongSelect>();
    case kStatusMeta:
      return std::make_unique<CMidiMetaEvent>();
    default:
      return std::make_unique<CMidiSystemEvent>(status);  // refuses 0xF4 and 0xF5 when it reads
  }
}

int CMidiFileHeader::Read(CMidiFile& file, RiffChunkInfo* parent) {
  auto refuse = [] { return 0; };
  CRiffReader& reader = file.Reader();
  RiffChunkInfo chunk;
  if (!DescendChunk(reader, chunk, parent)) return refuse();
  if (chunk.ckid != kChunkHeader) {
    // A first chunk other than the header is a container: the header must be inside it.
    if (parent && chunk.ckid == kChunkRiffData) *parent = chunk;
    RiffChunkInfo outer = chunk;
    if (!DescendChunk(reader, chunk, &outer)) return refuse();
  }
  m_ChunkInfo = chunk;
  if (chunk.ckid != kChunkHeader || chunk.cksize < kHeaderBytes) return refuse();
  size_t end = reader.ChunkEnd(chunk, parent);
  if (end - chunk.dwDataOffset < chunk.cksize) return refuse();  // the header runs past the file
  file.SetReadLimit(end);
  try {
    m_wFormat = file.ReadMidiWord();
    m_nAnnouncedTracks = file.ReadMidiWord();
    m_nTrackCount = uint8_t(m_nAnnouncedTracks);
    m_wDivision = file.ReadMidiWord();
  } catch (const CmmioError&) {
    return refuse();
  }
  reader.Seek(end);  // a longer header's extra bytes are not ours to read
  file.SetReadLimit(parent ? reader.ChunkEnd(*parent) : reader.Size());
  return 1;
}

int CMidiTrack::ReadMTrk(CMidiFile& file, const RiffChunkInfo* parent, MidiReadLosses& losses,
                         CTrackReadScratch* scratch) {
  std::unique_ptr<CTrackReadScratch> own;
  if (!scratch) {
    own = std::make_unique<CTrackReadScratch>();
    scratch = own.get();
  }
  CRiffReader& reader = file.Reader();
  if (!SeekTrackChunk(file, parent, losses)) return 0;
  RiffResult entered = reader.Descend(m_ChunkInfo, parent, RiffByteOrder::kBigEndian, false);
  if (entered == RiffResult::kNoChunk) return 0;
  // A stated length that runs past the file: the file was cut inside this track, or the
  // length is wrong and later tracks follow inside it. Reading stops at the end of track or
  // at a track header that stands where the next event belongs.
  bool pastEnd = entered == RiffResult::kSizePastEnd;
  size_t end = reader.ChunkEnd(m_ChunkInfo, parent);
  size_t outerEnd = parent ? reader.ChunkEnd(*parent) : reader.Size();
  file.SetReadLimit(end);
  m_dwChannelMask = 0;
  std::fill(std::begin(m_aSlotCount), std::end(m_aSlotCount), 0);
  std::fill(std::begin(m_aSlotExplicit), std::end(m_aSlotExplicit), 0);
  // Running status does not reach from one track into the next.
  file.ResetReadState();

  // A note-off closes the nearest earlier open note-on of its key and channel.
  scratch->NewTrack();
  CMidDoc* doc = GetDoc();
  bool allowOverlap = doc && doc->m_bAllowOverlap;
  bool locked = false;
  bool ended = false;
  bool nextTrackMet = false;
  while (!ended) {
    if (pastEnd && !file.HasPendingByte() && TrackHeaderAt(reader.Bytes(), reader.Tell())) {
      nextTrackMet = true;
      break;
    }
    uint32_t delta;
    uint8_t status;
    try {
      delta = file.ReadVarLen();
      status = file.ReadStatusByte();
    } catch (const CmmioError_NotRead&) {
      break;
    } catch (const CmmioError&) {
      // An over-long number, or a data byte with no status to repeat: the held-back byte
      // starts the next delta time.
      ++losses.nDamagedEvents;
      continue;
    }
    CMidiEvent* event = scratch->ReaderFor(status);
    if (!event || !event->ReadFromFile(file, status, delta)) {
      ++losses.nDamagedEvents;
      continue;
    }
    if (m_Events.IsFull()) {
      losses.bTooManyEvents = true;
      break;
    }
    uint16_t pos = event->CMidiEvent::InsertCopy(*this, false, 0);
    if (!pos) {
      losses.bTooManyEvents = true;  // memory ran out
      break;
    }
    if (!locked) locked = m_Events.Lock() > 0;  // the list is walked by node for the whole track
    CMidiEvent* stored = EventAt(pos);
    if (CMidiNote* note = AsNoteEvent(stored)) {
      if (note->IsNoteOn()) {
        if (scratch->IsWaiting(note)) losses.bOverlappingNotes = true;
        scratch->PushWaiting(note);
      } else if (CMidiNote* noteOn = scratch->PopWaiting(note)) {
        note->m_pPartner = noteOn;
        noteOn->m_pPartner = note;
      } else if (!allowOverlap) {
        // A note-off that closes nothing is not kept.
        m_Events.RemoveAt(pos);
        note->FreeSelf();
      }
      continue;
    }
    ended = stored->IsEndOfTrack();
    if (stored->IsMetaOfType(kMetaTrackName)) m_wNamePos = pos;
    if (stored->IsMetaOfType(kMetaInstrumentName)) m_wInstrumentPos = pos;
  }
  if (locked) m_Events.Unlock();
  m_nEndTime = file.RunningTime();
  // A note the track never ends sounds to the end of the track, where it now ends (a note
  // left open would neither play nor be written back whole).
  for (CMidiNote* open : scratch->Unclosed()) {
    CMidiNote off(false, open->m_nVoice);
    off.SetChannel(open->GetChannel());
    off.SetKey(open->GetKey());
    off.m_nData2 = kReleaseVelocity;
    off.m_nTime = std::max(m_nEndTime, open->AbsTime());
    CMidiEvent* last = LastEvent();
    uint16_t before = last && last->IsEndOfTrack() ? last->m_wPos : 0;
    uint16_t pos = off.CMidiEvent::InsertCopy(*this, false, before);
    auto* stored = static_cast<CMidiNote*>(EventAt(pos));
    if (!stored) continue;
    stored->m_pPartner = open;
    open->m_pPartner = stored;
    ++losses.nUnclosedNotes;
  }
  if (doc && m_nEndTime > doc->GetSongLength()) doc->SetSongLength(m_nEndTime, false, false, nullptr);
  if (pastEnd && !ended && !nextTrackMet) losses.bTrackCut = true;
  // Bytes after the end of the track inside its chunk are not read, unless a track header
  // stands among them: then the stated length was wrong and the next track starts there.
  size_t after = reader.Tell();
  size_t next = ended || nextTrackMet ? FindTrackHeader(reader.Bytes(), after, end) : end;
  reader.Seek(pastEnd ? std::min(next, after) : next);
  file.SetReadLimit(outerEnd);
  return 1;
}

namespace {

// Says that the file `name` is no MIDI file, naming it.
void RefuseAsNotMidi(const std::string& name) {
  MessageBoxId(kStrCannotOpenFile, kMbOk | kMbIconStop, 0, name, LoadString(kStrNotMidiFile));
}

// The bytes of a MIDI file; false, with the message shown, when the file is too large to be
// one or cannot be read.
bool LoadMidiBytes(const std::string& path, std::string& bytes) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > kMaxMidiFileBytes) {
    RefuseAsNotMidi(path);
    return false;
  }
  if (ec || !files::ReadWholeFile(path, bytes, ec)) {
    MessageBoxId(kStrUnableToOpen, kMbOk | kMbIconStop, 0, path);
    return false;
  }
  return true;
}

// The start of a file's data, before its tracks: the outer RIFF chunk of a RIFF MIDI file into
// riff (riff emptied and the reading back at the first byte otherwise), then the header. False,
// with the message shown, when the data is no MIDI file.
bool ReadMidiStart(CMidiFile& file, std::span<const uint8_t> bytes, const std::string& name, RiffChunkInfo& riff,
                   RiffChunkInfo*& parent, CMidiFileHeader& header) {
  parent = nullptr;
  if (bytes.empty()) {
    MessageBoxId(kStrEmptyFile, kMbOk | kMbIconStop, 0, name);
    return false;
  }
  RiffChunkInfo first;
  if (!DescendChunk(file.Reader(), first, nullptr)) {
    RefuseAsNotMidi(name);
    return false;
  }
  if (first.ckid == kFourCCRiff) {
    riff = first;
    parent = &riff;
  } else {
    riff = {};
    file.Reader().Seek(0);
  }
  if (header.Read(file, parent) != 0) return true;
  RefuseAsNotMidi(name);
  return false;
}

}  // namespace

int CMidiSong::ReadMidiFile(const std::string& path) {
  std::string bytes;
  if (!LoadMidiBytes(path, bytes)) return 0;
  return ReadMidiData({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, path);
}

namespace {

// The lines of a partial load's message, one for each kind of loss.
std::string DescribeLosses(const MidiReadLosses& losses, int announced, int found) {
  std::string lines;
  auto add = [&](const std::string& line) { lines += "\n- " + line; };
  if (losses.bTooManyTracks) add(LoadString(kStrLossTooManyTracks));
  if (losses.bTooManyEvents) add(LoadString(kStrLossTooManyEvents));
  if (losses.nDamagedEvents)
    add(FormatCount(losses.nDamagedEvents, kStrLossDamagedEventsOne, kStrLossDamagedEvents));
  if (losses.bTrackCut) add(LoadString(kStrLossTrackCut));
  if (losses.nSkippedBytes)
    add(FormatCount(int64_t(losses.nSkippedBytes), kStrLossSkippedBytesOne, kStrLossSkippedBytes));
  if (losses.nUnclosedNotes)
    add(FormatCount(losses.nUnclosedNotes, kStrLossUnclosedNotesOne, kStrLossUnclosedNotes));
  if (found < announced)
    add(FormatCount(announced, kStrLossMissingTracksOne, kStrLossMissingTracks, std::to_string(found)));
  return lines;
}

}  // namespace

int CMidiSong::ReadMidiData(std::span<const uint8_t> bytes, const std::string& name) {
  CMidDoc* doc = m_pDoc;
  uint32_t perWhole = doc->m_nTicksPerWhole[1] ? doc->m_nTicksPerWhole[1] : kDefaultTicksPerWhole;
  uint32_t snapRatio = doc->m_nSnapTicks > 0 ? perWhole / uint32_t(doc->m_nSnapTicks) : 0;

  CMidiFile file(bytes);
  file.ResetReadState();
  doc->m_nSelStart = doc->m_nSelEnd = 0;
  doc->m_nPlayTime = doc->m_nPunchIn = doc->m_nPunchOut = kNoTime;
  ReadingFile reading(doc);

  RiffChunkInfo* parent = nullptr;
  if (!ReadMidiStart(file, bytes, name, m_ChunkInfo, parent, m_Header)) {
    Clear();
    return 0;
  }
  ApplyFileDivision();
  m_dwChannelMask = 0;
  doc->m_nSongLength = 0;

  MidiReadLosses losses;
  CTrackReadScratch scratch;
  for (;;) {
    if (m_Tracks.size() >= size_t(kMaxTracks)) {
      losses.bTooManyTracks = SeekTrackChunk(file, parent, losses);
      break;
    }
    CMidiTrack* track = AppendTrack(std::make_unique<CMidiTrack>());
    if (!track->ReadMTrk(file, parent, losses, &scratch)) {
      m_Tracks.pop_back();
      break;
    }
    m_dwChannelMask |= track->m_dwChannelMask;
  }
  if (doc->m_nSongLength == 0) doc->m_nSongLength = kEmptySongLength;
  perWhole = doc->m_nTicksPerWhole[1];
  doc->m_nSnapTicks = int32_t(perWhole / (snapRatio ? snapRatio : kDefaultSnapRatio));
  m_Undo.Clear();
  m_Redo.Clear();
  // Notes that overlap on a key are the music as the file has it: the document allows them,
  // so that edits and saves keep them.
  if (losses.bOverlappingNotes) doc->m_bAllowOverlap = true;
  int found = int(m_Tracks.size());
  int announced = losses.bTooManyTracks ? 0 : m_Header.m_nAnnouncedTracks;
  if (losses.Any() || found < announced)
    MessageBoxId(kStrPartlyLoaded, kMbOk | kMbIconWarning, 0, name, DescribeLosses(losses, announced, found));
  else if (found == 0)
    MessageBoxId(kStrNoTracks, kMbOk | kMbIconInformation, 0, name);
  return 1;
}

}  // namespace vuvoze
