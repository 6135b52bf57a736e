// Reading Standard MIDI Files and RIFF MIDI files ("RIFF" form "RMID" holding a "data"
// chunk with the Standard MIDI File).
//
// The reader trusts no length of the file: the header and every chunk are read within their
// stated lengths, clamped to what the file (and the RIFF "data" chunk) really holds; chunks
// other than tracks are stepped over; bytes after the end of a track are ignored. A damaged
// event is dropped and reading goes on with the bytes after it. More tracks or events than a
// sequence keeps are reported as a partial load.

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
#include "platform/core/files.h"
#include "platform/core/ui.h"

namespace vuvoze {
namespace {

constexpr int kPairingSlots = 128 * kSlotCount;  // one stack of open note-ons per key and channel
constexpr uint32_t kDefaultSnapRatio = 8;        // an eighth note when the grid was off
constexpr int32_t kEmptySongLength = 100000;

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

// The event objects that read the events of a track: one per status byte met, made once and
// reset from a pristine copy before each event (a stored event is always a copy of it).
class EventReaders {
 public:
  CMidiEvent* For(uint8_t status) {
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

 private:
  struct Slot {
    std::unique_ptr<CMidiEvent> pristine;
    std::unique_ptr<CMidiEvent> reader;
  };
  Slot m_slots[256];
};

// True when a track chunk follows (the chunks before it stepped over).
bool TrackChunkFollows(CRiffReader& reader, const RiffChunkInfo* parent) {
  size_t saved = reader.Tell();
  RiffChunkInfo chunk;
  bool found = false;
  while (!found && DescendChunk(reader, chunk, parent)) {
    found = chunk.ckid == kChunkTrack;
    reader.Ascend(chunk, parent, false);
  }
  reader.Seek(saved);
  return found;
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
  auto refuse = [] {
    MessageBoxId(kStrNotMidiFile, kMbOk | kMbIconStop);
    return 0;
  };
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
    m_nTrackCount = uint8_t(file.ReadMidiWord());
    m_wDivision = file.ReadMidiWord();
  } catch (const CmmioError&) {
    return refuse();
  }
  reader.Seek(end);  // a longer header's extra bytes are not ours to read
  file.SetReadLimit(parent ? reader.ChunkEnd(*parent) : reader.Size());
  return 1;
}

int CMidiTrack::ReadMTrk(CMidiFile& file, const RiffChunkInfo* parent, bool* cutShort) {
  CRiffReader& reader = file.Reader();
  for (;;) {
    RiffChunkInfo chunk;
    if (!DescendChunk(reader, chunk, parent)) return 0;
    if (chunk.ckid == kChunkTrack) {
      m_ChunkInfo = chunk;
      break;
    }
    reader.Ascend(chunk, parent, false);  // not a track: stepped over by its length
  }
  size_t end = reader.ChunkEnd(m_ChunkInfo, parent);
  size_t outerEnd = parent ? reader.ChunkEnd(*parent) : reader.Size();
  file.SetReadLimit(end);
  m_dwChannelMask = 0;
  std::fill(std::begin(m_aSlotCount), std::end(m_aSlotCount), 0);
  std::fill(std::begin(m_aSlotExplicit), std::end(m_aSlotExplicit), 0);
  // Running status does not reach from one track into the next.
  file.ResetReadState();

  // Note-ons waiting for their note-off, per key and channel, the latest on top: a note-off
  // closes the nearest earlier open note-on of its key and channel.
  std::vector<std::vector<CMidiNote*>> open(kPairingSlots);
  CMidDoc* doc = GetDoc();
  bool allowOverlap = doc && doc->m_bAllowOverlap;
  EventReaders readers;
  bool locked = false;
  for (bool ended = false; !ended;) {
    uint32_t delta;
    uint8_t status;
    try {
      delta = file.ReadVarLen();
      status = file.ReadStatusByte();
    } catch (const CmmioError_NotRead&) {
      break;
    } catch (const CmmioError&) {
      continue;  // a held-back data byte starts the next delta time
    }
    CMidiEvent* event = readers.For(status);
    if (!event || !event->ReadFromFile(file, status, delta)) continue;
    if (m_Events.IsFull()) {
      if (cutShort) *cutShort = true;
      break;
    }
    uint16_t pos = event->CMidiEvent::InsertCopy(*this, false, 0);
    if (!pos) {
      if (cutShort) *cutShort = true;  // memory ran out
      break;
    }
    if (!locked) locked = m_Events.Lock() > 0;  // the list is walked by node for the whole track
    CMidiEvent* stored = EventAt(pos);
    if (CMidiNote* note = AsNoteEvent(stored)) {
      std::vector<CMidiNote*>& waiting = open[size_t(note->GetKey() & 0x7F) * kSlotCount + note->GetChannel()];
      if (note->IsNoteOn()) {
        waiting.push_back(note);
      } else if (!waiting.empty()) {
        note->m_pPartner = waiting.back();
        waiting.back()->m_pPartner = note;
        waiting.pop_back();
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
  if (doc && m_nEndTime > doc->GetSongLength()) doc->SetSongLength(m_nEndTime, false, false, nullptr);
  reader.Seek(end);  // whatever follows the end of the track inside its chunk is ignored
  file.SetReadLimit(outerEnd);
  return 1;
}

int CMidiSong::ReadMidiFile(const std::string& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  std::string bytes;
  if (!ec && size > kMaxMidiFileBytes) {
    MessageBoxId(kStrNotMidiFile, kMbOk | kMbIconStop);
    return 0;
  }
  if (ec || !files::ReadWholeFile(path, bytes, ec)) {
    MessageBoxId(kStrUnableToOpen, kMbOk | kMbIconStop, 0, path);
    return 0;
  }
  return ReadMidiData({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, path);
}

int CMidiSong::ReadMidiData(std::span<const uint8_t> bytes, const std::string& name) {
  CMidDoc* doc = m_pDoc;
  uint32_t perWhole = doc->m_nTicksPerWhole[1] ? doc->m_nTicksPerWhole[1] : kDefaultTicksPerWhole;
  uint32_t snapRatio = doc->m_nSnapTicks > 0 ? perWhole / uint32_t(doc->m_nSnapTicks) : 0;

  CMidiFile file(bytes);
  file.ResetReadState();
  doc->m_nSelStart = doc->m_nSelEnd = 0;
  doc->m_nPlayTime = doc->m_nPunchIn = doc->m_nPunchOut = kNoTime;
  ReadingFile reading(doc);

  RiffChunkInfo first;
  if (!DescendChunk(file.Reader(), first, nullptr)) return 0;
  RiffChunkInfo* parent = nullptr;
  if (first.ckid == kFourCCRiff) {
    m_ChunkInfo = first;
    parent = &m_ChunkInfo;
  } else {
    m_ChunkInfo = {};
    file.Reader().Seek(0);
  }
  if (!m_Header.Read(file, parent)) {
    Clear();
    return 0;
  }
  ApplyFileDivision();
  m_dwChannelMask = 0;
  doc->m_nSongLength = 0;

  bool partial = false;
  for (;;) {
    if (m_Tracks.size() >= size_t(kMaxTracks)) {
      partial = TrackChunkFollows(file.Reader(), parent);
      break;
    }
    CMidiTrack* track = AppendTrack(std::make_unique<CMidiTrack>());
    bool cut = false;
    if (!track->ReadMTrk(file, parent, &cut)) {
      m_Tracks.pop_back();
      break;
    }
    partial = partial || cut;
    m_dwChannelMask |= track->m_dwChannelMask;
  }
  if (doc->m_nSongLength == 0) doc->m_nSongLength = kEmptySongLength;
  perWhole = doc->m_nTicksPerWhole[1];
  doc->m_nSnapTicks = int32_t(perWhole / (snapRatio ? snapRatio : kDefaultSnapRatio));
  m_Undo.Clear();
  m_Redo.Clear();
  if (partial) MessageBoxId(kStrPartlyLoaded, kMbOk | kMbIconWarning, 0, name);
  return 1;
}

}  // namespace vuvoze
