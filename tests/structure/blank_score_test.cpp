// New scores from the New Document dialog: the ensemble's staves and templates, systems
// stacked down the first page, the heading and names, the user's instruments, and a score
// that saves and reopens byte for byte.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "document/emf_doc.h"
#include "document/vez_test.h"
#include "platform/core/files.h"
#include "platform/gfx/draw_context.h"
#include "store/record_tags.h"
#include "store/staff_scanners.h"
#include "store/store.h"
#include "store/vez_doc_settings.h"
#include "structure/instrument_file.h"
#include "structure/new_document.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

// Makes new scores through OnNewDocument with a scripted answer to the dialog, then checks them by
// walking the finished document. A test alters dialog.data, creates a CEMFDoc and goes from the
// header down through part, page and system to a staff, with kWalkRow as the row for every walk.
// The helpers leave that row where they arrived, so the calls that follow read the system or staff
// just entered, and LeaveToHeader closes the walk. Other tests compare drawn pages, saved files
// and the recorded MIDI calls.
constexpr int kWalkRow = 1;

// Where two files first differ (npos when they are equal), for a readable failure.
size_t FirstDifference(const std::string& a, const std::string& b) {
  // With both ends given, mismatch stops at the end of the shorter string, so a file that is only
  // the beginning of the other differs at its own length: "ab" and "abc" give 2.
  const auto [i, j] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return i == a.end() && j == b.end() ? std::string::npos : size_t(i - a.begin());
}

// Answers the New Document dialog with the data the test prepared.
class ScriptedNewDocument : public IScoreDialogs {
 public:
  // Takes the place of the current dialogs on construction and keeps the ones it replaced, which
  // the destructor puts back; without that, later tests would call a destroyed object.
  ScriptedNewDocument() : m_previous(SetScoreDialogs(this)) {}
  ~ScriptedNewDocument() override { SetScoreDialogs(m_previous); }
  bool RunNewDocument(NewDocumentData& d) override {
    // Counted before the answer, so a cancelled dialog counts as a run too.
    ++runs;
    if (!ok) return false;
    // Replaces everything the caller had filled in, so data must be complete and not just hold the
    // changed fields.
    d = data;
    return true;
  }
  NewDocumentData data;
  bool ok = true;
  int runs = 0;

 private:
  IScoreDialogs* m_previous;
};

class BlankScoreTest : public VezTest {
 protected:
  void SetUp() override {
    VezTest::SetUp();
    // The settings are one buffer shared by the tests in this process, so the defaults are copied
    // over whatever an earlier test left there.
    std::memcpy(GetVezDocSettings(), DefaultVezDocSettings(), kVezDocSettingsBytes);
    // A user's instrument file would take the place of the built-in instruments that the tests
    // count; the same removal in TearDown keeps a test's own file from reaching the next one.
    fs::remove(InstrumentTemplateFilePath());
    InitNewDocumentData(dialog.data, true);
  }
  void TearDown() override {
    fs::remove(InstrumentTemplateFilePath());
    VezTest::TearDown();
  }
  // The data of a custom ensemble of that many staves and systems.
  void Custom(int staves, int systems, int lineSpacing) {
    NewDocumentData& d = dialog.data;
    d.m_nSystemType = kCustomSystemType;
    d.m_nStaves = staves;
    d.m_nSystems = systems;
    d.m_nLineSpacing = lineSpacing;
    // Comes last because the layout is built from the type, counts and spacing set above.
    BuildCustomLayout(d);
  }
  // Leaves the row on the system, so callers can go on reading it and must end with LeaveToHeader.
  // The checks here are EXPECT because a failed ASSERT returns without a value, which a function
  // returning a Rect cannot do.
  static Rect SystemRect(CEMFDoc& doc, int system) {
    ScoreHeader* h = doc.GetEditorHeader();
    Rect r;
    EXPECT_TRUE(EnterSystem(h, system));
    doc.GetScoreEditor()->GetSystemRect(kWalkRow, &r);
    return r;
  }
  static Rect StaffRect(CEMFDoc& doc, int system, int staff) {
    ScoreHeader* h = doc.GetEditorHeader();
    Rect r;
    EXPECT_TRUE(EnterSystem(h, system) && GoToStaff(h, kWalkRow, staff));
    doc.GetScoreEditor()->GetStaffRect(kWalkRow, &r);
    return r;
  }
  // Starts from the header, so it can be called from wherever the last walk ended. Each step goes
  // one level down and needs the one before it, and the chain stops at the first that fails. It
  // reaches only the systems of the first page of the first part.
  static bool EnterSystem(ScoreHeader* h, int system) {
    LeaveToHeader(h, kWalkRow);
    return GoToPart(h, kWalkRow, 0) && GoToPage(h, kWalkRow, 0) && GoToSystem(h, kWalkRow, system);
  }

