// Writing Standard MIDI Files and RIFF MIDI files.
//
// A song is written as it is performed: each track chunk is one walk of the event cursor that
// follows the measure map's repeats, endings and jumps. The file is built in memory and saved
// through a temporary file that replaces the old one only when it is complete.

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/event_cursor.h"
#include "midi/mid_doc.h"
#include "midi/midi_file.h"
#include "midi/midi_note.h"
#include "midi/sequencer_hooks.h"
#include "midi/smf_format.h"
#include "platform/core/files.h"
#include "platform/core/ui.h"

namespace vuvoze {
namespace {

constexpr uint8_t kEndOfTrackBytes[] = {0xFF, 0x2F, 0x00};  // after its delta time
constexpr size_t kRiffSizeOffset = 4;
constexpr size_t kRiffDataSizeOffset = 16;
constexpr uint32_t kRiffFormHeaderBytes = 8;   // "RIFF" and its size
constexpr uint32_t kRiffDataHeaderBytes = 20;  // ... "RMID", "data" and its size
constexpr int kHeaderKinds = 6;

bool IsSingleChunkMode(int mode) { return mode == kWriteFormat0 || mode == kWriteRiffFormat0; }
bool IsRiffMode(int mode) { return mode == kWriteRiffFormat0 || mode == kWriteRiffFormat1; }

// Errors that mean the file could not be created at all (rather than written).
bool CannotCreate(const std::error_code& ec) {
  return ec == std::errc::permission_denied || ec == std::errc::no_such_file_or_directory ||
         ec == std::errc::read_only_file_system || ec == std::errc::is_a_directory || ec == std::errc::not_a_directory;
}

// The channel classes (slots 0-15, 16 for events without a channel) that events use.
uint32_t ChannelClassesPresent(const CMidiSong& song) {
  uint32_t classes = 0;
  for (const auto& track : song.m_Tracks) {
    if (!track) continue;
    for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos))
      classes |= 1u << std::min<unsigned>(track->EventAt(pos)->GetChannel(), kChannelNone);
  }
  return classes;
}

// Notes sounding in the chunk being written, by the key and MIDI channel they were written
// with: how many note-ons of each are open.
class SoundingNotes {
 public:
  uint16_t& Count(uint8_t key, uint8_t channel) { return m_counts[size_t(key & 0x7F) * kSlotCount + (channel & 0x0F)]; }
  // Writes a note-off for every sounding note at time and forgets them.
  void CloseAll(CMidDoc& doc, CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t time) {
    for (int key = 0; key < 128; ++key) {
      for (int channel = 0; channel < kSlotCount; ++channel) {
        for (uint16_t& n = Count(uint8_t(key), uint8_t(channel)); n; --n) {
          CMidiChannelEvent off(kStatusNoteOff, uint8_t(key), CMidiNote::kDefaultVelocity);
          off.m_nChannel = uint8_t(channel);
          off.m_nTime = time;
          off.WriteToFile(file, runningStatus, lastTime, 0, 0);
        }
      }
    }
    if (time > doc.GetSongLength()) doc.SetSongLength(time, false, false, nullptr);
  }

 private:
  uint16_t m_counts[128 * kSlotCount] = {};
};

int32_t Clamp32(int64_t t) { return int32_t(std::clamp<int64_t>(t, INT32_MIN + 1, kMaxEventTime)); }

// How many passes of the performance reach each lyric event of the tracks. A lyric sung once
// is written with all its verses; one sung on several passes sings verse n on pass n.
std::unordered_map<const CMidiEvent*, int> CountLyricPasses(CMidiSong& song, int firstTrack, int lastTrack,
                                                            uint32_t channelMask) {
  std::unordered_map<const CMidiEvent*, int> passes;
  CMidiEventCursor cursor(&song, firstTrack, lastTrack, channelMask, 0, 0, kNoTime, 0, 0, true);
  while (cursor.MoveNext()) {
    const CMidiEvent* event = cursor.GetCurrent();
    if (event && event->IsMetaOfType(kMetaLyric)) ++passes[event];
  }
  return passes;
}

}  // namespace

