/*
 * Stores, reads, writes and interprets the events that carry a block of bytes: system exclusive
 * and meta events. MidiData keeps the bytes, inline when few and on the heap when many, and the
 * other code reaches them through Bytes and Length. Reading fills the block from the file and
 * gives 0 on failure with the data freed. Writing may first replace the bytes, choosing one verse
 * of a lyric or working out the tempo a score's relative mark stands for. The remaining methods
 * decode the same bytes for playback, matching and the columns of a list.
 */
#include "midi/data_events.h"

#include <algorithm>
#include <cstring>

#include "midi/mid_doc.h"
#include "midi/midi_file.h"

namespace vuvoze {
namespace {

constexpr int kVerseColumnLast = 8;  // lyrics show verses 1-4 in columns 5-8
constexpr int kFirstValueColumn = 5;
constexpr int kDataColumnBase = 4;  // one column per data byte from column 5
constexpr uint8_t kUnderscore = '_';
constexpr int32_t kRelativeTempoLevel = -1;
// Values up to this one on the relative level are marks, not microseconds.
constexpr uint32_t kLastRelativeTempo = 3;
constexpr uint32_t kScaledRelativeTempo = 2;
constexpr uint32_t kShortTempo = 0x89000000;
constexpr uint32_t kShortTimeSignature = 0x93000000;
constexpr uint32_t kShortLyric = 0x9F000000;

bool LinkedToScore(const CMidDoc* doc) { return doc && doc->m_pLinkedScore; }

}  // namespace

// --- MidiData ---

MidiData::MidiData(const MidiData& other) { *this = other; }

MidiData& MidiData::operator=(const MidiData& other) {
  if (this == &other) return *this;
  // The copy is made before the members change, so a failed allocation leaves this object as it
  // was.
  std::unique_ptr<uint8_t[]> heap;
  if (other.m_pHeap) {
    heap.reset(new uint8_t[other.m_nLength]);  // bad_alloc reaches the copier (Clone gives none)
    std::memcpy(heap.get(), other.m_pHeap.get(), other.m_nLength);
  }
  m_pHeap = std::move(heap);
  m_nLength = other.m_nLength;
  std::memcpy(m_aInline, other.m_aInline, kInlineBytes);
  return *this;
}

const uint8_t* MidiData::Bytes() const {
  if (m_nLength == 0) return nullptr;
  // The length alone decides where the bytes are, so whoever changes it must also move them across
  // the inline limit.
  return m_nLength <= kInlineBytes ? m_aInline : m_pHeap.get();
}

uint8_t* MidiData::Bytes() { return const_cast<uint8_t*>(static_cast<const MidiData*>(this)->Bytes()); }

// Old contents are dropped first and the new bytes start as zeros. When the heap fails, the length
// stays set while Bytes gives null, which is why readers here test the pointer as well as the
// length.
bool MidiData::Alloc(uint32_t length) {
  Free();
  m_nLength = length;
  if (length <= kInlineBytes) return true;
  m_pHeap.reset(new (std::nothrow) uint8_t[length]());
  return m_pHeap != nullptr;
}

// The source must not lie in this object's own data, since Alloc frees that first. A null source
// leaves the block zeroed at the given length.
bool MidiData::Assign(const uint8_t* bytes, uint32_t length) {
  if (!Alloc(length)) return false;
  if (bytes && length) std::memcpy(Bytes(), bytes, length);
  return true;
}

void MidiData::Free() {
  m_pHeap.reset();
  m_nLength = 0;
  std::memset(m_aInline, 0, kInlineBytes);
}

void MidiData::Truncate(uint32_t length) {
  if (length >= m_nLength) return;
  // A block that shrinks to the inline size has to move there, because Bytes would look for it
  // inline. A longer one keeps its heap buffer and just reports fewer bytes.
  if (m_pHeap && length <= kInlineBytes) {
    std::memcpy(m_aInline, m_pHeap.get(), length);
    m_pHeap.reset();
  }
  m_nLength = length;
}

// --- system exclusive ---

void CMidiDataEvent::ReadBlock(CMidiFile& file, uint32_t length) {
  // A length that runs past the chunk consumes what is left and fails the event.
  if (length > file.BytesLeft()) file.SkipMidiBlock(length);
  if (!m_Data.Alloc(length)) {
    // The data is passed over before the throw, so that the file does not stay in the middle of
    // the event.
    file.SkipMidiBlock(length);
    throw CmmioError_BadData();
  }
  if (length) file.ReadMidiBlock(m_Data.Bytes(), length);
}

int CMidiSysExEvent::ReadFromFile(CMidiFile& file, uint8_t status, uint32_t delta) {
  if (status != kStatusSysEx && status != kStatusEscape) return 0;
  try {
    CMidiEvent::ReadFromFile(file, status, delta);
    ReadBlock(file, file.ReadVarLen());
  } catch (const CmmioError&) {
    // A failed event keeps no partly read data.
    m_Data.Free();
    return 0;
  }
  return 1;
}

int CMidiSysExEvent::WriteToFile(CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t offset, int) {
  try {
    WriteHead(file, m_bStatus, runningStatus, lastTime, offset);
    const uint8_t* bytes = m_Data.Bytes();
    // A block whose allocation failed has a length but no bytes; it is written as empty.
    uint32_t length = bytes ? m_Data.Length() : 0;
    file.WriteVarLen(length);
    file.WriteMidiBlock(bytes, length);
  } catch (const CmmioError&) {
    return 0;
  }
  return 1;
}

// --- meta events ---

CMidiMetaEvent::CMidiMetaEvent(uint8_t type, uint32_t length, const uint8_t* data) : CMidiDataEvent(kStatusMeta) {
  m_nType = type;
  m_Data.Assign(data, length);
}

int CMidiMetaEvent::ReadFromFile(CMidiFile& file, uint8_t status, uint32_t delta) {
  if (status != kStatusMeta) return 0;
  try {
    m_nType = file.ReadDataByte();
    uint32_t length = file.ReadVarLen();
    // The end of a track keeps its own delta time: trailing silence and the length of a
    // loop are the song's.
    CMidiEvent::ReadFromFile(file, status, delta);
    ReadBlock(file, length);
  } catch (const CmmioError&) {
    m_Data.Free();
    return 0;
  }
  // Zero bytes at the end of a lyric are padding, not words: four bytes holding "la" and two zeros
  // shrink to 2. A lyric of zeros only becomes empty and is then not written.
  if (m_nType == kMetaLyric) {
    const uint8_t* bytes = m_Data.Bytes();
    uint32_t length = m_Data.Length();
    while (length && bytes[length - 1] == 0) --length;
    m_Data.Truncate(length);
  }
  return 1;
}

int CMidiMetaEvent::WriteToFile(CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t offset, int pass) {
  if (m_nType == kMetaEndOfTrack) return 1;  // the chunk writer ends every chunk itself
  if (m_nType == kMetaTimeSignature && !IsAudible()) return 1;
  const uint8_t* bytes = m_Data.Bytes();
  uint32_t length = bytes ? m_Data.Length() : 0;
  // Declared outside the branch that fills it, because bytes may point here until the block is
  // written.
  uint8_t tempo[3];
  if (m_nType == kMetaLyric && length == 0) return 1;  // no words: nothing is sung
  // Pass 0 writes the lyric whole, separators included; a later pass picks its own verse.
  if (m_nType == kMetaLyric && pass > 0) {
    // The verse of the pass: a pass beyond the verses sings nothing.
    uint32_t start = 0;
    uint32_t verseLength = 0;
    if (GetVerse(pass, &start, &verseLength) != pass || verseLength == 0) return 1;
    bytes += start;
    // A verse of one underscore is still written, as a lyric of no length, whereas an empty verse
    // writes no event.
    length = verseLength == 1 && bytes[0] == kUnderscore ? 0 : verseLength;
  } else if (m_nType == kMetaTempo && LinkedToScore(GetDoc())) {
    // The stored bytes may be a relative mark that means nothing in a file, so the resolved tempo
    // is written instead: 500000 becomes 07 A1 20.
    uint32_t value = GetTempoQuarter();
    tempo[0] = uint8_t(value >> 16);
    tempo[1] = uint8_t(value >> 8);
    tempo[2] = uint8_t(value);
    bytes = tempo;
    length = 3;
  }
  try {
    WriteHead(file, m_bStatus, runningStatus, lastTime, offset);
    file.WriteMidiByte(m_nType);
    file.WriteVarLen(length);
    file.WriteMidiBlock(bytes, length);
  } catch (const CmmioError&) {
    return 0;
  }
  return 1;
}

uint32_t CMidiMetaEvent::GetTempoValue() const {
  const uint8_t* b = m_Data.Bytes();
  // Zero stands for no tempo: another type of event, or a block that is not exactly three bytes.
  if (m_nType != kMetaTempo || m_Data.Length() != 3 || !b) return 0;
  return uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2];
}

