// Damaged VEZ files: every truncation and every corrupted count, length, offset and string
// is refused with its message, and nothing of the file reaches the score context.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/vez_test.h"
#include "document/vez_test_score.h"
#include "platform/core/resources.h"
#include "scorefile/vez_format.h"

namespace vuvoze::test {
namespace {

// Offsets of the first staff block's header words before its "sbeg" record.
constexpr size_t kCapacityFromSbeg = 10, kFreeFromSbeg = 8, kUsedFromSbeg = 6, kLastFromSbeg = 4, kPoolFromSbeg = 2;
// The magic takes bytes 0 to 3 and the version word bytes 4 and 5, so the style count starts at 6.
constexpr size_t kStyleCountAt = 6;
// Skips the two-byte style count and the styles themselves. If the encoder wrote another number of
// styles, this offset and the next would point into other fields and the corruptions below would
// test something else.
constexpr size_t kStaveTemplatesAt = kStyleCountAt + 2 + 6 * kTextStyleBytes;  // six styles
constexpr size_t kInstrumentsAt = kStaveTemplatesAt + 2 + 4;                   // one template

// Holds one well-formed encoded score, of which the tests damage copies. The staff block's header
// words are addressed backwards from `sbeg`, because what precedes them in the file varies in
// length.
class VezHostileTest : public VezTest {
 protected:
  void SetUp() override {
    VezTest::SetUp();
    VezTestScore built({1, 1, 1, 1});
    ASSERT_TRUE(built.ok);
    ASSERT_TRUE(EncodeVEZ(*built.context, built.drums, file));
    sbeg = file.find("sbeg");
    ASSERT_NE(sbeg, std::string::npos);
  }

  // Loads bytes into a fresh context that already holds a drum track; true when refused and
  // nothing of the file reached the context.
  ::testing::AssertionResult Refused(const std::string& bytes) {
    LoadedScore loaded;
    // This entry is there to be lost: a refused load that cleared, replaced or extended the
    // caller's list fails the check on "Before" below.
    loaded.drums.Add("Before", 1, 2);
    if (loaded.Load(bytes)) return ::testing::AssertionFailure() << "the file was read";
    if (loaded.context->m_pHeader) return ::testing::AssertionFailure() << "the context kept a header";
    // A fresh context already has five built-in styles, so the untouched count is 5 and not 0.
    if (loaded.context->m_TextStyles.Count() != 5) return ::testing::AssertionFailure() << "styles changed";
    if (loaded.context->m_pStore->m_wLastSymbolId != 0) return ::testing::AssertionFailure() << "symbol ids changed";
    if (loaded.drums.Count() != 1 || loaded.drums.Definitions()[0].m_strStyle != "Before")
      return ::testing::AssertionFailure() << "drum tracks changed";
    return ::testing::AssertionSuccess();
  }

  // The first occurrence of a counted string with that text: the offset of its count.
  size_t CountedString(const std::string& text) {
    // The count is a big-endian word whose high byte stays zero, so the text may have at most 255
    // characters. "A score of every kind" has 21, which gives the bytes 00 15 before the text.
    // Searching with the count keeps the text from matching inside a longer string.
    std::string field(2, '\0');
    field[1] = char(text.size());
    return Find(file, field + text);
  }

