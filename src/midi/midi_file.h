#pragma once
// The byte-level access of MIDI file input and output: single bytes, blocks, big-endian
// words, data and status bytes with running status, variable-length numbers, and the closing
// of a chunk with a big-endian size.
//
// A CMidiFile is the open file of one read or one write. Reading works on the file's bytes in
// memory through CRiffReader and never passes the read limit, which the track reader sets to
// the end of the chunk it reads; writing fills a CRiffWriter that the caller then saves.
// Every primitive reports failure by throwing one of the CMidiObject::CmmioError classes.
//
// Running status on reading: a data byte where a status is expected repeats the last channel
// status (0x80-0xEF) and is held back as the first data byte of the message. System-exclusive,
// escape, meta and system statuses do not replace that status, so running status continues
// after them, as files in the wild expect.

#include <cstddef>
#include <cstdint>
#include <span>

#include "midi/midi_object.h"
#include "platform/core/riff.h"

namespace vuvoze {

// Variable-length numbers: 7 bits a byte, at most four bytes (values up to 0x0FFFFFFF).
constexpr int kMaxVarLenBytes = 4;
constexpr uint32_t kMaxVarLen = 0x0FFFFFFF;

class CMidiFile {
 public:
  // A file opened for reading its bytes.
  explicit CMidiFile(std::span<const uint8_t> bytes) : m_reader(bytes), m_nLimit(bytes.size()) {}
  // A file opened for writing into memory.
  CMidiFile() : m_reader({}) {}
  CMidiFile(const CMidiFile&) = delete;
  CMidiFile& operator=(const CMidiFile&) = delete;

  CRiffReader& Reader() { return m_reader; }
  CRiffWriter& Writer() { return m_writer; }

  // Reads never go at or past this offset (the end of the chunk being read).
  void SetReadLimit(size_t end) { m_nLimit = end; }
  size_t BytesLeft() const { return m_reader.Remaining(m_nLimit); }

  uint8_t ReadMidiByte();
  // Reads count bytes; when fewer are left before the limit, the rest is consumed and
  // CmmioError_NotRead thrown.
  size_t ReadMidiBlock(void* buffer, size_t count);
  // Skips count bytes the same way.
  void SkipMidiBlock(size_t count);
  uint16_t ReadMidiWord();
  // A data byte 0-127; the held-back byte when there is one. CmmioError_BadData for a byte
  // with bit 7 set.
  uint8_t ReadDataByte();
  // A status byte, with running status (see the top of this file). CmmioError_BadData while
  // a data byte is held back, CmmioError_BadStat for a data byte without an earlier channel
  // status.
  uint8_t ReadStatusByte();
  // CmmioError_BadData for a number longer than four bytes.
  uint32_t ReadVarLen();

  int WriteMidiByte(uint8_t value);
  size_t WriteMidiBlock(const void* buffer, size_t count);
  int WriteMidiWord(uint16_t value);
  // Values above 0x0FFFFFFF are written as 0x0FFFFFFF.
  int WriteVarLen(uint32_t value);
  // Closes a chunk that the writer created, with its size stored big-endian as Standard MIDI
  // Files need; the chunks of a Standard MIDI File are never padded, the position is left
  // right after the chunk's data. 0 on success.
  int AscendChunk(RiffChunkInfo& chunk);

  // Prepares the reading of a new file or song: running time, running status and the held
  // back byte are cleared.
  void ResetReadState();

  // The running time: the absolute time of the last event read. Deltas add up in 64 bits
  // and are held at kMaxEventTime.
  int32_t RunningTime() const { return m_nRunningTime; }
  void AddDeltaTime(uint32_t delta);
  bool HasPendingByte() const { return m_bHasPending; }

 private:
  CRiffReader m_reader;
  CRiffWriter m_writer;
  size_t m_nLimit = 0;
  int32_t m_nRunningTime = 0;
  uint8_t m_nRunningStatus = 0;
  uint8_t m_bPending = 0;
  bool m_bHasPending = false;
};

}  // namespace vuvoze