  ScriptedNewDocument dialog;
};

TEST_F(BlankScoreTest, APianoScoreStacksItsSystemsDownTheFirstPage) {
  CEMFDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  ScoreHeader* h = doc.GetEditorHeader();
  ASSERT_NE(h, nullptr);
  const NewDocumentData& d = dialog.data;
  ASSERT_EQ(GetPartCount(h), 1);
  ASSERT_TRUE(EnterSystem(h, 0));
  EXPECT_EQ(GetPageCount(h, kWalkRow), 1);
  ASSERT_EQ(GetSystemCount(h, kWalkRow), d.m_nSystems);

  // Zeroed first because the whole table is compared as bytes, entries beyond those in use
  // included.
  StaveTemplateTable piano{};
  LoadDefaultStaveTemplates(&piano, kPianoSystemType, kPaperLetter);
  EXPECT_EQ(std::memcmp(&h->m_StaveTemplates, &piano, sizeof piano), 0);
  EXPECT_EQ(h->m_Instruments.Count(), 69) << "the built-in instruments without a file of the user's";
  EXPECT_EQ(std::memcmp(&h->m_PageFormat, &d.m_fmt, sizeof d.m_fmt), 0);
  EXPECT_EQ(h->m_nTempo, 120);
  EXPECT_EQ(h->m_nTempoNote, 4);
  EXPECT_STREQ(h->m_szTitle, "Untitled");

  // Each staff starts where the one above it ends, plus its spacing; the last staff's
  // spacing is the gap to the next system. The first starts below the heading drawn from the
  // page's top: the title line (200), the gap below it (100) and the tempo mark (100).
  int y = std::max<int>(d.m_fmt.m_nMarginTop, 400);
  for (int s = 0; s < d.m_nSystems; ++s) {
    SCOPED_TRACE(s);
    // SystemRect leaves the row on system s, and the staff count and staff list below are read
    // from there.
    const Rect system = SystemRect(doc, s);
    ASSERT_EQ(doc.GetScoreEditor()->GetStaffCount(kWalkRow), 2);
    const StaffList* own = GetStaffList(h, kWalkRow);
    ASSERT_NE(own, nullptr);
    // The first system makes room for the full names; later ones for the short names only as
    // far as they reach beyond the margin.
    if (s == 0) {
      EXPECT_GT(own->m_nLeftIndent, 0) << "room for the staff names";
    }
    EXPECT_EQ(system.left, d.m_fmt.m_nMarginLeft + own->m_nLeftIndent);
    EXPECT_EQ(system.right, d.m_fmt.m_nWidth - d.m_fmt.m_nMarginRight - own->m_nRightIndent);
    EXPECT_EQ(system.top, y);
    for (int j = 0; j < 2; ++j) {
      const Rect staff = StaffRect(doc, s, j);
      const StaffListEntry& e = d.m_layout.m_aEntry[j];
      EXPECT_EQ(staff.top, y);
      // The rectangle includes both its first and its last line, so it is one higher than the
      // template: a height of 77 gives 78.
      EXPECT_EQ(staff.Height(), piano.HeightOf(e.m_nTemplate) + 1);
      EXPECT_EQ(staff.left, system.left);
      // Moves on by the template height without the extra one. With heights of 100, spacings of 50
      // and 80 and a start at 400, the staves begin at 400 and 550 and y ends at 730.
      y += piano.HeightOf(e.m_nTemplate) + e.m_nSpacing;
    }
    // y has already passed the gap below the last staff, so that gap is taken off again: 730 - 80
    // + 1 = 651 with the same numbers.
    EXPECT_EQ(system.bottom, y - d.m_layout.m_aEntry[1].m_nSpacing + 1);
  }
  EXPECT_LT(y, d.m_fmt.m_nHeight) << "the preset's systems fit its page";

  // The two staves play the piano's two instruments.
  const PartStaves* staves = doc.GetScoreEditor()->GetPartStaves(kWalkRow);
  ASSERT_NE(staves, nullptr);
  EXPECT_EQ(staves->GetStaffName(0, &h->m_Instruments), "PianoR");
  EXPECT_EQ(staves->GetStaffName(1, &h->m_Instruments), "PianoL");
  EXPECT_EQ(doc.GetScoreEditor()->GetPartBlock(kWalkRow)->m_aSettingBytes[0], 7) << "title, composer, part name";
  LeaveToHeader(h, kWalkRow);

  EXPECT_TRUE(doc.GetScoreStore()->m_bUndoEnabled) << "the new score is the base of its undo history";
  EXPECT_EQ(midi.Count("CreateScoreMidDoc"), 1);
  EXPECT_EQ(midi.Count("InitAllVoiceSettings"), 1);
  EXPECT_EQ(midi.Count("AssignVoiceChannels"), 1);
  // This must be the last call, so that none of the MIDI setup before it leaves the new score
  // marked as modified.
  EXPECT_EQ(midi.calls.back(), "SetScoreMidDocModified 0");
}

