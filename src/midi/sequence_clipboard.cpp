// The sequence clipboard: the "MIDI_EDIT" block of a selection, written and read field by
// field (sequence_clipboard.h gives the layout), and Edit > Copy and Paste through the
// desktop's clipboard.
//
// Index
//   image tags and sizes        one tag per event class the clipboard carries
//   writing                     WriteMidiEditBlock, CMidiSong::CopyToClipboard
//   reading                     ReadMidiEditHeader, ReadMidiEditBlock (every length checked)
//   pasting                     CMidiSong::PasteBlock, CMidiSong::PasteFromClipboard

#include "midi/sequence_clipboard.h"

#include <algorithm>
#include <cstring>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/sequencer_hooks.h"
#include "midi/smf_format.h"
#include "midi/system_events.h"
#include "platform/core/ui.h"
#include "platform/gfx/clipboard_data.h"

namespace vuvoze {
namespace {

// ---- image tags and sizes ----

enum ClipTag : uint32_t {
  // These numbers are stored at the start of each image, so renumbering them would make blocks
  // already on a clipboard unreadable.
  kTagNone = 0,
  kTagNote = 1,
  kTagPolyPressure = 2,
  kTagControl = 3,
  kTagProgram = 4,
  kTagChannelPressure = 5,
  kTagPitchBend = 6,
  kTagSysEx = 7,
  kTagMeta = 8,
  kTagQuarterFrame = 9,
  kTagSongPointer = 10,
  kTagSongSelect = 11,
  kTagSystem = 12,
};

// The sizes count from the tag to the end of the class's own fields: a note has 26 common bytes
// and 12 of its own, 38 in all. The reader demands the exact size, so a change here changes the
// format.
constexpr uint32_t kImageChannel = 30;
constexpr uint32_t kImageNote = 38;
constexpr uint32_t kImageSysEx = 38;
constexpr uint32_t kImageMeta = 42;
constexpr uint32_t kImageSystem = 28;
// Offsets inside an image.
constexpr size_t kAtTag = 0;
// Offsets are fixed by the format and not by a C++ struct. The time at 10 is not aligned to four
// bytes, which is why fields are moved with the byte-wise helpers.
constexpr size_t kAtStatus = 8;
constexpr size_t kAtTime = 10;
constexpr size_t kAtTrack = 14;
constexpr size_t kAtPosition = 16;
constexpr size_t kAtSelection = 18;
constexpr size_t kAtLevel = 24;
constexpr size_t kAtFields = 26;
constexpr size_t kRecordSizeBytes = 4;
// A block this large is no selection the program wrote: it is refused before it is walked.
constexpr size_t kMaxBlockBytes = size_t(64) << 20;

constexpr uint32_t kStrClipboardDamaged = 24699;  // the clipboard's sequence data is damaged: %1 why

// The tag the status of an event calls for; kTagNone for a status the clipboard does not
// carry (score anchors, hairpins and dynamics ramps, which the score makes).
uint32_t TagForStatus(uint8_t status) {
  if (status < 0x80) return kTagNone;
  // The lower half of a channel status is the channel, so 0x93 and 0x90 both lead to the note tag.
  // Statuses from 0xF0 up match none of these cases and go on to the second switch.
  switch (status & 0xF0) {
    case kStatusNoteOff:
    case kStatusNoteOn:
      return kTagNote;
    case kStatusPolyPressure:
      return kTagPolyPressure;
    case kStatusControl:
      return kTagControl;
    case kStatusProgram:
      return kTagProgram;
    case kStatusChannelPressure:
      return kTagChannelPressure;
    case kStatusPitchBend:
      return kTagPitchBend;
    default:
      break;
  }
  switch (status) {
    case kStatusSysEx:
    case kStatusEscape:
      return kTagSysEx;
    case kStatusMeta:
      return kTagMeta;
    case kStatusQuarterFrame:
      return kTagQuarterFrame;
    case kStatusSongPointer:
      return kTagSongPointer;
    case kStatusSongSelect:
      return kTagSongSelect;
    case 0xF4:
    case 0xF5:
      return kTagNone;  // undefined messages
    default:
      return kTagSystem;
  }
}

// A result of 0 means the tag is unknown, and ReadMidiEditBlock refuses the block on it.
uint32_t ImageSize(uint32_t tag) {
  switch (tag) {
    case kTagNote:
      return kImageNote;
    case kTagPolyPressure:
    case kTagControl:
    case kTagProgram:
    case kTagChannelPressure:
    case kTagPitchBend:
      return kImageChannel;
    case kTagSysEx:
      return kImageSysEx;
    case kTagMeta:
      return kImageMeta;
    case kTagQuarterFrame:
    case kTagSongPointer:
    case kTagSongSelect:
    case kTagSystem:
      return kImageSystem;
    default:
      return 0;
  }
}

// The class tag of a stored event (its class and status must agree).
uint32_t TagOf(const CMidiEvent& event) {
  // AppendRecord casts by the tag without a further check, so a note or meta status on an object
  // of another class has to be turned away here.
  uint32_t tag = TagForStatus(event.m_bStatus);
  if (tag == kTagNote && !event.IsNote()) return kTagNone;
  if (tag == kTagMeta && !AsMetaEvent(&event)) return kTagNone;
  return tag;
}

// ---- little-endian fields ----

void Put16(uint8_t* at, uint16_t v) {
  at[0] = uint8_t(v);
  at[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}
uint16_t Get16(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }
uint32_t Get32(const uint8_t* at) {
  // Each byte is widened to unsigned before the shift; a top byte of 0x80 or more shifted as a
  // plain int would reach the sign bit.
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// The data that follows an image: a system-exclusive event's data, a meta event's when it is
// longer than 4 bytes.
std::span<const uint8_t> ExtraData(const CMidiEvent& event, uint32_t tag) {
  const auto* data = dynamic_cast<const CMidiDataEvent*>(&event);
  if (!data || !data->GetData()) return {};
  // A short meta event travels inside its image, so three bytes yield an empty span here and ten
  // bytes yield all ten. The span points into the event's own data and lives no longer than that.
  uint32_t length = data->DataSize();
  if (tag == kTagMeta && length <= MidiData::kInlineBytes) return {};
  return {data->GetData(), length};
}

// Appends the record of an event: size, image, extra data.
void AppendRecord(std::vector<uint8_t>& out, const CMidiEvent& event, uint32_t tag) {
  // The stored size covers the image alone, neither itself nor the data behind it; the reader
  // learns that length from the image's fields.
  const uint32_t size = ImageSize(tag);
  size_t at = out.size();
  out.resize(at + kRecordSizeBytes + size, 0);
  Put32(&out[at], size);
  // The pointer is taken after the resize, which may move the buffer. For the same reason the
  // extra data is appended last, when the image is complete.
  uint8_t* image = &out[at + kRecordSizeBytes];
  Put32(image + kAtTag, tag);
  uint8_t status = event.m_bStatus;
  // The channel is merged into the status, so a control change on channel 3 is stored as 0xB3. For
  // channel messages the reader compares this half with the channel field.
  if (status < kStatusSysEx) status = uint8_t((status & 0xF0) | (event.GetChannel() & 0x0F));
  image[kAtStatus] = status;
  Put32(image + kAtTime, uint32_t(event.AbsTime()));
  image[kAtTrack] = event.m_nTrack;
  Put16(image + kAtPosition, event.m_wPos);
  Put16(image + kAtSelection, event.m_wSelPos);
  Put16(image + kAtLevel, uint16_t(int16_t(event.GetAbsLevel())));
  uint8_t* f = image + kAtFields;
  std::span<const uint8_t> extra = ExtraData(event, tag);
  switch (tag) {
    case kTagNote: {
      const auto& note = static_cast<const CMidiNote&>(event);
      // Field bytes that are not assigned, such as f[1], keep the zero the resize gave them.
      f[0] = note.m_nChannel;
      f[2] = note.m_nData1;
      f[3] = note.m_nData2;
      f[4] = note.m_nVelocity2;
      // A half of a tie chain is pasted as a plain note.
      f[5] = uint8_t(note.m_bFlags & ~CMidiNote::kFlagTied);
      f[10] = note.m_nVoice;
      f[11] = note.m_nScalePercent;
      break;
    }
    case kTagSysEx: {
      const auto& sysex = static_cast<const CMidiSysExEvent&>(event);
      // Length and mark must agree, both zero or both not, or the reader refuses the event.
      Put32(f, sysex.GetData() ? sysex.DataSize() : 0);
      Put32(f + 4, extra.empty() ? 0 : 1);
      break;
    }
    case kTagMeta: {
      const auto& meta = static_cast<const CMidiMetaEvent&>(event);
      uint32_t length = meta.GetData() ? meta.DataSize() : 0;
      f[0] = meta.m_nType;
      Put32(f + 2, length);
      // The mark is set only for data longer than the inline limit; shorter data is copied into
      // the image at f + 10 and nothing follows.
      Put32(f + 6, extra.empty() ? 0 : 1);
      if (length && length <= MidiData::kInlineBytes) std::memcpy(f + 10, meta.GetData(), length);
      break;
    }
    case kTagQuarterFrame: {
      const auto& frame = static_cast<const CMidiQuarterFrame&>(event);
      // Three bits of type and four of value share a byte: type 5 with value 9 gives 0x59, which
      // the reader splits back into the two.
      f[0] = uint8_t((frame.m_nMessageType & 0x07) << 4 | (frame.m_nValue & 0x0F));
      break;
    }
    case kTagSongPointer: {
      const auto& pointer = static_cast<const CMidiSongPointer&>(event);
      f[0] = pointer.m_nLow;
      f[1] = pointer.m_nHigh;
      break;
    }
    case kTagSongSelect:
      f[0] = static_cast<const CMidiSongSelect&>(event).m_nSong;
      break;
    case kTagSystem:
      break;
    default: {  // the channel messages
      const auto& channel = static_cast<const CMidiChannelEvent&>(event);
      f[0] = channel.m_nChannel;
      f[2] = channel.m_nData1;
      f[3] = channel.m_nData2;
      break;
    }
  }
  out.insert(out.end(), extra.begin(), extra.end());
}

// The grid point of a time counted from the start of its measure (the time itself outside the
// measure map).
int32_t SnapInMeasure(const CMidDoc& doc, int32_t time) {
  int measure = doc.m_MeasureMap.FindMeasure(time, 0);
  int32_t origin = measure < 0 ? time : doc.m_MeasureMap.GetMeasureStart(measure);
  return doc.RoundToGrid(time, origin, 0);
}

// The events a copy writes, in the order it writes them: the selection list from its head,
// each note-on followed at once by its note-off; a note-off of a pair only in that place.
std::vector<CMidiEvent*> EventsToCopy(CMidiSong& song) {
  std::vector<CMidiEvent*> events;
  // GetNext moves the position on by itself, so the continue statements below cannot stall the
  // walk.
  for (uint16_t pos = song.m_Selection.GetHeadPosition(); pos;) {
    auto* event = static_cast<CMidiEvent*>(song.m_Selection.GetNext(pos));
    if (!event || TagOf(*event) == kTagNone) continue;
    // Its note-on brings it along two lines further down; taken here as well, it would be written
    // twice. A note-off without a note-on is written as it stands.
    if (event->IsNoteOff() && event->GetNoteOn()) continue;
    events.push_back(event);
    if (CMidiEvent* off = event->GetNoteOff(); off && TagOf(*off) == kTagNote) events.push_back(off);
  }
  return events;
}

// ---- reading ----

// Reads field by field from a span; every read checks the room left.
class BlockReader {
 public:
  // Keeps a view and no copy, so the bytes have to outlive the reader and the pointers that Take
  // returns.
  explicit BlockReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
  size_t Left() const { return m_bytes.size() - m_at; }
  const uint8_t* Take(size_t n) {
    // The request is compared with what is left and not added to the position, so a huge length
    // cannot wrap around. The position never passes the end, and a refused request does not move
    // it.
    if (n > Left()) return nullptr;
    const uint8_t* at = m_bytes.data() + m_at;
    m_at += n;
    return at;
  }

 private:
  std::span<const uint8_t> m_bytes;
  size_t m_at = 0;
};

// The result is false throughout, so a caller can return it directly. The reason may be null when
// the caller does not want it.
bool Fail(std::string* reason, const std::string& why) {
  if (reason) *reason = why;
  return false;
}

// Builds the event of one image; nullptr and the reason when the image does not hold one.
std::unique_ptr<CMidiEvent> EventFromImage(const uint8_t* image, uint32_t tag, BlockReader& reader,
                                           std::string* reason) {
  const uint8_t status = image[kAtStatus];
  // The object is created from the status but cast by the tag, so the two must agree: a control
  // tag with status 0x91 is refused before any cast.
  if (TagForStatus(status) != tag) {
    Fail(reason, "an event's status does not belong to its class");
    return nullptr;
  }
  const int32_t time = int32_t(Get32(image + kAtTime));
  // The field is stored unsigned, so values from 0x80000000 up arrive here as negative times and
  // are refused.
  if (time < 0 || time > kMaxEventTime) {
    Fail(reason, "an event's time is out of range");
    return nullptr;
  }
  const uint8_t* f = image + kAtFields;
  std::unique_ptr<CMidiEvent> event = CreateEventForStatus(status);
  if (!event) {
    Fail(reason, "an event of an unknown kind");
    return nullptr;
  }
  // Takes the data behind the image and so moves the reader to the next record; it therefore has
  // to be called just when the mark says that data follows.
  auto dataBlock = [&](CMidiDataEvent& data, uint32_t length, bool follows) -> bool {
    if (!follows) return true;
    const uint8_t* bytes = reader.Take(length);
    if (!bytes) return Fail(reason, "an event's data runs past the end of the block");
    if (!data.m_Data.Assign(bytes, length)) return Fail(reason, "not enough memory for an event's data");
    return true;
  };
  switch (tag) {
    case kTagNote: {
      auto& note = static_cast<CMidiNote&>(*event);
      if (f[0] > 15 || f[2] > 127 || f[3] > 127 || f[4] > 127) {
        Fail(reason, "a note's channel, key or velocity is out of range");
        return nullptr;
      }
      note.m_bStatus = status & 0xF0;
      note.m_nChannel = f[0];
      note.m_nData1 = f[2];
      note.m_nData2 = f[3];
      note.m_nVelocity2 = f[4];
      // Only the three flags named here are taken over; other bits of the byte, the tie flag among
      // them, are dropped.
      note.m_bFlags = uint8_t(f[5] & (CMidiNote::kFlagNoteOn | CMidiNote::kFlagScaled | CMidiNote::kFlagAccent));
      note.m_nVoice = f[10];
      note.m_nScalePercent = f[11];
      break;
    }
    case kTagSysEx: {
      auto& sysex = static_cast<CMidiSysExEvent&>(*event);
      const uint32_t length = Get32(f);
      const bool follows = Get32(f + 4) != 0;
      // The length comes from the block and is held against the mark before any data is taken.
      if (follows != (length != 0)) {
        Fail(reason, "a system-exclusive event's data mark does not match its length");
        return nullptr;
      }
      if (!dataBlock(sysex, length, follows)) return nullptr;
      break;
    }
    case kTagMeta: {
      auto& meta = static_cast<CMidiMetaEvent&>(*event);
      meta.m_nType = f[0];
      if (meta.m_nType > 0x7F) {
        Fail(reason, "a meta event's type is out of range");
        return nullptr;
      }
      const uint32_t length = Get32(f + 2);
      const bool follows = Get32(f + 6) != 0;
      // The mark must be the one the writer would have set: length 3 without a mark, length 12
      // with one. This also bounds the copy below, which without a mark reads at most the inline
      // bytes inside the image.
      if (follows != (length > MidiData::kInlineBytes)) {
        Fail(reason, "a meta event's data mark does not match its length");
        return nullptr;
      }
      if (follows) {
        if (!dataBlock(meta, length, true)) return nullptr;
      } else {
        meta.m_Data.Assign(f + 10, length);
      }
      break;
    }
    case kTagQuarterFrame: {
      auto& frame = static_cast<CMidiQuarterFrame&>(*event);
      if (f[0] > 0x7F) {
        Fail(reason, "a data byte is out of range");
        return nullptr;
      }
      frame.m_nMessageType = f[0] >> 4;
      frame.m_nValue = f[0] & 0x0F;
      break;
    }
    case kTagSongPointer: {
      auto& pointer = static_cast<CMidiSongPointer&>(*event);
      if (f[0] > 0x7F || f[1] > 0x7F) {
        Fail(reason, "a data byte is out of range");
        return nullptr;
      }
      pointer.m_nLow = f[0];
      pointer.m_nHigh = f[1];
      break;
    }
    case kTagSongSelect:
      if (f[0] > 0x7F) {
        Fail(reason, "a data byte is out of range");
        return nullptr;
      }
      static_cast<CMidiSongSelect&>(*event).m_nSong = f[0];
      break;
    case kTagSystem:
      // One tag stands for several statuses, so the exact status has to come from the image.
      event->m_bStatus = status;
      break;
    default: {
      auto& channel = static_cast<CMidiChannelEvent&>(*event);
      // The channel is held twice, in the status and in its own field, and a difference between
      // them marks a damaged image. The event itself keeps the status with its lower half cleared.
      if (f[0] > 15 || f[2] > 127 || f[3] > 127 || (status & 0x0F) != f[0]) {
        Fail(reason, "a channel message's channel or data is out of range");
        return nullptr;
      }
      channel.m_bStatus = status & 0xF0;
      channel.m_nChannel = f[0];
      channel.m_nData1 = f[2];
      channel.m_nData2 = f[3];
      break;
    }
  }
  event->m_nTime = time;
  // The detour through int16_t restores the sign: 0xFFFF becomes -1. The track is not set on the
  // event; the record carries it, since pasting decides the destination.
  event->m_nLevel = int16_t(Get16(image + kAtLevel));
  return event;
}

// A tempo, metre or key: at a time only one of each kind is in force, so a pasted one
// replaces the one of its kind it lands on (two copies of one song pasted over each other
// would otherwise hold every such event twice).
bool IsTimeSettingMeta(const CMidiEvent& event) {
  return event.IsMetaOfType(kMetaTempo) || event.IsMetaOfType(kMetaTimeSignature) ||
         event.IsMetaOfType(kMetaKeySignature);
}

// Deletes (with undo records) the track's events of the pasted event's kind at its time,
// except those this paste has inserted itself.
void RemoveSameSetting(CMidiTrack& track, const CMidiEvent& pasted, const std::vector<uint32_t>& inserted) {
  const auto* meta = AsMetaEvent(&pasted);
  if (!meta) return;
  // Gathered first and deleted afterwards, because deleting changes the list that is being walked.
  std::vector<CMidiEvent*> same;
  for (uint16_t pos = track.m_Events.GetHeadPosition(); pos; pos = track.m_Events.NextPosition(pos)) {
    CMidiEvent* event = track.EventAt(pos);
    if (!event || event->AbsTime() != pasted.AbsTime() || !event->IsMetaOfType(meta->m_nType)) continue;
    // Sparing this paste's own events lets a block that holds two settings of one kind at one time
    // keep both.
    if (std::find(inserted.begin(), inserted.end(), event->GetIdentity()) == inserted.end()) same.push_back(event);
  }
  for (CMidiEvent* event : same) event->DeleteFromTrack(&track, false, nullptr);
}

}  // namespace

// ---- writing ----

std::vector<uint8_t> WriteMidiEditBlock(CMidiSong& song, int32_t reference) {
  const CMidDoc& doc = *song.m_pDoc;
  std::vector<CMidiEvent*> events = EventsToCopy(song);
  MidiEditHeader head;
  // With no event on a track the lowest stays at kNoTrack and the highest at 0.
  int8_t lowest = int8_t(kNoTrack), highest = 0;
  int32_t earliest = kNoTime, latest = kNoTime;
  for (CMidiEvent* event : events) {
    if (event->m_nTrack != kNoTrack) {
      lowest = std::min(lowest, int8_t(event->m_nTrack));
      highest = std::max(highest, int8_t(event->m_nTrack));
    }
    int32_t t = event->AbsTime();
    // This works because kNoTime lies above the event times, so the first event replaces it. The
    // maximum needs an explicit test for the same reason.
    earliest = std::min(earliest, t);
    latest = latest == kNoTime ? t : std::max(latest, t);
  }
  head.nCount = int32_t(events.size());
  head.nLowestTrack = uint8_t(lowest);
  head.nHighestTrack = uint8_t(highest);
  if (!events.empty()) {
    head.nFirst = SnapInMeasure(doc, earliest);
    head.nLast = SnapInMeasure(doc, latest);
    // Without a given reference the first event's grid point is used, so a paste puts that point
    // at the target time and keeps the distance of events lying off the grid.
    head.nReference = reference == kNoTime ? head.nFirst : reference;
  } else {
    head.nReference = reference;
  }
  std::vector<uint8_t> out(MidiEditHeader::kBytes, 0);
  Put32(&out[0], uint32_t(head.nCount));
  Put32(&out[4], uint32_t(head.nReference));
  Put32(&out[8], uint32_t(head.nFirst));
  Put32(&out[12], uint32_t(head.nLast));
  // The two tracks take one byte each: lowest 2 and highest 5 make 0x0502, stored as 2 and then 5,
  // which the reader takes back from bytes 16 and 17.
  Put16(&out[16], uint16_t(head.nLowestTrack | head.nHighestTrack << 8));
  for (CMidiEvent* event : events) AppendRecord(out, *event, TagOf(*event));
  return out;
}

int CMidiSong::CopyToClipboard(int32_t reference) {
  // An empty selection is written too, as a header with a count of 0.
  std::vector<uint8_t> block = WriteMidiEditBlock(*this, reference);
  return PutClipboardData(kMidiEditMimeType, block) ? 1 : 0;
}

// ---- reading ----

bool ReadMidiEditHeader(std::span<const uint8_t> bytes, MidiEditHeader& header) {
  if (bytes.size() < MidiEditHeader::kBytes) return false;
  MidiEditHeader head;
  head.nCount = int32_t(Get32(&bytes[0]));
  head.nReference = int32_t(Get32(&bytes[4]));
  head.nFirst = int32_t(Get32(&bytes[8]));
  head.nLast = int32_t(Get32(&bytes[12]));
  head.nLowestTrack = bytes[16];
  head.nHighestTrack = bytes[17];
  // Each record takes at least its size and the smallest image.
  const size_t room = (bytes.size() - MidiEditHeader::kBytes) / (kRecordSizeBytes + kImageSystem);
  // The smallest record takes 4 + 28 = 32 bytes, so 100 bytes behind the header can hold 3 at
  // most. This bounds the memory ReadMidiEditBlock reserves from the count.
  if (head.nCount < 0 || size_t(head.nCount) > room) return false;
  // The times are checked only when there are events, since an empty block has no first or last
  // one.
  if (head.nCount > 0 && (head.nFirst < 0 || head.nLast < head.nFirst || head.nReference < 0)) return false;
  header = head;
  return true;
}

bool ReadMidiEditBlock(std::span<const uint8_t> bytes, MidiEditBlock& block, std::string* reason) {
  // Emptied at once and filled only at the end, so after a failure the caller holds an empty block
  // and never half of one.
  block = MidiEditBlock();
  if (bytes.size() > kMaxBlockBytes) return Fail(reason, "the block is larger than any selection");
  MidiEditHeader head;
  if (!ReadMidiEditHeader(bytes, head)) return Fail(reason, "the head of the block is damaged");
  BlockReader reader(bytes.subspan(MidiEditHeader::kBytes));
  MidiEditBlock read;
  read.header = head;
  read.records.reserve(size_t(head.nCount));
  for (int32_t i = 0; i < head.nCount; ++i) {
    const uint8_t* sizeField = reader.Take(kRecordSizeBytes);
    if (!sizeField) return Fail(reason, "the block ends before its last event");
    const uint32_t size = Get32(sizeField);
    // The minimum guarantees that the tag and the other common fields can be read before the class
    // is known.
    const uint8_t* image = size >= kImageSystem ? reader.Take(size) : nullptr;
    if (!image) return Fail(reason, "an event's image is cut or too small");
    const uint32_t tag = Get32(image + kAtTag);
    if (ImageSize(tag) == 0) return Fail(reason, "an event of an unknown class");
    // The field offsets used by EventFromImage depend on this equality: a note reads up to byte 37
    // of its 38.
    if (ImageSize(tag) != size) return Fail(reason, "an event's image has the wrong size for its class");
    std::unique_ptr<CMidiEvent> event = EventFromImage(image, tag, reader, reason);
    if (!event) return false;
    read.records.push_back({std::move(event), int8_t(image[kAtTrack])});
  }
  // Bytes left over mean that the count and the records disagree, so the block is refused even
  // though its events could be read.
  if (reader.Left() != 0) return Fail(reason, "bytes follow the last event");
  block = std::move(read);
  return true;
}

// ---- pasting ----

int CMidiSong::PasteBlock(const MidiEditBlock& block, int target, int32_t time, int offset) {
  CMidDoc& doc = *m_pDoc;
  if (time == kNoTime) time = doc.m_nSelStart;
  time = doc.SnapTime(std::max(time, 0));
  uint8_t lowestSelected = 0;
  // Asked before ResetSelection, which deselects the tracks and would leave nothing to find.
  const int selectedTracks = GetSelectedTrackRange(&lowestSelected, nullptr);
  CMidiTrack* targetTrack = target != kNoTrack ? GetTrack(target) : nullptr;
  const int g = int8_t(block.header.nLowestTrack);
  int o = offset;
  // An offset that would bring the lowest source track below 1 is replaced. With lowest track 2,
  // offset -3 and no target, a lowest selected track 4 gives a shift of 2, so track 2 lands on 4.
  // With a target or no selected track the shift is 0.
  if (g + offset < 1) o = !targetTrack && selectedTracks > 0 ? int(lowestSelected) - g : 0;

  doc.BeginUndoGroup();
  ResetSelection(nullptr);
  // The old value is kept and put back, so a caller that already holds notifications keeps holding
  // them.
  const bool wasHolding = doc.m_bHoldNotify;
  doc.m_bHoldNotify = true;
  const int32_t oldLength = doc.GetSongLength();
  // With reference 960 and paste time 1920 the shift is 960, and an event at 1000 moves to 1960.
  // The sum is made in 64 bits and clamped, so it cannot overflow the event's time.
  const int64_t delta = int64_t(time) - block.header.nReference;
  bool tracksMade = false;
  bool keysCopied = false;
  std::vector<uint32_t> inserted;

  for (const MidiEditRecord& record : block.records) {
    // The block is const and keeps its events; changing a clone lets the same block be pasted
    // again.
    std::unique_ptr<CMidiObject> clone(record.pEvent->Clone());
    auto* event = dynamic_cast<CMidiEvent*>(clone.get());
    if (!event) continue;
    event->ResetLinks();
    event->m_nTime = int32_t(std::clamp<int64_t>(int64_t(event->m_nTime) + delta, 0, kMaxEventTime));
    const int source = record.nTrack;
    const int dest = (targetTrack ? target : source) + o;
    if (event->IsEndOfTrack()) continue;
    // Tempo and metre are pasted only when the computed destination is track 0; a key signature
    // may go to other tracks.
    if ((event->IsMetaOfType(kMetaTempo) || event->IsMetaOfType(kMetaTimeSignature)) && dest != 0) continue;
    // An event that had no track can only go to an explicit target.
    if (dest >= kMaxTracks || (source == int8_t(kNoTrack) && !targetTrack)) continue;
    if (dest >= 0 && size_t(dest) >= m_Tracks.size()) {
      // Fills the gap up to the destination: with three tracks and destination 5, indexes 3, 4 and
      // 5 are added.
      for (int index = int(m_Tracks.size()); index <= dest; ++index)
        if (AddTrack(true, index, false, true) != kNoTrack) tracksMade = true;
    }
    CMidiTrack* track = targetTrack ? targetTrack : GetTrack(dest);
    if (!track) continue;
    event->m_nTrack = uint8_t(track->m_nIndex);
    const uint8_t channel = event->GetChannel();
    CMidiTrack* from = GetTrack(source);
    // The slot key is taken over only while the destination has no events on that channel, so
    // events already there keep their setting. The count has to be made before the insertion below
    // adds one.
    if (dest != source && channel < kChannelNone && from && track->CountSlotEvents(channel, true) == 0 &&
        track->m_aSlotKey[channel] != from->m_aSlotKey[channel]) {
      track->m_aSlotKey[channel] = from->m_aSlotKey[channel];
      keysCopied = true;
    }
    if (IsTimeSettingMeta(*event)) RemoveSameSetting(*track, *event, inserted);
    uint16_t pos = event->InsertCopy(*track, false, 0);
    // Insertion stores a copy, so the undo record and the identity are taken from the stored event
    // and not from the clone. A refused insertion gives no event and is skipped.
    CMidiEvent* stored = track->EventAt(pos);
    if (!stored) continue;
    stored->RecordInsertion();
    inserted.push_back(stored->GetIdentity());
  }

  // Into time order: every pasted event at its place, until a pass moves nothing.
  auto live = [](uint32_t id) -> CMidiEvent* {
    // Identities are kept in place of pointers because later steps may remove a pasted event. An
    // identity counts as live only if its track still holds that very event at its recorded
    // position.
    CMidiEvent* event = FindEventById(id);
    CMidiTrack* track = event ? event->GetTrack() : nullptr;
    return track && track->EventAt(event->m_wPos) == event ? event : nullptr;
  };
  for (bool moved = true; moved;) {
    moved = false;
    // The reorder call stands before the "or", so it runs even when an earlier event of the pass
    // has already moved.
    for (uint32_t id : inserted)
      if (CMidiEvent* event = live(id)) moved = event->GetTrack()->ReorderEvent(event->m_wPos, true) || moved;
  }
  // Done once the order has settled, and once for a pair, by its note-on. Resolving may remove
  // events, which is why live is asked again for each.
  for (uint32_t id : inserted) {
    CMidiEvent* event = live(id);
    if (event && event->IsNoteOn() && event->GetPartner()) event->GetTrack()->ResolveNoteOverlaps(event->m_wPos);
  }
  std::vector<CMidiEvent*> pasted;
  for (uint32_t id : inserted) {
    CMidiEvent* event = live(id);
    pasted.push_back(event);
    // A paired note-off is left to the selection of its note-on.
    if (event && !(event->IsNoteOff() && event->GetNoteOn())) event->Select(true, false, nullptr);
  }
  doc.EndUndoGroup();
  doc.m_bHoldNotify = wasHolding;

  const size_t kSmallPaste = 100;
  // Up to 99 events that leave the length and the tracks as they were are reported singly;
  // otherwise the views get the song length hint, which names no events.
  if (doc.GetSongLength() == oldLength && pasted.size() < kSmallPaste && !tracksMade) {
    CMidUpdateHint hint;
    hint.m_nTrack = uint8_t(target);
    hint.m_Events = std::move(pasted);
    doc.UpdateViews(nullptr, kHintEventsInserted, &hint);
  } else {
    doc.UpdateViews(nullptr, kHintSongLength, nullptr);
  }
  if ((tracksMade || keysCopied) && !doc.m_bHoldNotify) SequencerHooks().NotifyTransport(doc, kNotifyTracksChanged, 0);
  doc.SetModifiedFlag(true);
  return 1;
}

bool ReadClipboardBlock(MidiEditBlock& block) {
  std::vector<uint8_t> bytes;
  // No data on the clipboard is an ordinary case and ends without a message; only data that cannot
  // be read is reported, with the reason from the reader.
  if (!GetClipboardData(kMidiEditMimeType, bytes) || bytes.empty()) return false;
  std::string reason;
  if (ReadMidiEditBlock(bytes, block, &reason)) return true;
  MessageBoxId(kStrClipboardDamaged, kMbOk | kMbIconStop, 0, reason);
  return false;
}

int CMidiSong::PasteFromClipboard(int target, int32_t time, int offset) {
  MidiEditBlock block;
  // Nothing has been changed in the song at this point, because the block is read completely
  // before pasting starts.
  if (!ReadClipboardBlock(block)) return 0;
  return PasteBlock(block, target, time, offset);
}

bool ReadClipboardHeader(MidiEditHeader& header) {
  std::vector<uint8_t> bytes;
  // Checks the header alone, so true does not mean that the records behind it can be read.
  return GetClipboardData(kMidiEditMimeType, bytes) && ReadMidiEditHeader(bytes, header);
}

bool ClipboardHasMidiEdit() { return ClipboardHasData(kMidiEditMimeType); }

}  // namespace vuvoze
