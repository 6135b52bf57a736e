// The byte-level primitives of MIDI files, and the RIFF chunk layer beneath them.

#include "midi/midi_file.h"

#include <gtest/gtest.h>

#include "midi/midi_test_support.h"
#include "platform/core/riff.h"

namespace vuvoze::test {
namespace {

using Error = CMidiObject::CmmioError;

TEST(MidiFile, RunningStatusRepeatsTheLastChannelStatus) {
  // The bytes hold a note, a second note without a status, a meta status, a lone data byte and a
  // controller status with its first data byte.
  Bytes bytes = {0x90, 0x3C, 0x40, 0x3E, 0x40, 0xFF, 0x22, 0xB1, 0x07};
  CMidiFile file(bytes);
  EXPECT_EQ(file.ReadStatusByte(), 0x90);
  EXPECT_EQ(file.ReadDataByte(), 0x3C);
  EXPECT_EQ(file.ReadDataByte(), 0x40);
  EXPECT_EQ(file.ReadStatusByte(), 0x90);  // 3E is a data byte: held back
  EXPECT_EQ(file.ReadDataByte(), 0x3E);
  EXPECT_EQ(file.ReadDataByte(), 0x40);
  EXPECT_EQ(file.ReadStatusByte(), 0xFF);
  EXPECT_EQ(file.ReadStatusByte(), 0x90);  // a meta status does not replace the channel status
  EXPECT_EQ(file.ReadDataByte(), 0x22);
  EXPECT_EQ(file.ReadStatusByte(), 0xB1);
  EXPECT_EQ(file.ReadStatusByte(), 0xB1);                                // 07 is held back
  // The refusal does not consume the waiting byte: the next line still reads 07, and only then is
  // the file used up.
  EXPECT_THROW(file.ReadStatusByte(), CMidiObject::CmmioError_BadData);  // a status while 07 waits
  EXPECT_EQ(file.ReadDataByte(), 0x07);
  EXPECT_THROW(file.ReadDataByte(), CMidiObject::CmmioError_NotRead);
}

TEST(MidiFile, DataBeforeAnyStatusIsRefused) {
  Bytes bytes = {0x3C, 0x40};
  CMidiFile file(bytes);
  // There is no earlier channel status to repeat, so the read fails, but the byte it looked at
  // stays pending and is not lost.
  EXPECT_THROW(file.ReadStatusByte(), CMidiObject::CmmioError_BadStat);
  EXPECT_TRUE(file.HasPendingByte());
  EXPECT_EQ(file.ReadVarLen(), 0x3Cu);  // the held-back byte starts the next number
  Bytes data = {0x80};
  // A data byte must have its top bit clear, so 80 is refused.
  EXPECT_THROW(CMidiFile(data).ReadDataByte(), CMidiObject::CmmioError_BadData);
}

TEST(MidiFile, VariableLengthNumbersReadAndWriteUpToFourBytes) {
  // Each byte carries seven bits, high group first, and all but the last have the top bit set: 81
  // 00 is 1 * 128 + 0 = 128. Every case is read and then written back to the same bytes.
  struct Case {
    Bytes bytes;
    uint32_t value;
  } cases[] = {{{0x00}, 0},
               {{0x7F}, 127},
               {{0x81, 0x00}, 128},
               {{0xFF, 0x7F}, 16383},
               {{0xC0, 0x80, 0x00}, 0x100000},
               {{0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF}};
  for (const Case& c : cases) {
    CMidiFile in(c.bytes);
    EXPECT_EQ(in.ReadVarLen(), c.value);
    CMidiFile out;
    out.WriteVarLen(c.value);
    EXPECT_EQ(Hex(out.Writer().Bytes()), Hex(c.bytes));
  }
  // The fourth byte still announces another one, which is bad data. In the shorter case below the
  // input simply ends, and that is reported as a failed read.
  Bytes five = {0x81, 0x81, 0x81, 0x81, 0x01};
  EXPECT_THROW(CMidiFile(five).ReadVarLen(), CMidiObject::CmmioError_BadData);
  Bytes cut = {0x81};
  EXPECT_THROW(CMidiFile(cut).ReadVarLen(), CMidiObject::CmmioError_NotRead);
  CMidiFile big;
  big.WriteVarLen(0xFFFFFFFF);  // more than four bytes hold: the largest number
  EXPECT_EQ(Hex(big.Writer().Bytes()), "ff ff ff 7f");
}

TEST(MidiFile, ReadsStopAtTheLimitOfTheChunk) {
  Bytes bytes = {0x01, 0xE0, 0x05, 0x06, 0x07};
  CMidiFile file(bytes);
  EXPECT_EQ(file.ReadMidiWord(), 480);
  // The limit is an offset from the start of the file, not a count of bytes still to come. Two
  // bytes are already read, so 4 leaves only 05 and 06, too few for the block of three.
  file.SetReadLimit(4);
  uint8_t block[3];
  EXPECT_THROW(file.ReadMidiBlock(block, 3), CMidiObject::CmmioError_NotRead);
  EXPECT_EQ(file.BytesLeft(), 0u);  // a short block consumes what was left
  // Raising the limit makes the following bytes readable again, from the place where the short
  // block stopped.
  file.SetReadLimit(5);
  EXPECT_EQ(file.ReadMidiByte(), 0x07);
}

TEST(MidiFile, AscendChunkStoresTheSizeBigEndianAndAddsNoPadByte) {
  CMidiFile file;
  RiffChunkInfo track;
  track.ckid = MakeFourCC("MTrk");
  ASSERT_TRUE(file.Writer().CreateChunk(track, false));
  // An odd length, so that a pad byte would show. 1001 is 3E9, which is stored in the four bytes
  // after the chunk's id.
  Bytes data(1001, 0x11);
  file.WriteMidiBlock(data.data(), data.size());
  EXPECT_EQ(file.AscendChunk(track), 0);
  const Bytes& out = file.Writer().Bytes();
  EXPECT_EQ(Hex(Bytes(out.begin() + 4, out.begin() + 8)), "00 00 03 e9");
  EXPECT_EQ(file.Writer().Tell(), 8u + 1001u);  // at the data end
  EXPECT_EQ(out.size(), 8u + 1001u);            // an odd chunk of a MIDI file is not padded
  file.WriteMidiByte(0x22);                     // the next chunk follows at once
  EXPECT_EQ(file.Writer().Bytes().size(), 8u + 1002u);
  EXPECT_EQ(file.Writer().Bytes().back(), 0x22);
}

TEST(Riff, DescentNeverTrustsASize) {
  Bytes bytes = Cat({Text("RIFF"), Le32(100), Text("RMID"), Text("data"), Le32(6), {1, 2, 3, 4, 5, 6}});
  CRiffReader reader(bytes);
  RiffChunkInfo form;
  // The bad size is reported, but the form remains usable: its type is filled in and its end is
  // held to the end of the buffer, so the chunk inside can still be entered.
  EXPECT_EQ(reader.Descend(form, nullptr), RiffResult::kSizePastEnd);  // 100 bytes promised, 22 there
  EXPECT_EQ(form.fccType, MakeFourCC("RMID"));
  EXPECT_EQ(reader.ChunkEnd(form), bytes.size());
  RiffChunkInfo data;
  EXPECT_EQ(reader.Descend(data, &form), RiffResult::kOk);
  EXPECT_EQ(data.ckid, MakeFourCC("data"));
  EXPECT_EQ(data.cksize, 6u);
  // The data starts after the form's 12 bytes and the inner chunk's header of 8.
  EXPECT_EQ(reader.Tell(), 20u);
  reader.Ascend(data, &form);
  EXPECT_EQ(reader.Tell(), bytes.size());
  RiffChunkInfo none;
  EXPECT_EQ(reader.Descend(none, &form), RiffResult::kNoChunk);
  // Only the header is present here, without the six bytes it announces, because the test is about
  // the byte order of the size field.
  Bytes big = Cat({Text("MThd"), Be32(6)});
  CRiffReader be(big);
  RiffChunkInfo header;
  be.Descend(header, nullptr, RiffByteOrder::kBigEndian);
  EXPECT_EQ(header.cksize, 6u);
}

TEST(Riff, WriterPadsOddChunksAndStoresLittleEndianSizes) {
  CRiffWriter writer;
  RiffChunkInfo form;
  form.ckid = kFourCCRiff;
  form.fccType = MakeFourCC("RMID");
  RiffChunkInfo chunk;
  chunk.ckid = MakeFourCC("data");
  ASSERT_TRUE(writer.CreateChunk(form, true));
  ASSERT_TRUE(writer.CreateChunk(chunk, false));
  writer.Write("abc", 3);
  // The inner chunk is closed before the form, so that the form's size can include it: 4 for the
  // type, 8 for the header, 3 of data and 1 of padding make 16. The chunk's own size stays 3,
  // without the pad byte.
  ASSERT_TRUE(writer.Ascend(chunk));
  ASSERT_TRUE(writer.Ascend(form));
  EXPECT_EQ(Hex(writer.Bytes()), Hex(Cat({Text("RIFF"), Le32(16), Text("RMIDdata"), Le32(3), Text("abc"), {0}})));
}

}  // namespace
}  // namespace vuvoze::test
