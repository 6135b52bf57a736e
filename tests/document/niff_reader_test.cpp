// The NIFF reader: what it accepts (big-endian forms, versions 6a and 6b in any case, units
// with their defaults, a longer file whose tail it ignores, unknown chunks), the geometry it
// works out (staff rectangles, the layout from time slices, the page turned), and every
// damaged file it refuses with its message and a detail naming what is wrong.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include "document/niff_reader.h"
#include "document/niff_writer.h"
#include "platform/core/ui.h"
#include "platform/core/ui_recorder.h"

namespace vuvoze::test {
namespace {

using namespace niff;

// One page of one system of two staves with a measure each.
NiffBuilder TwoStaves() {
  NiffBuilder b;
  b.AddPart("Piano", "Pno.");
  b.Page(2550, 3300);
  b.System();
  for (int t = 0; t < 2; ++t) {
    // Staff t has its top at 400 + 300 * t, its id t and part 0, so the second staff covers the
    // rows 700 to 799. The tests below check these very numbers.
    b.Staff(300, 400 + 300 * t, 2000, 100, t, 0);
    // Measure start, event and closing measure start all become "tmsl" chunks, so the objects
    // after a staff's header are time slice, time slice, stem, note, time slice. The cursor test
    // expects that order.
    b.Add(MeasureStart(0));
    b.Add(Event(100));
    b.Add(Stem({Tag16(17, 100), Tag(22, {0, 1})}));
    b.Add(Note(4, 4));
    b.Add(MeasureStart(1000, 50));
  }
  return b;
}

// The first offset of `what` in the bytes.
size_t Find(const Bytes& b, const std::string& what, size_t from = 0) {
  // The search compares raw bytes and knows nothing of chunk bounds. Ids such as "part", "note" or
  // "pghd" stand in the chunk-length table too, so callers pass a later `from` to reach the chunk
  // itself. Adding on the left keeps the bound right when b is shorter than `what`, where a
  // subtraction would wrap.
  for (size_t i = from; i + what.size() <= b.size(); ++i)
    if (std::equal(what.begin(), what.end(), b.begin() + long(i))) return i;
  ADD_FAILURE() << what << " not found";
  return 0;
}
void Set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
uint32_t Get32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

TEST(NiffReader, RefusesEveryDamagedFileWithItsMessageAndWhatIsWrong) {
  struct Case {
    const char* what;
    std::function<Bytes()> file;
    int status;
    const char* message;  // the start of the message box's text
    const char* detail;   // a part of the detail line
  };
  // The lambdas hold `good` by reference and run in the loop below, so it has to live as long as
  // the table; those that patch it take a copy first.
  const Bytes good = TwoStaves().File();
  const Case cases[] = {
      {"a little-endian RIFF file",
       [&] {
         Bytes b = good;
         std::copy_n("RIFF", 4, b.begin());
         return b;
       },
       kNiffNotNiff, "\"t.nif\" is not a valid NIFF file !", "little-endian"},
      {"form type FFIN",
       [&] {
         Bytes b = good;
         std::copy_n("FFIN", 4, b.begin() + 8);
         return b;
       },
       kNiffNotNiff, "\"t.nif\" is not a valid NIFF file !", "RIFX form of type NIFF"},
      {"shorter than 13 bytes", [&] { return Bytes(good.begin(), good.begin() + 12); }, kNiffNotNiff,
       "\"t.nif\" is not a valid NIFF file !", ""},
      {"one byte short of its form size", [&] { return Bytes(good.begin(), good.end() - 1); }, kNiffSizeMismatch,
       "File \"t.nif\" has size mismatch !", "form size asks for"},
      {"a form size beyond any file taken",
       [&] {
         Bytes b = good;
         // The file is also far shorter than these 2147483632 bytes, yet the expected status is
         // the memory one and not the size mismatch: the upper limit has to be checked before the
         // length.
         Set32(b, 4, 0x7FFFFFF0u);
         return b;
       },
       kNiffNoMemory, "Could not allocate memory for file \"t.nif\"  !", "largest file"},
      {"no setup section first",
       [&] {
         NiffBuilder n = TwoStaves();
         return Form(n.Data(), n.Setup());
       },
       kNiffBadSetup, "Invalid NIFF Setup Section in file \"t.nif\" !", "does not begin with its setup"},
      {"no nnfo",
       [&] {
         Bytes b = good;
         std::copy_n("xxxx", 4, b.begin() + long(Find(b, "nnfo")));
         return b;
       },
       kNiffBadSetup, "Invalid NIFF Setup Section", "no \"nnfo\""},
      {"a short nnfo",
       [&] {
         NiffBuilder n = TwoStaves();
         // The full chunk has 14 bytes: 8 of version, one each for program type and standard
         // units, two each for absolute units and MIDI ticks. Cut to 10 it ends after the standard
         // units.
         n.nnfoBytes = 10;
         return n.File();
       },
       kNiffBadSetup, "Invalid NIFF Setup Section", "\"nnfo\" chunk"},
      {"no chunk-length table",
       [&] {
         Bytes b = good;
         std::copy_n("xxxx", 4, b.begin() + long(Find(b, "clt ")));
         return b;
       },
       kNiffBadSetup, "Invalid NIFF Setup Section", "chunk-length table"},
      {"no part",
       [&] {
         Bytes b = good;
         std::copy_n("xxxx", 4, b.begin() + long(Find(b, "part", Find(b, "prts"))));
         return b;
       },
       kNiffBadSetup, "Invalid NIFF Setup Section", "lists no part"},
      {"a setup chunk running past the setup section",
       [&] {
         Bytes b = good;
         const size_t at = Find(b, "stbl");
         Set32(b, at + 4, Get32(b, at + 4) + 4000);
         return b;
       },
       kNiffBadSetup, "Invalid NIFF Setup Section", "\"stbl\" chunk at byte"},
      {"a part naming a string past the table",
       [&] {
         Bytes b = good;
         const size_t at = Find(b, "part", Find(b, "prts"));
         // After the 8 bytes of chunk header come the part number and then the name's offset, high
         // byte first. The name is at offset 1, so this makes it 0x7F01, or 32513, in a table of
         // 12 bytes.
         b[at + 8 + 2] = 0x7F;
         return b;
       },
       kNiffBadSetup, "Invalid NIFF Setup Section", "past the end of the string table"},
      {"version 6c",
       [&] {
         NiffBuilder n = TwoStaves();
         n.version = "6c";
         return n.File();
       },
       kNiffBadVersion, "File \"t.nif\" :\nNIFF version 6c is not supported .", ""},
      {"no units at all",
       [&] {
         NiffBuilder n = TwoStaves();
         n.standardUnits = 0;
         n.absoluteUnits = 0;
         return n.File();
       },
       kNiffNoGraphics, "File \"t.nif\" has not enough graphical data .", "neither standard nor absolute"},
      {"negative absolute units",
       [&] {
         NiffBuilder n = TwoStaves();
         // Written in 16 bits this is 0xFFFD, so the reader has to take the field as signed to see
         // it as negative.
         n.absoluteUnits = -3;
         return n.File();
       },
       kNiffNoGraphics, "File \"t.nif\" has not enough graphical data .", "negative"},
      {"no data section",
       [&] {
         NiffBuilder n = TwoStaves();
         return Form(n.Setup(), Chunk("junk", {1, 2, 3, 4}));
       },
       kNiffBadData, "Errors in NIFF Data Section in file \"t.nif\" !", "data section (a \"LIST\""},
      {"an empty data section", [&] { return Form(TwoStaves().Setup(), List("data", {})); }, kNiffBadData,
       "Errors in NIFF Data Section", "holds no page"},
      {"a page without a system",
       [&] {
         NiffBuilder n;
         n.AddPart("P");
         n.Page();
         return n.File();
       },
       kNiffBadData, "Errors in NIFF Data Section", "holds no system"},
      {"a note cut short inside its staff",
       [&] {
         Bytes b = good;
         const size_t at = Find(b, "note", Find(b, "data"));
         Set32(b, at + 4, 0x00010000u);
         return b;
       },
       kNiffBadData, "Errors in NIFF Data Section", "\"note\" chunk at byte"},
      {"a note shorter than its fixed part",
       [&] {
         NiffBuilder n = TwoStaves();
         // The chunk itself is well formed, with a pad byte after its three bytes; it is too short
         // only against the 6 that the chunk-length table gives for "note".
         n.AddRaw(Chunk("note", {4, 4, 0}));
         return n.File();
       },
       kNiffBadData, "Errors in NIFF Data Section", "less than its fixed part of 6"},
      {"a tag running past its chunk",
       [&] {
         NiffBuilder n = TwoStaves();
         // A stem has no fixed part, so its data are read as tags from the first byte: id 17
         // claims 40 bytes and only two follow.
         n.AddRaw(Chunk("stem", {17, 40, 0, 1}));
         return n.File();
       },
       kNiffBadData, "Errors in NIFF Data Section", "tag of the \"stem\" chunk"},
      {"a chunk header cut at the end of a staff",
       [&] {
         NiffBuilder n = TwoStaves();
         n.AddRaw({'n', 'o', 't', 'e'});
         return n.File();
       },
       kNiffBadData, "Errors in NIFF Data Section", "chunk header at byte"},
      {"lists nested past any score",
       [&] {
         Bytes inner = Chunk("user", {});
         for (int i = 0; i < 20; ++i) inner = List("deep", {inner});
         NiffBuilder n = TwoStaves();
         n.AddRaw(inner);
         return n.File();
       },
       kNiffBadData, "Errors in NIFF Data Section", "nests lists more than"},
      {"a page without its header",
       [&] {
         Bytes b = good;
         std::copy_n("xxxx", 4, b.begin() + long(Find(b, "pghd", Find(b, "data"))));
         return b;
       },
       kNiffBadData, "Errors in NIFF Data Section", "does not begin with its page header"},
      {"a staff without its header",
       [&] {
         Bytes b = good;
         std::copy_n("xxxx", 4, b.begin() + long(Find(b, "sthd", Find(b, "data"))));
         return b;
       },
       kNiffBadData, "Errors in NIFF Data Section", "does not begin with its staff header"},
      {"a page header without its size",
       [&] {
         Bytes b = good;
         // Offset 8 skips the header's id and size; a page header has no fixed part, so its first
         // tag begins there. The height tag stays, and one missing dimension is enough to refuse
         // the file.
         b[Find(b, "pghd", Find(b, "data")) + 8] = 99;  // tag 48 becomes tag 99
         return b;
       },
       kNiffNoGraphics, "File \"t.nif\" has not enough graphical data .", "page width or height"},
      {"a staff naming a part that is not there",
       [&] {
         NiffBuilder n;
         n.AddPart("P");
         n.Page();
         n.System();
         n.Staff(300, 400, 2000, 100, -1, 3);
         return n.File();
       },
       kNiffBadData, "Errors in NIFF Data Section", "names part 3"},
      {"a text naming a string past the table",
       [&] {
         NiffBuilder n = TwoStaves();
         n.Add({"text", B16(5000), {}});
         return n.File();
       },
       kNiffBadData, "Errors in NIFF Data Section", "\"text\" chunk"},
      {"the layout from time slices with a time slice without placement",
       [&] {
         NiffBuilder n;
         n.AddPart("P");
         n.Page();
         n.System();
         // With a height of 0 the builder writes no place or size tags, which makes the reader
         // work out the layout from the time slices. The slice added next has no placement tag to
         // work from.
         n.Staff(0, 0, 0, 0);
         n.Add({"tmsl", {1, 0, 0, 0, 0}, {}});
         return n.File();
       },
       kNiffNoGraphics, "File \"t.nif\" has not enough graphical data .", "has no placement"},
      {"the layout from time slices with one staff on the page",
       [&] {
         NiffBuilder n;
         n.AddPart("P");
         n.Page();
         n.System();
         n.Staff(0, 0, 0, 0);
         // This slice does have its placement, so the refusal must come from spacing out a lone
         // staff and not from the check of the case above.
         n.Add(MeasureStart(1000, 100));
         return n.File();
       },
       kNiffBadData, "Errors in NIFF Data Section", "cannot be spaced out"},
  };
  for (const Case& c : cases) {
    ScriptedUi ui;
    ScopedUserInterface scope(ui);
    CNiffReader reader;
    const Bytes file = c.file();
    EXPECT_FALSE(reader.LoadBytes(file, "t.nif")) << c.what;
    EXPECT_EQ(reader.Status(), c.status) << c.what;
    ASSERT_EQ(ui.Messages().size(), 1u) << c.what;
    const std::string& text = ui.Messages()[0].text;
    EXPECT_EQ(text.rfind(c.message, 0), 0u) << c.what << ": " << text;
    EXPECT_NE(text.find(c.detail), std::string::npos) << c.what << ": " << text;
    // Nothing of a refused file stays.
    EXPECT_EQ(reader.CountPages(), 0) << c.what;
    EXPECT_TRUE(reader.Parts().empty()) << c.what;
  }
}

TEST(NiffReader, AcceptsVersionsUnitsTailsAndUnknownChunks) {
  struct Case {
    const char* what;
    std::function<Bytes()> file;
    // The version is 0 for 6a and 1 for 6b; units is 1 for inches, 2 for centimetres, 3 for
    // points; resolution is the number of absolute units in one of these, from the file or by
    // default.
    int version, units, resolution;
  } cases[] = {
      {"6b in inches", [] { return TwoStaves().File(); }, 1, 1, 300},
      {"6A is 6a",
       [] {
         NiffBuilder n = TwoStaves();
         n.version = "6A";
         return n.File();
       },
       0, 1, 300},
      {"centimetres without absolute units: 118",
       [] {
         NiffBuilder n = TwoStaves();
         n.standardUnits = 2;
         n.absoluteUnits = 0;
         return n.File();
       },
       1, 2, 118},
      {"points without absolute units: 1",
       [] {
         NiffBuilder n = TwoStaves();
         n.standardUnits = 3;
         n.absoluteUnits = 0;
         return n.File();
       },
       1, 3, 1},
      {"bytes after the form are ignored",
       [] {
         Bytes b = TwoStaves().File();
         // These bytes lie beyond the form's size and look like a chunk header asking for 99 bytes
         // that are not there, so a reader going on past the form would fail.
         b.insert(b.end(), {'j', 'u', 'n', 'k', 0, 0, 0, 99});
         return b;
       },
       1, 1, 300},
      {"unknown chunks and lists are skipped",
       [] {
         NiffBuilder n = TwoStaves();
         // Three bytes are an odd size, so a pad byte follows; unless it is skipped with the
         // chunk, the header of the next list is read one byte early.
         n.AddRaw(Chunk("zzzz", {1, 2, 3}));
         n.AddRaw(List("misc", {Chunk("user", {9})}));
         return Form(n.Setup(), n.Data());
       },
       1, 1, 300},
  };
  for (const auto& c : cases) {
    ScriptedUi ui;
    ScopedUserInterface scope(ui);
    CNiffReader reader;
    ASSERT_TRUE(reader.LoadBytes(c.file(), "t.nif")) << c.what << ": " << reader.Detail();
    EXPECT_TRUE(ui.Messages().empty()) << c.what;
    EXPECT_EQ(reader.VersionIndex(), c.version) << c.what;
    EXPECT_EQ(reader.StandardUnits(), c.units) << c.what;
    EXPECT_EQ(reader.AbsoluteUnits(), c.resolution) << c.what;
    EXPECT_EQ(reader.CountPages(), 1) << c.what;
    EXPECT_EQ(reader.CountStaves(0, 0), 2) << c.what;
    // The builder writes a line-count tag only when the number is not 5, so this is the reader's
    // own default.
    EXPECT_EQ(reader.CountStaffLines(0, 0, 1), 5) << c.what;
  }
}

TEST(NiffReader, StaffRectanglesComeFromTheHeadersOrFromTheTimeSlices) {
  ScriptedUi ui;
  ScopedUserInterface scope(ui);
  {
    CNiffReader reader;
    ASSERT_TRUE(reader.LoadBytes(TwoStaves().File(), "t.nif"));
    const NiffStaffEntry& second = reader.StaffTable()[1];
    EXPECT_EQ(second.rect.left, 300);
    EXPECT_EQ(second.rect.top, 700);
    // Right and bottom name the last column and row: 300 + 2000 - 1 = 2299 and 700 + 100 - 1 =
    // 799.
    EXPECT_EQ(second.rect.right, 2299);
    EXPECT_EQ(second.rect.bottom, 799);
    EXPECT_EQ(second.id, 1);
    EXPECT_EQ(second.partRef, 0);
    const NiffRect system = reader.SystemTable()[0].rect;
    EXPECT_EQ(system.top, 400);
    EXPECT_EQ(system.bottom, 799);
    EXPECT_EQ(system.left, 300);
    EXPECT_EQ(system.right, 2299);
  }
  {
    // One staff header without its height: every staff is laid out from its measures. Two
    // staves of widths 1000 and 1200 and heights 100 on a page 2000 x 1000: margin (2000 -
    // 1200) / 2 = 400, gap (1000 - 800 - 200) / (1 + 2 - 2) = 0 is refused, so the page is
    // 2000 x 1300: gap 300.
    NiffBuilder n;
    n.AddPart("P");
    n.Page(2000, 1300);
    n.System();
    n.Staff(0, 0, 0, 0);
    // Without header sizes a measure start's placement gives the measure's width and height, so
    // this staff is 600 + 400 = 1000 wide and 100 high.
    n.Add(MeasureStart(600, 100));
    n.Add(MeasureStart(400, 100));
    // This header has its place and size, but they are passed over: the expected left edge is 400,
    // not 10.
    n.Staff(10, 10, 10, 10);
    n.Add(MeasureStart(1200, 100));
    CNiffReader reader;
    ASSERT_TRUE(reader.LoadBytes(n.File(), "t.nif")) << reader.Detail();
    const NiffRect a = reader.StaffTable()[0].rect, b = reader.StaffTable()[1].rect;
    // Staves end at the right margin, so the narrower one begins at 2000 - 400 - 1000 = 600. Here
    // right and bottom are one past the end, 1600 and 500, unlike the rectangles taken from
    // headers.
    EXPECT_EQ(a.left, 2000 - 1000 - 400);
    EXPECT_EQ(a.top, 400);
    EXPECT_EQ(a.right, 2000 - 400);
    EXPECT_EQ(a.bottom, 500);
    EXPECT_EQ(b.left, 400);
    EXPECT_EQ(b.top, 500 + 300);
    EXPECT_EQ(b.bottom, 900);
  }
  {
    // Staves below the page's height on a landscape page written as portrait: turned.
    NiffBuilder n;
    n.AddPart("P");
    n.Page(3300, 2550);
    n.System();
    // The staff covers the rows 2700 to 2799, below the page height of 2550, but fits once width
    // and height are exchanged: it reaches 300 + 2000 = 2300 across, against 2550.
    n.Staff(300, 2700, 2000, 100);
    CNiffReader reader;
    ASSERT_TRUE(reader.LoadBytes(n.File(), "t.nif"));
    EXPECT_EQ(reader.PageTable()[0].width, 2550);
    EXPECT_EQ(reader.PageTable()[0].height, 3300);
  }
  EXPECT_TRUE(ui.Messages().empty());
}

TEST(NiffReader, CursorsWalkPagesSystemsStavesAndObjects) {
  ScriptedUi ui;
  ScopedUserInterface scope(ui);
  NiffBuilder n = TwoStaves();
  n.System();
  n.Staff(300, 1500, 2000, 100);
  CNiffReader reader;
  ASSERT_TRUE(reader.LoadBytes(n.File(), "t.nif"));
  int slots[CNiffReader::kMaxCursors];
  // Every slot is taken so that one more must give -3; all but the first are then closed, and
  // closing a freed slot again gives -2.
  for (int& s : slots) s = reader.OpenCursor();
  EXPECT_EQ(reader.OpenCursor(), -3) << "eight at most";
  for (int i = 1; i < CNiffReader::kMaxCursors; ++i) EXPECT_EQ(reader.CloseCursor(slots[i]), 0);
  EXPECT_EQ(reader.CloseCursor(slots[1]), -2);
  const int c = slots[0];
  // -2 steps to the next page, which from a new cursor is page 0. The two failed seeks after it
  // leave that page chosen, or the system seeks below would find nothing.
  EXPECT_EQ(reader.SeekPage(c, -2), 0);
  EXPECT_EQ(reader.SeekPage(c, -2), -1) << "no page after the last";
  EXPECT_EQ(reader.SeekPage(c, 5), -4);
  EXPECT_EQ(reader.SeekSystem(c, -1), 1);
  EXPECT_EQ(reader.SeekSystem(c, -3), 0);
  EXPECT_EQ(reader.SeekStaff(c, -2), 0);
  EXPECT_EQ(reader.SeekStaff(c, -2), 1);
  EXPECT_EQ(reader.GetStaffId(c), 1);
  EXPECT_EQ(reader.GetStaffPartRef(c), 0);
  EXPECT_EQ(reader.GetStaffBounds(c).top, 700);
  // The chosen page's extent and system's rectangle are those of their table entries.
  const NiffRect page = reader.GetPageExtent(c);
  EXPECT_EQ(std::tie(page.left, page.top, page.right, page.bottom), std::make_tuple(0, 0, 2550, 3300));
  const NiffRect system = reader.GetSystemBounds(c), first = reader.SystemTable()[0].rect;
  EXPECT_EQ(std::tie(system.left, system.top, system.right, system.bottom),
            std::tie(first.left, first.top, first.right, first.bottom));
  // The objects after the staff header, in file order.
  std::vector<int> types;
  // 0 starts at the first object after the staff header and 1 steps on; a result of 0 marks the
  // end of the staff.
  for (uint32_t o = reader.SeekObject(c, 0); o; o = reader.SeekObject(c, 1)) types.push_back(reader.TypeOf(o));
  EXPECT_EQ(types, (std::vector<int>{kNiffTimeSlice, kNiffTimeSlice, kNiffStem, kNiffNote, kNiffTimeSlice}));
  // -4 puts the cursor before the first chunk, so that the next step gives the staff header, which
  // a seek with 0 passes over.
  EXPECT_EQ(reader.SeekObject(c, -4), 0u);
  EXPECT_EQ(reader.TypeOf(reader.SeekObject(c, 1)), kNiffStaffHeader) << "after a reset: the staff header";
  reader.SeekObject(c, 0);
  int x = -1, y = -1;
  EXPECT_TRUE(reader.GetPlacement(c, &x, &y));
  EXPECT_EQ(x, 0);
  EXPECT_NE(reader.FindObjectTag(c, kNiffTagPlacement), 0u) << "the tag the placement came from";
  EXPECT_EQ(reader.FindObjectTag(c, kNiffTagHidden), 0u);
  const int clone = reader.CloneCursor(c);
  EXPECT_EQ(reader.GetCursorStaff(clone), 1);
  // Dropping the page drops system and staff with it. The part then reads 0xFFFF, which cannot be
  // taken for part 0, while the id reads 0.
  EXPECT_EQ(reader.SeekPage(c, -4), -1);
  EXPECT_EQ(reader.GetStaffPartRef(c), 0xFFFF) << "no staff chosen";
  EXPECT_EQ(reader.GetStaffId(c), 0);
  EXPECT_EQ(reader.GetPageExtent(c).bottom, 0) << "no page chosen";
  EXPECT_EQ(reader.GetSystemBounds(c).bottom, 0);
}

TEST(NiffReader, FileInformationNamesVersionProgramUnitsAndInfoEntries) {
  ScriptedUi ui;
  ScopedUserInterface scope(ui);
  NiffBuilder n = TwoStaves();
  n.programType = 2;
  n.AddInfo("INAM", "Sonatina");
  n.AddInfo("IXYZ", "skipped");
  n.AddInfo("IART", "A. Composer");
  CNiffReader reader;
  ASSERT_TRUE(reader.LoadBytes(n.File(), "t.nif"));
  NiffFileInfo info;
  reader.GetFileInfo(&info);
  EXPECT_EQ(info.version, "6b");
  EXPECT_EQ(info.programType, "scanning program");
  EXPECT_EQ(info.resolution, "300 DPI");
  EXPECT_EQ(info.midi, "480 per quarter");
  // Three entries were added; the one of unknown id is dropped without leaving a gap, so "Artist"
  // is at index 1.
  ASSERT_EQ(info.infoCount, 2);
  EXPECT_EQ(info.labels[0], "Name");
  EXPECT_EQ(info.texts[0], "Sonatina");
  EXPECT_EQ(info.labels[1], "Artist");
  EXPECT_EQ(info.pages, "1");
  EXPECT_EQ(info.staves, "2");
  // Every known entry is read, however many the list holds; reading again starts afresh.
  for (int i = 0; i < 9; ++i) n.AddInfo("ICOP", "(c) " + std::to_string(i));
  ASSERT_TRUE(reader.LoadBytes(n.File(), "t.nif"));
  reader.GetFileInfo(&info);
  ASSERT_EQ(info.infoCount, 11);
  EXPECT_EQ(info.labels[10], "Copyright");
  EXPECT_EQ(info.texts[10], "(c) 8");
  // The same structure is filled a second time: the count must stay at 11, not grow to 22.
  reader.GetFileInfo(&info);
  EXPECT_EQ(info.infoCount, 11);
  // A division in frames (its top bit set) or 0 is unknown; -1 says there is none.
  for (auto [ticks, text] : {std::pair{-1, "no MIDI data"}, std::pair{0, "unknown"}, std::pair{-7936, "unknown"},
                             std::pair{96, "96 per quarter"}}) {
    // The builder writes -7936 as 0xE100, with its top bit set; -1 is 0xFFFF and has that bit too,
    // so the reader must tell it apart before it looks for frames.
    n.midiTicks = ticks;
    ASSERT_TRUE(reader.LoadBytes(n.File(), "t.nif"));
    reader.GetFileInfo(&info);
    EXPECT_EQ(info.midi, text) << ticks;
  }
}

TEST(NiffReader, AFileOnDiskLoadsAndAMissingOneIsRefused) {
  ScriptedUi ui;
  ScopedUserInterface scope(ui);
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "niff_reader_test.nif";
  const Bytes file = TwoStaves().File();
  // The stream is a temporary, destroyed and so closed at the end of this statement; the bytes are
  // written out before the load.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  CNiffReader reader;
  EXPECT_TRUE(reader.Load(path.string()));
  EXPECT_EQ(reader.CountStaves(0, 0), 2);
  std::filesystem::remove(path);
  CNiffReader missing;
  EXPECT_FALSE(missing.Load(path.string()));
  // The count of 1 covers both loads, so the good one must have shown nothing.
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].text.find("cannot be opened"), std::string::npos);
}

}  // namespace
}  // namespace vuvoze::test