TEST_F(BlankScoreTest, ACustomEnsembleTakesItsTemplatesAndLineSpacingAndTheHeadingFromTheDialog) {
  struct Case {
    int staves;
    int ensemble;  // whose templates the score takes
  };
  const Case cases[] = {{1, 0}, {3, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.staves);
    // The data lives in the fixture, so each case starts afresh instead of from what the previous
    // one changed.
    InitNewDocumentData(dialog.data, true);
    Custom(c.staves, 3, 77);
    dialog.data.m_strTitle = std::string(60, 'T');
    dialog.data.m_strComposer = "Composer";
    dialog.data.m_strPartName = "Strings";
    dialog.data.m_bShowTitle = dialog.data.m_bShowComposer = dialog.data.m_bShowPartName = false;
    CEMFDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    ScoreHeader* h = doc.GetEditorHeader();
    StaveTemplateTable expected{};
    LoadDefaultStaveTemplates(&expected, c.ensemble, kPaperLetter);
    ASSERT_EQ(h->m_StaveTemplates.Count(), expected.Count());
    // Compared field by field and not as bytes, because the heights differ on purpose: the
    // dialog's 77 replaces those of the loaded templates.
    for (int i = 0; i < expected.Count(); ++i) {
      EXPECT_EQ(h->m_StaveTemplates.m_aTemplate[i].m_nLines, expected.m_aTemplate[i].m_nLines);
      EXPECT_EQ(h->m_StaveTemplates.m_aTemplate[i].m_nHeight, 77);
    }
    // Of the 60 letters typed the score keeps 47; a longer title is cut and not refused.
    EXPECT_EQ(std::string(h->m_szTitle), std::string(47, 'T'));
    EXPECT_STREQ(h->m_szComposer, "Composer");
    ASSERT_TRUE(EnterSystem(h, 2));
    const ScorePart* part = doc.GetScoreEditor()->GetPartBlock(kWalkRow);
    EXPECT_STREQ(part->m_szName, "Strings");
    // The three show choices share this byte: it is 0 with all of them off and 7 with all of them
    // on.
    EXPECT_EQ(part->m_aSettingBytes[0], 0);
    EXPECT_EQ(part->m_bKept1, c.ensemble) << "the system type the custom one became";
    EXPECT_EQ(doc.GetScoreEditor()->GetStaffCount(kWalkRow), c.staves);
    EXPECT_EQ(GetSystemCount(h, kWalkRow), 3);
    // The last system's staves have the dialog's spacing too: 77, plus one for the rectangle's
    // last line.
    EXPECT_EQ(StaffRect(doc, 2, 0).Height(), 78);
    LeaveToHeader(h, kWalkRow);
  }
}

// What a staff holds, in order: "clef1" for a clef of type 1, "kysg", "barl@x" for a barline
// whose line stands at staff x, other kinds by their tag. The row is left on the staff.
std::vector<std::string> StaffContents(ScoreHeader* h, int row) {
  std::vector<std::string> seen;
  for (SymbolRecord* r = FirstRecord(h, row); r; r = NextRecord(h, row)) {
    // The tag's four bytes are read as characters in memory order; the length is given because no
    // terminating zero follows them.
    const std::string tag(reinterpret_cast<const char*>(&r->m_dwTag), 4);
    // These two are in no expected list, so they are left out here and the tests compare only what
    // stands between them.
    if (tag == "sbeg" || tag == "send") continue;
    if (tag == "clef")
      seen.push_back(tag + std::to_string(RecU8(r, kClefTypeOffset)));
    else if (tag == "barl")
      seen.push_back(tag + "@" + std::to_string(r->m_rcBounds.left + r->m_nAnchorOffset));
    else
      seen.push_back(tag);
  }
  return seen;
}