uint32_t CMidiMetaEvent::GetTempoQuarter() const {
  uint32_t value = GetTempoValue();
  CMidDoc* doc = GetDoc();
  // Only a small value on the relative level of a linked score is a mark; anything else is already
  // microseconds a quarter.
  if (!LinkedToScore(doc) || GetAbsLevel() != kRelativeTempoLevel || value > kLastRelativeTempo) return value;
  // A relative tempo mark stands for the song's tempo in force at its time.
  uint32_t tempo = kDefaultTempoQuarter;
  doc->m_Song.GetTempo(&tempo, AbsTime());
  // The value is a duration, so a higher percentage makes it smaller: 200 percent of 500000 gives
  // 250000, twice as fast. A percentage of 0 counts as unset and avoids the division.
  if (value == kScaledRelativeTempo && m_nTempoPercent) tempo = uint32_t(uint64_t(tempo) * 100 / m_nTempoPercent);
  return std::min(tempo, kMaxTempoQuarter);
}

uint32_t CMidiMetaEvent::GetShortMessage(int) const {
  const uint8_t* b = m_Data.Bytes();
  switch (m_nType) {
    case kMetaTempo:
      return kShortTempo | GetTempoQuarter();
    case kMetaTimeSignature:
      if (m_Data.Length() < 4 || !b) return kShortTimeSignature;
      // The third data byte is left out. A 4/4 signature stored as 4, 2, 24, 8 gives 0x93040208.
      return kShortTimeSignature | uint32_t(b[0] & 0x7F) << 16 | uint32_t(b[1] & 0x7F) << 8 | (b[3] & 0x7F);
    case kMetaLyric:
      return kShortLyric;
    default:
      return 0;
  }
}

