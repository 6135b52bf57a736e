// Files of older versions, written by the test-side encoder from the format's per-version
// rules: which versions are read, and what each version's fields become.

#include <gtest/gtest.h>

#include <string>

#include "document/old_vez_encoder.h"
#include "document/vez_test.h"
#include "platform/core/resources.h"
#include "scorecontext/default_curve.h"
#include "scorecontext/lyric_text.h"
#include "scorefile/vez_format.h"

namespace vuvoze::test {
namespace {

using namespace old_vez;

// Encodes one score in the layout of a chosen version and loads it. The tests then compare what
// arrives in memory, where the expected values depend on the version but the layout does not.
class OldVezTest : public VezTest {
 protected:
  // Loads the file of version v; row 1 then stands on its staff.
  bool Load(LoadedScore& loaded, int v) {
    // Kept in the fixture because the loader takes a view of the bytes, not a string of its own.
    encoded = encoder.Encode(v);
    if (!loaded.Load(encoded)) return false;
    return EnterStaff(loaded.header(), 1, 0, 0, 0, 0);
  }
  OldVezEncoder encoder;
  std::string encoded;
};

// Every version the format has had, and whether it is read.
bool IsReadVersion(int v) { return (v >= 264 && v <= 265) || (v >= 271 && v <= 276) || (v >= 281 && v <= 299); }

TEST_F(OldVezTest, OnlyTheVersionsOfTheThreeRangesAreRead) {
  // The range runs past both ends of the read versions and through the gaps 266 to 270 and 277 to
  // 280. Of these 43 versions, 27 are read and 16 refused.
  for (int v = 260; v <= 302; ++v) {
    SCOPED_TRACE(v);
    // Without this, the message of a refused version would still be listed when a readable one is
    // checked for silence.
    ui.Clear();
    LoadedScore loaded;
    EXPECT_EQ(loaded.Load(encoder.Encode(v)), IsReadVersion(v));
    if (!IsReadVersion(v))
      EXPECT_EQ(Shown(), std::vector<std::string>{"Cannot open test.vez:\n" + LoadString(kStrIncorrectVersion)});
    else
      EXPECT_TRUE(Shown().empty()) << Shown().front();
  }
  LoadedScore loaded;
  // Version 299 is readable, so the refusal can come from the magic alone.
  EXPECT_FALSE(loaded.Load(encoder.Encode(299, "VEZX")));
  // The list was last cleared for version 302, whose message is still in it, so just the last
  // entry is compared.
  EXPECT_EQ(Shown().back(), "Cannot open test.vez:\n" + LoadString(kStrIncorrectFormat));
}

TEST_F(OldVezTest, TheOlderMagicIsReadInEveryVersion) {
  // Takes at least one version from each of the three readable ranges: 264 from the first, 272
  // from the second, 285 and 299 from the third.
  for (int v : {264, 272, 285, 299}) {
    SCOPED_TRACE(v);
    LoadedScore a, b;
    ASSERT_TRUE(a.Load(encoder.Encode(v, "VEZ ")));
    ASSERT_TRUE(b.Load(encoder.Encode(v, "EMNF")));
    std::string x, y;
    // Encoding both contexts and comparing the bytes covers every field the encoder writes,
    // without a comparison of the two contexts member by member.
    ASSERT_TRUE(EncodeVEZ(*a.context, a.drums, x));
    ASSERT_TRUE(EncodeVEZ(*b.context, b.drums, y));
    EXPECT_EQ(x, y);
  }
}

// The versions tested below: each boundary of the format, on both of its sides.
constexpr int kVersions[] = {264, 265, 271, 272, 273, 274, 275, 276, 281, 282, 283, 284, 285, 286,
                             287, 288, 289, 290, 291, 292, 293, 294, 295, 296, 297, 298, 299};

TEST_F(OldVezTest, ScoreWideFieldsOfEveryVersion) {
  // `kVersions` has the same 27 versions that `IsReadVersion` accepts, so each load here must
  // succeed.
  for (int v : kVersions) {
    SCOPED_TRACE(v);
    LoadedScore loaded;
    ASSERT_TRUE(Load(loaded, v));
    const ScoreHeader* h = loaded.header();
    EXPECT_STREQ(h->m_szTitle, "Old title");
    EXPECT_EQ(h->m_nTempo, kTempo);
    // Of the versions read, 264 alone lacks this field and gets the value 4.
    EXPECT_EQ(h->m_nTempoNote, v >= 265 ? kTempoNote : 4);
    EXPECT_EQ(h->m_nMeasureOffset, v >= 286 ? kMeasureOffset : 0);
    EXPECT_EQ(h->m_nTempoCurveSize, v >= 271 ? 10 : 0);
    EXPECT_EQ(h->m_Playback.m_nSoloChannel, v >= 276 ? 7 : 0);
    // The last port checked, index 31, shows that the volumes were read to that point from 287 on.
    // Earlier files leave it at 80.
    EXPECT_EQ(h->m_Playback.m_aPortVolume[31], v >= 287 ? 101 : 80);
    EXPECT_EQ(h->m_Playback.m_nGeneralTranspose, v >= 287 ? 88 : 0);
    EXPECT_EQ(h->m_PageFormat.m_nDefined, 1);
    EXPECT_EQ(h->m_PageFormat.m_nResolution, 300);
    // Instruments: older files held two more values, read and dropped.
    ASSERT_EQ(h->m_Instruments.m_nCount, 2);
    // The second entry is checked on purpose: its fields come out right only if the reader
    // consumed the first entry at exactly the length this version gives it.
    const InstrumentEntry& drums = h->m_Instruments.m_aEntry[1];
    EXPECT_EQ(drums.m_bDrum, 1);
    EXPECT_EQ(drums.m_nNumber, 1);
    EXPECT_STREQ(drums.m_szName, "Drums");
    EXPECT_EQ(drums.m_nTransposition, -2);
    EXPECT_EQ(drums.m_dwColor, 0xFF0000u);
    // Files before 287 make the loader ask the MIDI conversion for voice settings, and those
    // before 276 for channels as well. So 275 causes both calls, 286 the first one and 287
    // neither.
    EXPECT_EQ(midi.Count("InitAllVoiceSettings"), v < 287 ? 1 : 0);
    EXPECT_EQ(midi.Count("AssignVoiceChannels"), v < 276 ? 1 : 0);
    // The recorder belongs to the fixture and outlives the loop's `loaded`. Without clearing, the
    // calls of version 264 would be counted again for 265.
    midi.calls.clear();
  }
}

TEST_F(OldVezTest, TextStylesOfEveryVersion) {
  const std::vector<std::string> builtIn = {" Default", " Lyric", " Title (header)", " Composer name (header)",
                                            " Instrument name"};
  for (int v : kVersions) {
    SCOPED_TRACE(v);
    LoadedScore loaded;
    ASSERT_TRUE(Load(loaded, v));
    const CTextStyleLib& styles = loaded.context->m_TextStyles;
    std::vector<std::string> names;
    for (int i = 0; i < styles.Count(); ++i) names.push_back(styles.Get(i)->m_strName);
    // Among the versions read this means 264 and 265, which bring no styles and leave the built-in
    // ones in place.
    if (v < 267) {
      EXPECT_EQ(names, builtIn);
    } else if (v <= 297) {
      // The file's first two under the current names, the three header styles, the rest.
      EXPECT_EQ(names, (std::vector<std::string>{" Default", " Lyric", " Title (header)", " Composer name (header)",
                                                 " Instrument name", "S2", "S3"}));
      // The name is the built-in one, but the colour comes from the file, so the file's style has
      // taken the place of the built-in style and not just been skipped.
      EXPECT_EQ(styles.Get(1)->m_dwColor, 0x11u) << "the file's lyric style";
    } else {
      // From 298 the file's list replaces the built-in one completely, names included.
      EXPECT_EQ(names, (std::vector<std::string>{"S0", "S1", "S2", "S3", "S4", "S5"}));
    }
    // The text's string named style 2 in the file; before 298 that is style 5 now.
    if (v >= 266) {
      CTextPool pool(loaded.context.get(), 1);
      // The record holds an id into the text pool, not the text. Both the string and its style are
      // looked up through that id.
      const int id = RecI16(FindRecord(loaded.header(), 1, "text"), kTextIdOffset);
      EXPECT_STREQ(pool.GetText(id), "Andante");
      // The three header styles inserted at indexes 2 to 4 push the file's style 2 to 2 + 3 = 5,
      // so the reader must renumber the strings' style indexes along with the list.
      EXPECT_EQ(pool.GetStyleIndex(id, false), v < 298 ? 5 : 2);
    }
  }
}

TEST_F(OldVezTest, DrumTracksOfEveryVersion) {
  for (int v : kVersions) {
    SCOPED_TRACE(v);
    LoadedScore loaded;
    ASSERT_TRUE(Load(loaded, v));
    const auto& defs = loaded.drums.Definitions();
    // 293 stands apart from its neighbours: 292, 294 and 295 give one track, 293 gives none.
    if (v < 292 || v == 293) {  // none, or a name of length 0
      EXPECT_TRUE(defs.empty());
    } else if (v <= 295) {
      ASSERT_EQ(defs.size(), 1u);
      EXPECT_EQ(defs[0].m_strStyle, "Rock");
      EXPECT_EQ(defs[0].m_nFirstMeasure, 0);
      // A single track has no successor to limit it, so it runs to the end of the score.
      EXPECT_EQ(defs[0].m_nLastMeasure, kDrumTrackToEnd);
    } else {
      ASSERT_EQ(defs.size(), 2u);
      EXPECT_EQ(defs[0].m_nLastMeasure, 19) << "ends where the next begins, whatever the file says";
      EXPECT_EQ(defs[1].m_strStyle, "Jazz");
      // The last track is open-ended in the same way, while the one before it is bounded.
      EXPECT_EQ(defs[1].m_nLastMeasure, kDrumTrackToEnd);
    }
  }
}

TEST_F(OldVezTest, PartsPagesSystemsAndStaffListsOfEveryVersion) {
  for (int v : kVersions) {
    SCOPED_TRACE(v);
    LoadedScore loaded;
    ASSERT_TRUE(Load(loaded, v));
    ScoreHeader* h = loaded.header();
    // `Load` left row 1 on the staff, so its cursor gives the part, page and system above that
    // staff.
    const StoreCursor& row = h->m_aRow[1];
    const ScorePart& part = *row.m_pPart;
    EXPECT_STREQ(part.m_szName, "Part one");
    EXPECT_EQ(part.m_bFlags, 0x80);
    // The low bits, 0x04, do not come from the file. From 283 the file's bit 7 is added to them:
    // 0x04 | 0x80 = 0x84.
    EXPECT_EQ(part.m_aSettingBytes[1], v >= 283 ? 0x84 : 0x04) << "only bit 7 of the file's byte stays";
    EXPECT_EQ(part.m_nSetting, v >= 282 ? 0x0B0B : 0);
    const StaffListEntry& e = part.m_Staves.m_List.m_aEntry[0];
    EXPECT_EQ(part.m_Staves.m_List.m_nCount, 1);
    EXPECT_EQ(part.m_Staves.m_List.m_nSystemsPerPage, 1);
    EXPECT_EQ(e.m_bKind, 1);
    EXPECT_EQ(e.m_wGroups, 0x0111);
    EXPECT_EQ(e.m_nSpacing, 100);
    EXPECT_EQ(e.m_aInstrument[3], 1);
    // Before 276 the staff has no instrument number of its own in the file and stays at -1.
    EXPECT_EQ(part.m_Staves.m_aStaff[0].m_nInstrument, v >= 276 ? 1 : -1);
    EXPECT_STREQ(part.m_Staves.m_aStaff[0].m_szShortName, "Fl.");
    EXPECT_EQ(part.m_Staves.m_aVoice[0][0].m_aBytes[0], v >= 276 ? 1 : 0);
    // Byte 9 of voice 3 on staff 35 has the index 35 * 40 + 3 * 10 + 9 = 1439, the last of 1440
    // setting bytes. The pattern gives (1439 & 0x7F) + 1 = 31 + 1 = 32. A file with 32 staves ends
    // at index 1279, so this byte stays 0.
    EXPECT_EQ(part.m_Staves.m_aVoice[35][3].m_aBytes[9], v >= 288 ? ((1439 & 0x7F) + 1) : 0)
        << "32 staves of voice settings before 288, 36 since";
    EXPECT_STREQ(row.m_pPage->m_szImageFile, "scan.tif");
    EXPECT_EQ(row.m_pPage->m_nImageNumber, 2);
    EXPECT_EQ(row.m_pSystem->m_rcSystem.bottom, 150);
    EXPECT_EQ(row.m_pSystem->m_OwnList.m_nCount, 1);
  }
}

TEST_F(OldVezTest, StaffBlockWordsOfEveryVersion) {
  for (int v : kVersions) {
    SCOPED_TRACE(v);
    LoadedScore loaded;
    ASSERT_TRUE(Load(loaded, v));
    ScoreHeader* h = loaded.header();
    const StaffBlock* sb = h->m_aRow[1].m_pStaff;
    // The cast matches the signed field: a word above 0x7FFF is held there as a negative number.
    EXPECT_EQ(sb->m_nFileValue, v >= 279 ? int16_t(kStaffWord16) : 0);
    EXPECT_EQ(sb->m_nIdBase, kStaffIdCurrent);
    EXPECT_EQ(sb->m_bFlags, 0x80);
    // Every record takes its current layout's length; used, free and the end word follow.
    int used = 0, last = 0;
    for (const auto& r : encoder.Records()) {
      // Taken before the record's own length is added, so `last` is the offset where the staff-end
      // record starts, not where it ends.
      if (r.tag == "send") last = used;
      // The older pedal tag is looked up under its current name, because the record is converted
      // to that kind on reading and takes that kind's length.
      used += g_SymbolKinds[KindOfTag(TagWord(r.tag == "ped~" ? "ped^" : r.tag.c_str()))].m_nLength;
    }
    EXPECT_EQ(sb->m_nUsed, used);
    EXPECT_EQ(sb->m_nLastRecord, last);
    EXPECT_EQ(sb->m_nCapacity, kCapacity);
    EXPECT_EQ(sb->m_nPoolSize, v >= 266 ? 43 : 4) << "no pool before 266: it takes four free bytes";
    // The four parts must fill the block exactly. Records that grow to their current length have
    // to take the difference from the free bytes.
    EXPECT_EQ(kStaffBlockHeaderBytes + sb->m_nUsed + sb->m_nFree + sb->m_nPoolSize, sb->m_nCapacity);
    EXPECT_EQ(sb->m_nVoiceStems1, 1) << "the stem's voice byte 0x41 counts for voice 1";
    EXPECT_EQ(sb->m_nVoiceStems0 + sb->m_nVoiceStems2 + sb->m_nVoiceStems3, 0);
    // Loading must raise the store's id counter to the highest id found. Otherwise a new symbol
    // could receive an id that a loaded one already has.
    EXPECT_EQ(NewSymbolId(loaded.context->m_pStore), kHighestId + 1) << "new ids stand above those of the file";
    // Record headers: flags and a 16-bit anchor from 285, seven bits of length before.
    const uint8_t* clef = FindRecord(h, 1, "clef");
    ASSERT_NE(clef, nullptr);
    EXPECT_EQ(clef[5], v >= 285 ? 1 : 0);
    // The anchor is 3 in every version, although its place and width in the file's record header
    // differ before and after 285.
    EXPECT_EQ(RecI16(clef, 6), 3);
    EXPECT_EQ(FindRecord(h, 1, "ped~"), nullptr) << "the older pedal tag is read as the current one";
    EXPECT_NE(FindRecord(h, 1, "ped^"), nullptr);
  }
}

// One field of a record after loading: its tag, offset, width (1 or 2) and expected value.
struct FieldCase {
  const char* tag;
  int offset;
  // The table also uses 4, which `Field` reads as a 32-bit word.
  int width;
  // A plain function pointer, so the lambdas in the table cannot capture anything and must work
  // from the version alone.
  int (*expected)(int v);
};

// Bytes and 16-bit words are read unsigned, so a stored -1 has to be expected as 0xFFFF.
int Field(const uint8_t* rec, int offset, int width) {
  return width == 1 ? rec[offset] : width == 2 ? RecU16(rec, offset) : int(RecU32(rec, offset));
}

// What every version's records hold after reading, defaults of the VEZDocument settings
// where the version lacks a field.
const FieldCase kFieldCases[] = {
    {"stem", 22, 1, [](int v) { return v >= 273 ? 0x22 : 0xC0; }},
    {"stem", 23, 1, [](int v) { return v >= 273 ? 0x23 : 0xC0; }},
    {"stem", 24, 1, [](int v) { return v >= 273 ? 0x24 : 0; }},
    {"stem", 25, 1, [](int) { return 0x25; }},
    {"stem", 26, 1, [](int) { return 0x26; }},
    {"stem", 27, 1, [](int v) { return v >= 289 ? 0x27 : 0; }},
    {"stem", 29, 1, [](int v) { return v >= 273 ? 0x29 : 0; }},
    {"stem", 30, 1, [](int v) { return v >= 289 ? 0x30 : 0; }},
    {"stem", 31, 1, [](int v) { return v >= 293 ? 0x31 : 0; }},
    {"stem", 32, 1, [](int v) { return v >= 296 ? 1 : 72; }},
    {"stem", 35, 1, [](int v) { return v >= 296 ? 4 : 25; }},
    {"not~", 13, 1, [](int v) { return v >= 274 ? 90 : 85; }},
    {"not~", 14, 1, [](int v) { return v >= 274 ? 90 : 85; }},
    {"not~", 15, 1, [](int v) { return v >= 274 ? 1 : 0; }},
    {"not~", 16, 2, [](int v) { return v >= 290 ? 0x0140 : 0x40; }},
    {"vrte", 18, 4, [](int) { return 0x00010203; }},
    {"cres", 20, 2, [](int) { return 1; }},
    {"cres", 22, 2, [](int v) { return v >= 290 ? 77 : 50; }},  // +20 bit 0 set: byte 53
    {"cres", 24, 2, [](int v) { return v >= 291 ? 5 : 0xFFFF; }},
    {"cre^", 14, 2, [](int v) { return v >= 284 ? 1 : 0; }},
    {"cre^", 16, 2, [](int v) { return v >= 290   ? 66
                                       : v >= 284 ? 105
                                                  : 50; }},  // bytes 54 and 55
    {"cre^", 18, 2, [](int v) { return v >= 291 ? 4 : 0xFFFF; }},
    {"acct", 22, 2, [](int v) { return v >= 290 ? 88 : 100; }},
    {"acct", 24, 2, [](int) { return 0xFFFF; }},
    {"acc^", 16, 2, [](int v) { return v >= 290   ? 44
                                       : v >= 284 ? 35
                                                  : 150; }},  // words 96 and 92
    {"acc^", 18, 2, [](int) { return 0xFFFF; }},
    {"ritt", 22, 2, [](int v) { return v >= 297 ? 99 : 100; }},
    {"rit^", 16, 2, [](int v) { return v >= 297 ? 55 : 35; }},
    {"all8", 22, 2, [](int) { return 0; }},
    {"all8", 24, 2, [](int v) { return v >= 291 ? 6 : 0xFFFF; }},
    {"all^", 18, 2, [](int v) { return v >= 291 ? 7 : 0xFFFF; }},
    {"dyna", 19, 1, [](int v) { return v >= 290 ? 9 : 50; }},
    {"dyna", 20, 2, [](int v) { return v >= 291 ? 8 : 0xFFFF; }},
    {"dyn-", 19, 1, [](int v) { return v >= 290 ? 9 : 50; }},
    {"tril", 19, 1, [](int v) { return v >= 292 ? 11 : 132; }},
    {"tril", 20, 2, [](int v) { return v >= 291 ? 9 : 0xFFFF; }},
    {"tri-", 20, 2, [](int v) { return v >= 291 ? 9 : 0xFFFF; }},
    {"arpg", 22, 1, [](int v) { return v >= 299 ? 12 : 64; }},
    {"temp", 18, 4, [](int v) { return v >= 290 ? 150 : 60 + kTempoWordCode; }},
    {"dyns", 17, 1, [](int v) { return v >= 290 ? 77 : 100 + kDynamicsCode; }},
    {"slur", 19, 1, [](int v) { return v >= 295 ? 33 : 25; }},
    {"slur", 20, 2, [](int v) { return v >= 291 ? 2 : 0xFFFF; }},
    {"tieb", 19, 1, [](int) { return 25; }},
    {"tieb", 20, 2, [](int v) { return v >= 294 ? 3 : 0xFFFF; }},
    {"pedd", 18, 2, [](int v) { return v >= 275 ? 0x0203 : 3; }},
    {"pedd", 20, 1, [](int) { return 4; }},
    {"ped^", 8, 2, [](int) { return 11; }},
    {"ped^", 10, 2, [](int) { return 61; }},
    {"ped^", 12, 2, [](int) { return 12; }},
    {"ped^", 14, 1, [](int) { return 13; }},
    {"tupl", 20, 2, [](int v) { return v >= 280 ? 0x0405 : 0; }},
    {"tupl", 29, 1, [](int) { return 6; }},
    {"beam", 22, 2, [](int v) { return v >= 280 ? 0x0607 : 0; }},
    {"barl", 25, 1, [](int) { return 132; }},
    {"guch", 42, 2, [](int) { return 5; }},
    {"kysg", 22, 1, [](int) { return 7; }},
};

// Some expected defaults come from the fixture's `midi`. Before 290 the "temp" record holds a
// code, which `GetTempoMarkBpm` turns into 60 + code. The "dyns" record gets 100 + code from
// `GetDynamicsVelocity` in the same way.
TEST_F(OldVezTest, RecordFieldsOfEveryVersion) {
  for (int v : kVersions) {
    SCOPED_TRACE(v);
    LoadedScore loaded;
    ASSERT_TRUE(Load(loaded, v));
    for (const FieldCase& c : kFieldCases) {
      // Finds the first record with the tag. The assertion after it has to stop the test, since
      // the next line reads through the pointer.
      const uint8_t* rec = FindRecord(loaded.header(), 1, c.tag);
      ASSERT_NE(rec, nullptr) << c.tag;
      EXPECT_EQ(Field(rec, c.offset, c.width), c.expected(v)) << c.tag << " +" << c.offset;
    }
    const uint8_t* guch = FindRecord(loaded.header(), 1, "guch");
    EXPECT_STREQ(reinterpret_cast<const char*>(guch + 28), "b5");
  }
}

TEST_F(OldVezTest, SlursAndTiesOfFilesBefore266GetTheDefaultCurveBetweenTheirEnds) {
  // Both ends at (100, 10) and (200, 30); the record's top is 10, so the curves lie below.
  const Point e1{100, 10}, e2{200, 30};
  // 264 and 265 are the versions read before 266, and 271 is the first one read after it, where
  // the stored curve must be kept.
  for (int v : {264, 265, 271}) {
    SCOPED_TRACE(v);
    LoadedScore loaded;
    ASSERT_TRUE(Load(loaded, v));
    for (const char* tag : {"slur", "slu-", "tieb", "tie-"}) {
      SCOPED_TRACE(tag);
      const uint8_t* rec = FindRecord(loaded.header(), 1, tag);
      Point k1{120, 0}, k2{180, 0};  // as files from 266 hold them
      // Replaces both inner points for the old versions. The last flag is true for "tieb" and
      // "tie-", so ties and slurs are each expected with their own default shape.
      if (v < 266) ComputeDefaultCurve(e1, e2, true, tag[0] == 't', &k1, &k2);
      const int expected[8] = {e1.x, e1.y, k1.x, k1.y, k2.x, k2.y, e2.x, e2.y};
      // The eight words lie at offsets 22 to 36, as x and y of the first end, the two inner points
      // and the second end. The first inner point, for instance, is at 26 and 28.
      for (int i = 0; i < 8; ++i) EXPECT_EQ(RecI16(rec, 22 + 2 * i), expected[i]) << "word " << 22 + 2 * i;
    }
  }
}

TEST_F(OldVezTest, LyricsOfFilesBefore295HaveTheirHyphenOnTheSyllableItself) {
  // The file holds the verse formats 0x0D, 0x0E, 0x0D on three columns: before 295 the
  // hyphen of the first syllable was kept on the second.
  for (int v : {271, 294, 295, 299}) {
    SCOPED_TRACE(v);
    LoadedScore loaded;
    ASSERT_TRUE(Load(loaded, v));
    CTextPool pool(loaded.context.get(), 1);
    std::vector<int> formats;
    for (int i = 0; i < 3; ++i) {
      // The last argument picks the column by its order on the staff, so i = 1 is the second
      // syllable.
      const uint8_t* column = FindRecord(loaded.header(), 1, "vrte", i);
      CLyricText lyric(pool.GetText(RecI16(column, kColumnLyricOffset)), kSyllableWordEnd);
      formats.push_back(lyric.GetVerseFormat(0));
    }
    // The hyphen format 0x0E moves from the second column to the first, and the second gets 0x0D.
    // From 295 the order of the file is kept, which is why 294 and 295 are both tested.
    if (v < 295)
      EXPECT_EQ(formats, (std::vector<int>{0x0E, 0x0D, 0x0D}));
    else
      EXPECT_EQ(formats, (std::vector<int>{0x0D, 0x0E, 0x0D}));
  }
}

}  // namespace
}  // namespace vuvoze::test