TEST_F(BlankScoreTest, EveryStaffStartsWithItsEnsemblesClefBetweenBarlinesAtBothEnds) {
  struct Case {
    const char* what;
    int systemType;
    int customStaves;  // for the custom type
    bool autoClefs;
    // Needs one entry for each staff even in a case without clefs, since its size is also the
    // expected number of staves.
    std::vector<std::string> clefs;  // of the staves from the top
  };
  const Case cases[] = {
      {"piano", kPianoSystemType, 0, true, {"clef1", "clef2"}},
      {"piano without clefs", kPianoSystemType, 0, false, {"", ""}},
      {"custom: treble everywhere", kCustomSystemType, 3, true, {"clef1", "clef1", "clef1"}},
      {"ensemble 9 ends on a clef of its own", 9, 0, true, {"clef1", "clef2", "clef9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InitNewDocumentData(dialog.data, true);
    // A custom ensemble gets its layout from the counts, while the others load theirs by type, so
    // m_nSystemType must be set before LoadSystemPreset.
    if (c.systemType == kCustomSystemType) {
      Custom(c.customStaves, 2, 100);
    } else {
      dialog.data.m_nSystemType = c.systemType;
      LoadSystemPreset(dialog.data);
    }
    // Set after the layout is loaded, so that nothing loaded above can replace the case's choice.
    dialog.data.m_bAutoClefs = c.autoClefs;
    CEMFDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    ScoreHeader* h = doc.GetEditorHeader();
    ASSERT_TRUE(EnterSystem(h, 0));
    const int systems = GetSystemCount(h, kWalkRow);
    // At least two, so that both the first system and a later one are looked at.
    ASSERT_GE(systems, 2);
    for (int s = 0; s < systems; ++s) {
      ASSERT_TRUE(EnterSystem(h, s));
      ASSERT_EQ(GetStaffCount(h, kWalkRow), int(c.clefs.size()));
      // The values that identify the first staff's two barlines, kept for comparison with the
      // staves below it; they start anew for each system.
      int keys[2] = {};
      for (int j = 0; j < int(c.clefs.size()); ++j) {
        SCOPED_TRACE(testing::Message() << "system " << s << " staff " << j);
        ASSERT_TRUE(GoToStaff(h, kWalkRow, j));
        Rect staff;
        doc.GetScoreEditor()->GetStaffRect(kWalkRow, &staff);
        // The expected order is opening barline, then clef. Any other record, such as a key
        // signature, makes the comparison fail.
        std::vector<std::string> want = {"barl@0"};
        if (!c.clefs[j].empty()) want.push_back(c.clefs[j]);
        // The closing barline's line stands at the staff's end, less its own width.
        const std::vector<std::string> got = StaffContents(h, kWalkRow);
        // Has to be fatal: the lines below take the last entry and the range before it, which an
        // empty list does not have.
        ASSERT_EQ(got.size(), want.size() + 1);
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.end() - 1), want);
        EXPECT_EQ(got.back().substr(0, 5), "barl@");
        // Allows a quarter of the staff height for the barline's own width: on a staff 1000 wide
        // and 101 high, the line must stand beyond 1000 - 25 = 975.
        EXPECT_GT(std::stoi(got.back().substr(5)), staff.Width() - staff.Height() / 4);
        // The two barlines are the same two barlines on every staff of the system.
        CStaffScanner scan(doc.GetScoreEditor(), kWalkRow);
        const int first = scan.FindNext(0, kTagBarline);
        const int last = scan.FindNext(first, kTagBarline);
        ASSERT_GT(first, 0);
        ASSERT_GT(last, first);
        // The 16-bit value at byte 18 of a barline record has to agree from staff to staff for the
        // same barline and differ between the opening and the closing one.
        const int own[2] = {RecI16(GetRecordArea(h, kWalkRow) + first, 18),
                            RecI16(GetRecordArea(h, kWalkRow) + last, 18)};
        EXPECT_NE(own[0], own[1]);
        if (j == 0) {
          keys[0] = own[0];
          keys[1] = own[1];
        } else {
          EXPECT_EQ(own[0], keys[0]);
          EXPECT_EQ(own[1], keys[1]);
        }
      }
    }
    LeaveToHeader(h, kWalkRow);
  }
}