int CMidiMetaEvent::GetMetaKind() const {
  switch (m_nType) {
    case kMetaSequenceNumber:
      return 1;
    case kMetaCopyright:
      return 2;
    case kMetaTrackName:
      return 3;
    case kMetaEndOfTrack:
      return 4;
    case kMetaSmpteOffset:
      return 5;
    default:
      return 0;
  }
}

// The end of a track has a kind in GetMetaKind but does not count as a header event here.
int CMidiMetaEvent::IsHeaderMeta() const {
  return m_nType == kMetaSequenceNumber || m_nType == kMetaCopyright || m_nType == kMetaTrackName ||
         m_nType == kMetaSmpteOffset;
}

int CMidiMetaEvent::Matches(const CMidiEvent& other) const {
  const CMidiMetaEvent* meta = AsMetaEvent(&other);
  if (!meta || meta->m_nType != m_nType) return 0;
  if (m_nType != kMetaTempo) return 1;
  // Absolute tempos and the relative marks of a score are separate layers.
  int a = GetAbsLevel();
  int b = meta->GetAbsLevel();
  // Level 0 matches a tempo of either layer.
  if (a == 0 || b == 0) return 1;
  if (a != kRelativeTempoLevel && b != kRelativeTempoLevel) return 1;
  // Two relative marks match when their low two bits overlap: 1 and 3 match, 1 and 2 do not, and 0
  // matches none.
  if (a == kRelativeTempoLevel && b == kRelativeTempoLevel) return (GetTempoValue() & meta->GetTempoValue() & 3) != 0;
  return 0;
}