int CMidiFileHeader::Write(CMidiFile& file, int mode, int trackCount) const {
  RiffChunkInfo chunk;
  chunk.ckid = kChunkHeader;
  if (!file.Writer().CreateChunk(chunk, false)) return 0;
  bool single = IsSingleChunkMode(mode);
  try {
    file.WriteMidiWord(single ? 0 : 1);
    file.WriteMidiWord(uint16_t(single ? 1 : trackCount));
    file.WriteMidiWord(m_wDivision);
  } catch (const CmmioError&) {
    return 0;
  }
  return file.AscendChunk(chunk) == 0;
}

int CMidiSong::WriteMTrk(CMidiFile& file, int firstTrack, int lastTrack, uint32_t channelMask) {
  CMidDoc& doc = *m_pDoc;
  const std::unordered_map<const CMidiEvent*, int> lyricPasses =
      CountLyricPasses(*this, firstTrack, lastTrack, channelMask);
  CMidiEventCursor cursor(this, firstTrack, lastTrack, channelMask, 0, 0, kNoTime, 0, 0, true);
  // Strict pairing, without the Overlap Notes option: a note-on of a key that sounds on its
  // channel and a note-off of one that does not are not written. With the option every note
  // is written as it stands (a file's overlapping notes turn the option on when it is read).
  bool strictPairing = !doc.m_bAllowOverlap;
  bool headerFilter = doc.m_pLinkedScore != nullptr;
  RiffChunkInfo chunk;
  chunk.ckid = kChunkTrack;
  if (!file.Writer().CreateChunk(chunk, false)) return 0;

  SoundingNotes sounding;
  uint8_t runningStatus = 0;
  int32_t lastTime = 0;
  int32_t lastNoteTime = 0;
  int32_t endTime = 0;  // where the end of the track stands, as written
  int64_t shift = 0;    // how far repeats and jumps moved the written time
  bool noteMet = false;
  bool kindMet[kHeaderKinds] = {};
  int ok = 1;
  while (cursor.MoveNext()) {
    if (cursor.m_nJumpStart != kNoTime) {
      int32_t jumpStart = cursor.m_nJumpStart;
      cursor.m_nJumpStart = kNoTime;
      if (cursor.m_nJumpShift != 0) {
        shift += cursor.m_nJumpShift;
        sounding.CloseAll(doc, file, runningStatus, lastTime, Clamp32(jumpStart - shift));
      }
    }
    CMidiEvent* event = cursor.GetCurrent();
    if (!event) continue;
    if (event->IsEndOfTrack()) {
      endTime = std::max(endTime, Clamp32(int64_t(event->AbsTime()) - Clamp32(shift - cursor.GetTimeOffset())));
      continue;
    }
    if (event->IsNote()) {
      noteMet = true;
      if (event->IsTied()) continue;
      auto* note = static_cast<CMidiNote*>(event);
      uint16_t& count = sounding.Count(note->GetOutputKey(), note->GetOutputChannel());
      if (note->IsNoteOn()) {
        if (strictPairing && count) continue;
        if (count < UINT16_MAX) ++count;
      } else {
        if (strictPairing && count == 0) continue;
        if (count) --count;
      }
    } else if (headerFilter) {
      // A score's sequence writes each header kind once, before its first note.
      int kind = event->GetMetaKind();
      if (kind > 0 && kind < kHeaderKinds) {
        if (kindMet[kind]) continue;
        kindMet[kind] = true;
      }
      if (event->IsHeaderMeta() && (noteMet || lastTime != 0)) continue;
    }
    int32_t offset = Clamp32(shift - cursor.GetTimeOffset());
    int pass = cursor.GetPassNumber(event->AbsTime());
    if (event->IsMetaOfType(kMetaLyric)) {
      const auto found = lyricPasses.find(event);
      if (found != lyricPasses.end() && found->second == 1) pass = 0;  // every verse
    }
    if (!event->WriteToFile(file, runningStatus, lastTime, offset, pass)) ok = 0;
    if (event->IsNote()) lastNoteTime = lastTime;
  }
  sounding.CloseAll(doc, file, runningStatus, lastTime, lastNoteTime);
  // The end of the track keeps its own time: the silence before it is part of the song.
  try {
    file.WriteVarLen(uint32_t(std::max<int64_t>(0, int64_t(endTime) - lastTime)));
    file.WriteMidiBlock(kEndOfTrackBytes, sizeof kEndOfTrackBytes);
  } catch (const CmmioError&) {
    return 0;
  }
  return file.AscendChunk(chunk) == 0 ? ok : 0;
}