// The page of a new score at a quarter of its size, drawn as the score view draws it.
QImage DrawFirstPage(CEMFDoc& doc) {
  const CZoomRatio zoom(1, 4);
  ScoreHeader* h = doc.GetEditorHeader();
  LeaveToHeader(h, kWalkRow);
  EXPECT_TRUE(GoToPart(h, kWalkRow, 0) && GoToPage(h, kWalkRow, 0));
  const PageFormat* f = doc.GetScoreEditor()->GetPageFormat(kWalkRow);
  QImage image(zoom.Scale(f->m_nWidth), zoom.Scale(f->m_nHeight), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The painter lives in a block of its own so that it has finished with the image before the
    // image is returned.
    QPainter painter(&image);
    CDrawContext dc(&painter);
    doc.GetScoreEditor()->DrawPage(kWalkRow, dc, zoom, false);
  }
  LeaveToHeader(h, kWalkRow);
  return image;
}

// The lowest row in which two pictures differ, -1 when none.
int LowestDifference(const QImage& a, const QImage& b) {
  // Searches from the bottom up, so the first difference found is the lowest. Both pictures must
  // have the same size, because b is read within the bounds of a.
  for (int y = a.height() - 1; y >= 0; --y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return y;
  return -1;
}

// The heading's texts (the texts drawn, found as what changes when they are taken away) end
// above the first staff, whatever the heading shows; a score without heading texts or tempo
// starts at the top margin.
TEST_F(BlankScoreTest, TheHeadingTextsEndAboveTheFirstStaff) {
  struct Case {
    const char* what;
    const char* title;
    const char* composer;
    int tempo;
  };
  const Case cases[] = {
      {"title and composer", "Sonatina", "J. Composer", 120},
      {"composer alone", "", "J. Composer", 120},
      {"title alone, no tempo", "Sonatina", "", 0},
      {"composer, no tempo", "", "J. Composer", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InitNewDocumentData(dialog.data, true);
    dialog.data.m_strTitle = c.title;
    dialog.data.m_strComposer = c.composer;
    dialog.data.m_nTempo = c.tempo;
    CEMFDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    ScoreHeader* h = doc.GetEditorHeader();
    const Rect staff = StaffRect(doc, 0, 0);
    LeaveToHeader(h, kWalkRow);
    const QImage with = DrawFirstPage(doc);
    // Empties the texts in the finished score without laying it out again: staves and tempo mark
    // stay where they are, and the two pictures differ only by the heading's texts.
    h->m_szTitle[0] = h->m_szComposer[0] = 0;
    const QImage without = DrawFirstPage(doc);
    const int lowest = LowestDifference(with, without);
    // Without a difference the result is -1, which would pass the next check although no text was
    // drawn at all.
    ASSERT_GE(lowest, 0) << "the heading draws its texts";
    // The picture is a quarter of the page's size, so the staff's top is scaled before the
    // comparison: 400 on the page is row 100.
    EXPECT_LT(lowest, CZoomRatio(1, 4).Scale(staff.top)) << "staff top " << staff.top;
    EXPECT_GE(staff.top, dialog.data.m_fmt.m_nMarginTop);
  }
  InitNewDocumentData(dialog.data, true);
  dialog.data.m_strTitle.clear();
  dialog.data.m_nTempo = 0;
  CEMFDoc bare;
  ASSERT_TRUE(bare.OnNewDocument());
  EXPECT_EQ(StaffRect(bare, 0, 0).top, dialog.data.m_fmt.m_nMarginTop);
  LeaveToHeader(bare.GetEditorHeader(), kWalkRow);
}

TEST_F(BlankScoreTest, TheIndentChoiceMovesTheFirstSystemOnly) {
  CEMFDoc plain;
  ASSERT_TRUE(plain.OnNewDocument());
  const Rect first = SystemRect(plain, 0), second = SystemRect(plain, 1);
  // A choice and not a length: 3 stands for the two inches checked below, which are 2 *
  // m_nResolution in page units.
  dialog.data.m_nIndent = 3;
  CEMFDoc indented;
  ASSERT_TRUE(indented.OnNewDocument());
  const PageFormat& f = dialog.data.m_fmt;
  // If the plain score already began there, the next check would pass without the indent having
  // any effect.
  EXPECT_NE(first.left, f.m_nMarginLeft + 2 * f.m_nResolution);
  EXPECT_EQ(SystemRect(indented, 0).left, f.m_nMarginLeft + 2 * f.m_nResolution) << "two inches";
  // Only the left edge moves; the indented system becomes narrower and is not shifted as a whole.
  EXPECT_EQ(SystemRect(indented, 0).right, first.right);
  EXPECT_EQ(SystemRect(indented, 1).left, second.left);
  LeaveToHeader(indented.GetEditorHeader(), kWalkRow);
  LeaveToHeader(plain.GetEditorHeader(), kWalkRow);
}

TEST_F(BlankScoreTest, ANewScoreSavesAndReopensByteForByte) {
  Custom(4, 5, 90);
  dialog.data.m_strComposer = "J. Composer";
  const fs::path folder = MakeTempDir("blank");
  const fs::path first = folder / "new.vez", second = folder / "again.vez";
  {
    // The block destroys this document before the file is opened, so the reopened score can show
    // only what was saved.
    CEMFDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_TRUE(doc.DoSave(first.string(), true));
  }
  CEMFDoc reopened;
  ASSERT_TRUE(reopened.OnOpenDocument(first.string()));
  ScoreHeader* h = reopened.GetEditorHeader();
  // Index 4 is the last of the five systems, so the whole stack must have come back from the file.
  ASSERT_TRUE(EnterSystem(h, 4));
  EXPECT_EQ(reopened.GetScoreEditor()->GetStaffCount(kWalkRow), 4);
  EXPECT_STREQ(h->m_szComposer, "J. Composer");
  // Ends the walk before saving, so the second save, like the first, is made with the row not
  // inside a system.
  LeaveToHeader(h, kWalkRow);
  ASSERT_TRUE(reopened.DoSave(second.string(), false));
  std::string a, b;
  std::error_code ec;
  ASSERT_TRUE(files::ReadWholeFile(first, a, ec));
  ASSERT_TRUE(files::ReadWholeFile(second, b, ec));
  EXPECT_EQ(a.size(), b.size());
  EXPECT_EQ(FirstDifference(a, b), std::string::npos);
}

TEST_F(BlankScoreTest, TheUsersInstrumentFileGivesTheInstrumentsAndADamagedOneTheBuiltInOnes) {
  // Starts from the built-in instruments and changes the first name and the count, so that 2 and
  // "Grand Piano" can only come from the file, against 69 and "PianoR" without it.
  InstrumentTemplateTable mine{};
  LoadDefaultInstruments(&mine);
  std::strcpy(mine.m_aEntry[0].m_szName, "Grand Piano");
  mine.m_nCount = 2;
  ASSERT_TRUE(SaveInstrumentTemplateFile(mine));
  {
    CEMFDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.GetEditorHeader()->m_Instruments.Count(), 2);
    EXPECT_STREQ(doc.GetEditorHeader()->m_Instruments.m_aEntry[0].m_szName, "Grand Piano");
  }
  std::error_code ec;
  // Overwrites the good file with a damaged one. The writer reports success as a bool, and fputs
  // returns a negative number on failure.
  ASSERT_TRUE(files::SaveFileAtomically(
      InstrumentTemplateFilePath(), [](std::FILE* f) { return std::fputs("5, 0, 7,\r\n", f) >= 0; }, ec));
  CEMFDoc doc;
  // A damaged file does not stop the new score: it is reported once and the built-in instruments
  // are used.
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(doc.GetEditorHeader()->m_Instruments.Count(), 69);
  EXPECT_STREQ(doc.GetEditorHeader()->m_Instruments.m_aEntry[0].m_szName, "PianoR");
  // Fatal because the next line reads the first message. Exactly one also means that the good file
  // before it was read without complaint.
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_NE(Shown()[0].find("is damaged"), std::string::npos);
}

TEST_F(BlankScoreTest, ACancelledDialogMakesNoScore) {
  dialog.ok = false;
  CEMFDoc doc;
  EXPECT_FALSE(doc.OnNewDocument());
  // The dialog did run, so the false above comes from its being cancelled and not from a failure
  // before it.
  EXPECT_EQ(dialog.runs, 1);
  // Neither a store nor an editor exists after a cancel, and no MIDI call was made, so nothing of
  // the score was begun.
  EXPECT_EQ(doc.GetScoreStore(), nullptr);
  EXPECT_EQ(doc.GetScoreEditor(), nullptr);
  EXPECT_TRUE(midi.calls.empty());
}

}  // namespace
}  // namespace vuvoze::test