int CMidiMetaEvent::IsAudible() const {
  // Of two time signatures at one time in a score's sequence only the later one sounds.
  if (m_nType == kMetaTimeSignature && LinkedToScore(GetDoc()) && FindSameTimeMatch(false)) return 0;
  return 1;
}

// Any output pointer may be null. A return of 0 leaves the outputs untouched, as the length checks
// come before the first store.
int CMidiMetaEvent::GetMetaValues(int32_t* time, uint32_t* tempo, uint8_t* numerator, uint8_t* denominator, int8_t* key,
                                  uint8_t* minor) const {
  const uint8_t* b = m_Data.Bytes();
  switch (m_nType) {
    case kMetaTempo:
      // Given for a whole note, not a quarter: 500000 comes out as 2000000.
      if (tempo) *tempo = GetTempoQuarter() * 4;
      break;
    case kMetaTimeSignature:
      if (m_Data.Length() < 2 || !b) return 0;
      if (numerator) *numerator = b[0];
      if (denominator) *denominator = b[1];
      break;
    case kMetaKeySignature:
      if (m_Data.Length() < 2 || !b) return 0;
      // The count of sharps is signed, with flats below zero: byte 0xFD is -3, three flats.
      if (key) *key = int8_t(b[0]);
      if (minor) *minor = b[1] != 0;
      break;
    default:
      return 0;
  }
  if (time) *time = AbsTime();
  return 1;
}

int CMidiMetaEvent::GetLastColumn() const {
  if (m_nType == kMetaLyric) return kVerseColumnLast;
  if ((m_nType >= kMetaText && m_nType <= kMetaLastText) || m_nType == kMetaTempo) return kFirstValueColumn;
  // Four data bytes end in column 8. An event with no data gives 4, one before the first value
  // column.
  return int(std::min<uint32_t>(m_Data.Length(), 0xFFFF)) + kDataColumnBase;
}

// Finds a verse counted from 1. In "la", a separator and "lu", index 2 gives start 3 and length 2.
// An index past the end returns the number of verses instead, so callers compare the result with
// what they asked for. Both pointers must be valid.
int CMidiMetaEvent::GetVerse(int index, uint32_t* start, uint32_t* length) const {
  const uint8_t* b = m_Data.Bytes();
  uint32_t size = b ? m_Data.Length() : 0;
  uint32_t verseStart = 0;
  int verse = 1;
  // Runs one step past the data so that the end closes the last verse as a separator would. Empty
  // data therefore counts as one empty verse.
  for (uint32_t i = 0; i <= size; ++i) {
    if (i < size && b[i] != kVerseSeparator) continue;
    if (verse == index) {
      *start = verseStart;
      *length = i - verseStart;
      return index;
    }
    ++verse;
    verseStart = i + 1;
  }
  *start = size;
  *length = 0;
  return verse - 1;
}

int CMidiMetaEvent::GetVerseForPass(int pass, uint32_t* start, uint32_t* length) const {
  uint32_t s = 0;
  uint32_t l = 0;
  // An index no lyric reaches makes GetVerse return the number of verses.
  int verses = GetVerse(INT32_MAX, &s, &l);
  if (verses <= 0) return 0;
  if (pass < 1) pass = 1;
  // Passes beyond the last verse start again from the first: with 3 verses, pass 5 sings verse 2.
  // WriteToFile does not wrap in this way.
  int verse = pass <= verses ? pass : (pass - 1) % verses + 1;
  if (GetVerse(verse, start, length) != verse) return 0;
  // Success returns the pass, raised to at least 1, and not the verse chosen for it.
  return pass;
}

CMidiMetaEvent* AsMetaEvent(CMidiEvent* event) {
  // The status is compared first, so events of other kinds are turned away without the cost of the
  // cast; null gives null.
  return event && event->m_bStatus == kStatusMeta ? dynamic_cast<CMidiMetaEvent*>(event) : nullptr;
}

const CMidiMetaEvent* AsMetaEvent(const CMidiEvent* event) {
  return event && event->m_bStatus == kStatusMeta ? dynamic_cast<const CMidiMetaEvent*>(event) : nullptr;
}

}  // namespace vuvoze