  std::string file;
  size_t sbeg = 0;
};

// What the user is told of a file that ends before what it announces, and of an empty one.
const std::string kFileError =
    "Cannot open test.vez:\nThe file ends before the score it announces (it is cut short or damaged).";
const std::string kEmptyFile = "Cannot open test.vez:\nThe file is empty.";
// A refusal of the reader's own words, which name the file.
std::string Refusal(uint32_t id) { return "Cannot open test.vez:\n" + LoadString(id); }

TEST_F(VezHostileTest, EveryTruncationIsRefusedSayingTheFileIsCutShort) {
  // Length 0 is the empty file, with its own message. Cuts inside the magic or the version word
  // must also report a short file, not a wrong format or version.
  for (size_t length = 0; length < file.size(); ++length) {
    SCOPED_TRACE(length);
    ui.Clear();
    ASSERT_TRUE(Refused(file.substr(0, length)));
    ASSERT_EQ(Shown(), std::vector<std::string>{length == 0 ? kEmptyFile : kFileError});
  }
}

TEST_F(VezHostileTest, CorruptedCountsLengthsAndOffsetsAreRefusedWithTheirMessages) {
  const std::string corrupted = Refusal(kStrFileCorrupted);
  // The part count is the word directly before the title's own count, hence the step back of 2.
  const size_t partCountAt = CountedString("A score of every kind") - 2;
  const size_t titleAt = partCountAt + 2;
  // Steps over the string's count (2) and its 11 characters, then over three more words, to the
  // word that gives the tempo curve's size.
  const size_t tempoCurveAt = CountedString("Its builder") + 2 + 11 + 2 + 2 + 2;
  // The explicit length 9 is needed because the pattern contains zero bytes, at which a plain C
  // string would end. It covers two counted strings, 2 + 4 and 2 + 1 bytes, and the page count
  // follows them.
  const size_t pageCountAt = Find(file, std::string("\0\x04Part\0\x01P", 9)) + 9;
  // With the ten characters of "page00.tif" this lies 40 bytes after the page count, past the
  // fields of the first page.
  const size_t systemCountAt = pageCountAt + 2 + 2 + 22 + 2 + int(std::strlen("page00.tif")) + 2;
  const size_t staffCountAt = sbeg - 26 - 2;
  struct Case {
    const char* name;
    std::function<void(std::string&)> corrupt;
    std::string message;
  };
  // The inner lambda captures `at` and `value` by copy, since it outlives this call. The value is
  // cut to 16 bits, so 0xFFFF reads back as -1 in a signed word.
  auto word = [](size_t at, int value) { return [=](std::string& f) { PutBE16(f, at, value); }; };
  // The only staff's pool ends the file.
  const int poolSize = GetBE16(file, sbeg - kPoolFromSbeg);
  const size_t poolStart = file.size() - size_t(poolSize);
  const Case cases[] = {
      {"another magic", [](std::string& f) { f.replace(0, 4, "VEZX"); }, Refusal(kStrIncorrectFormat)},
      {"version 266", word(4, 266), Refusal(kStrIncorrectVersion)},
      {"version 280", word(4, 280), Refusal(kStrIncorrectVersion)},
      {"version 300", word(4, 300), Refusal(kStrIncorrectVersion)},
      {"no score-part", word(partCountAt, 0), corrupted},
      {"33 score-parts", word(partCountAt, 33), corrupted},
      {"a negative part count", word(partCountAt, 0xFFFF), corrupted},
      {"17 stave templates", word(kStaveTemplatesAt, 17), corrupted},
      {"257 instruments", word(kInstrumentsAt, 257), corrupted},
      {"more styles than bytes", word(kStyleCountAt, 0xFFFF), kFileError},
      {"a title longer than its field", word(titleAt, 49), corrupted},
      {"a negative tempo curve", word(tempoCurveAt, 0x8000), corrupted},
      {"a tempo curve past the end", word(tempoCurveAt, 0x7FFF), kFileError},
      {"65 pages", word(pageCountAt, 65), corrupted},
      {"37 systems", word(systemCountAt, 37), corrupted},
      {"37 staves", word(staffCountAt, 37), corrupted},
      {"a block smaller than a new one", word(sbeg - kCapacityFromSbeg, 512), corrupted},
      {"a block larger than the largest", word(sbeg - kCapacityFromSbeg, 32000), corrupted},
      {"used bytes that do not add up", word(sbeg - kUsedFromSbeg, GetBE16(file, sbeg - kUsedFromSbeg) + 2), corrupted},
      {"negative free bytes", word(sbeg - kFreeFromSbeg, 0xFFF0), corrupted},
      {"an end word inside a record", word(sbeg - kLastFromSbeg, GetBE16(file, sbeg - kLastFromSbeg) - 2), corrupted},
      {"a pool smaller than its terminator",
       [&](std::string& f) {
         // The free bytes grow by what the pool loses, so the block's sizes still add up. Without
         // that, the sum check could refuse the file with the same message and the pool's own
         // minimum would go untested.
         PutBE16(f, sbeg - kPoolFromSbeg, 2);
         PutBE16(f, sbeg - kFreeFromSbeg, GetBE16(file, sbeg - kFreeFromSbeg) + poolSize - 2);
       },
       corrupted},
      {"a record shorter than its header", [&](std::string& f) { f[sbeg + 4] = 4; }, corrupted},
      {"a length that puts the records out of step", [&](std::string& f) { f[sbeg + 4] = char(255); }, corrupted},
      {"no staff-begin record first", [&](std::string& f) { f.replace(sbeg, 4, "stdr"); }, corrupted},
      {"no staff-end record last", [&](std::string& f) { f.replace(f.rfind("send"), 4, "stdr"); }, corrupted},
      {"a pool entry longer than the pool", [&](std::string& f) { PutBE16(f, poolStart + poolSize - 4, 0xFF00); },
       corrupted},
      {"a pool string without its zero", [&](std::string& f) { f[poolStart + poolSize - 5] = 'x'; }, corrupted},
      {"a pool terminator that is not zero", [&](std::string& f) { f[poolStart] = 1; }, corrupted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.Clear();
    std::string bytes = file;
    c.corrupt(bytes);
    // Guards the table itself: a corruption that writes the value already present would leave a
    // valid file and test nothing.
    ASSERT_TRUE(bytes != file);
    EXPECT_TRUE(Refused(bytes));
    // Comparing the whole list also demands that the refusal is reported once, with no second
    // message.
    EXPECT_EQ(Shown(), std::vector<std::string>{c.message});
  }
}

TEST_F(VezHostileTest, AStringThatFillsItsWholeFieldWithoutAnEndIsRefused) {
  // The title field holds 48 bytes: 47 characters and the terminating zero.
  const size_t titleAt = CountedString("A score of every kind");
  // A count of 48 still fits the field, unlike the 49 refused above, but leaves no room for the
  // terminating zero. So 47 must load and 48 must not.
  for (int length : {47, 48}) {
    SCOPED_TRACE(length);
    ui.Clear();
    std::string bytes = file;
    std::string title(2, '\0');
    title[1] = char(length);
    title += std::string(size_t(length), 'x');
    bytes.replace(titleAt, 2 + std::strlen("A score of every kind"), title);
    LoadedScore loaded;
    EXPECT_EQ(loaded.Load(bytes), length < 48);
  }
}

TEST_F(VezHostileTest, ARecordOfAnUnknownKindIsDroppedOnlyWhenTheUserSaysSo) {
  // The "stdr" record (a header of 16 bytes and no body) gets a tag of no kind.
  std::string bytes = file;
  // The search starts at `sbeg`, so that the same four letters earlier in the file cannot be taken
  // for the record.
  const size_t stdr = Find(bytes, "stdr", sbeg);
  bytes.replace(stdr, 4, "zzzz");
  const std::string question = FormatString(kStrUnknownChunkRead, {"zzzz"});

  // The answer is scripted before the load, because the question is asked while the records are
  // being read.
  ui.Answer(kIdNo);
  EXPECT_TRUE(Refused(bytes));
  EXPECT_EQ(Shown(), std::vector<std::string>{question});

  ui.Clear();
  ui.Answer(kIdYes);
  LoadedScore loaded;
  ASSERT_TRUE(loaded.Load(bytes));
  EXPECT_EQ(Shown(), std::vector<std::string>{question});
  // Row 1 has to stand on the staff before its block and records can be reached through
  // `m_aRow[1]`.
  ASSERT_TRUE(EnterStaff(loaded.header(), 1, 0, 0, 0, 0));
  const StaffBlock* sb = loaded.header()->m_aRow[1].m_pStaff;
  // The 16 bytes leave the used count and enter the free count, so the sum of the two, and with it
  // the block's capacity, stays the same.
  EXPECT_EQ(sb->m_nUsed, GetBE16(file, sbeg - kUsedFromSbeg) - 16) << "the record's bytes went to the free ones";
  EXPECT_EQ(sb->m_nFree, GetBE16(file, sbeg - kFreeFromSbeg) + 16);
  EXPECT_EQ(FindRecord(loaded.header(), 1, "zzzz"), nullptr);
  const std::vector<int> offsets = RecordOffsets(loaded.header(), 1);
  // Walking by record lengths still ends on the staff-end record, which shows that the records
  // after the gap were moved up in step.
  EXPECT_EQ(RecU32(RecordAt(loaded.header(), 1, offsets.back()), 0), kTagStaffEnd);
}

TEST_F(VezHostileTest, ARecordOfAnUnknownKindInMemoryIsSavedRawAndReported) {
  VezTestScore built({1, 1, 1, 1});
  ASSERT_TRUE(built.ok);
  ASSERT_TRUE(EnterStaff(built.score.header, 1, 0, 0, 0, 0));
  auto* stdr = const_cast<uint8_t*>(FindRecord(built.score.header, 1, "stdr"));
  // Overwrites the tag word at offset 0 and leaves the length byte alone, so the record can still
  // be stepped over.
  SetRecU32(stdr, 0, TagWord("zzzz"));
  LeaveToHeader(built.score.header, 1);
  std::string saved;
  ASSERT_TRUE(EncodeVEZ(*built.context, built.drums, saved));
  EXPECT_EQ(Shown(), std::vector<std::string>{FormatString(kStrUnknownChunkSaved, {"zzzz"})});
  // The score is built with the same arguments as the fixture's file, so equal sizes mean that the
  // unknown record was written at full length and not dropped.
  EXPECT_EQ(saved.size(), file.size());
}

}  // namespace
}  // namespace vuvoze::test