bool CMidiSong::WriteMidiData(int mode, std::vector<uint8_t>& bytes) {
  CMidDoc* doc = m_pDoc;
  if (mode < kWriteFormat0 || mode > kWriteRiffFormat1) return false;
  // The writer walks the measure map; it must reach past the last event.
  int32_t end = GetEndTime();
  if (doc->m_MeasureMap.GetCount() == 0 || doc->m_MeasureMap.GetEndTime() <= end) {
    if (end >= doc->m_nSongLength) doc->SetSongLength(end + 1, false, false, nullptr);
    doc->RebuildMeasureMap();
  }

  CMidiFile file;
  CRiffWriter& writer = file.Writer();
  RiffChunkInfo form;
  form.ckid = kFourCCRiff;
  form.fccType = kFormRmid;
  RiffChunkInfo data;
  data.ckid = kChunkRiffData;
  if (IsRiffMode(mode) && (!writer.CreateChunk(form, true) || !writer.CreateChunk(data, false))) return false;

  m_Redo.Clear();
  m_Undo.Clear();
  StoreChannelStates();

  bool ok;
  if (IsSingleChunkMode(mode)) {
    ok = m_Header.Write(file, mode, 1) && WriteMTrk(file, 0, GetLastTrack(), kAllChannelClasses);
  } else if (m_Header.m_wFormat != 0) {
    ok = m_Header.Write(file, mode, GetTrackCount());
    for (int t = GetFirstTrack(); ok && t != kNoTrack; t = GetNextTrack(t))
      ok = WriteMTrk(file, t, t, kAllChannelClasses);
  } else {
    // A one-track song written as several tracks: the events without a channel first, then
    // one chunk per channel slot in use.
    uint32_t classes = ChannelClassesPresent(*this) | kNonChannelBit;
    int count = 0;
    for (int bit = 0; bit <= 16; ++bit) count += (classes >> bit) & 1;
    ok = m_Header.Write(file, mode, count);
    if (ok) ok = WriteMTrk(file, 0, GetLastTrack(), kNonChannelBit);
    for (int bit = 0; ok && bit < kSlotCount; ++bit)
      if (classes & (1u << bit)) ok = WriteMTrk(file, 0, GetLastTrack(), 1u << bit);
  }

  size_t length = writer.Tell();
  if (ok && IsRiffMode(mode)) {
    // The "data" chunk's size counts its bytes only; the pad byte that makes an odd chunk
    // even belongs to the form around it, whose size counts it.
    ok = writer.Patch32(kRiffDataSizeOffset, uint32_t(length - kRiffDataHeaderBytes), RiffByteOrder::kLittleEndian);
    if (ok && (length & 1)) {
      uint8_t pad = 0;
      ok = writer.Write(&pad, 1);
      ++length;
    }
    ok = ok && writer.Patch32(kRiffSizeOffset, uint32_t(length - kRiffFormHeaderBytes), RiffByteOrder::kLittleEndian);
  }
  if (ok) bytes.assign(writer.Bytes().begin(), writer.Bytes().begin() + std::ptrdiff_t(length));
  // The channel settings inserted for the file leave the song again.
  if (!m_Undo.IsEmpty()) m_Undo.UndoGroup(nullptr);
  return ok;
}

int CMidiSong::WriteMidiFile(const std::string& path, int mode) {
  std::vector<uint8_t> bytes;
  if (!WriteMidiData(mode, bytes)) {
    MessageBoxId(kStrUnableToWrite, kMbOk | kMbIconStop, 0, path,
                 std::make_error_code(std::errc::not_enough_memory).message());
    return 0;
  }
  std::error_code ec;
  bool saved = files::SaveFileAtomically(
      path, [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); }, ec);
  if (!saved) {
    MessageBoxId(CannotCreate(ec) ? kStrUnableToOpen : kStrUnableToWrite, kMbOk | kMbIconStop, 0, path, ec.message());
    return 0;
  }
  return 1;
}

}  // namespace vuvoze
