// The recognition options in the settings block, the page list and its rows, and the page
// list handing its pages to recognition: options, paper, resolution correction, grey pages.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "images/image_files.h"
#include "images/image_ops.h"
#include "images/page_image.h"
#include "pagegen/pagegen.h"
#include "platform/core/ui_recorder.h"
#include "platform/gfx/dib.h"
#include "recog_test_util.h"
#include "recognition/driver/batch_recognition.h"
#include "recognition/driver/file_page_list.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/recog_page_list.h"
#include "recognition/driver/recog_page_source.h"
#include "recognition/driver/recognition_dialogs.h"
#include "recognition/geometry/page_setup.h"
#include "store/store.h"
#include "store/store_blocks.h"
#include "store/vez_doc_settings.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;
using Block = std::array<uint8_t, kVezDocSettingsBytes>;
constexpr int kScannerGreyLevel = 176;

Block DefaultBlock() {
  Block b{};
  std::memcpy(b.data(), DefaultVezDocSettings(), b.size());
  return b;
}

TEST(RecogOptions, TheBuiltInDefaultsLoadAsTheDialogsShowThem) {
  const Block b = DefaultBlock();
  EXPECT_EQ(b[kRecogRerunMark], 3);
  EXPECT_EQ(RecogOptionWord(b.data()), 0x04B0);
  const RecogOptionControls c = LoadRecogOptions(b.data());
  EXPECT_TRUE(c.text);
  EXPECT_TRUE(c.triplets);
  EXPECT_TRUE(c.pedals);
  EXPECT_FALSE(c.endings);
  EXPECT_FALSE(c.bowings);
  EXPECT_FALSE(c.implied);
  EXPECT_FALSE(c.lyrics);
  EXPECT_EQ(c.language, 1);          // English
  EXPECT_EQ(c.joinOffsetVoices, 2);  // within 1/4 of a notehead
  EXPECT_EQ(c.partLinking, 0);
  EXPECT_TRUE(c.fretboardShown);
  EXPECT_EQ(c.fretboardEntry, 2);  // "6"
}

// Storing what the controls show and loading it again gives the same controls; the bits the
// options do not own survive, bit 2 and the rerun mark are cleared.
TEST(RecogOptions, ControlsRoundTripThroughTheSettingsBytes) {
  RecogOptionControls all;
  all.endings = all.text = all.triplets = all.pedals = all.bowings = all.implied = all.lyrics = true;
  all.heavyBeams = true;
  all.joinOffsetVoices = 4;
  all.language = 3;
  all.partLinking = 1;
  all.fretboardEntry = 0;  // "10 "
  RecogOptionControls none;
  none.language = 0;  // any language: the job's language 0
  none.fretboardEntry = 4;
  RecogOptionControls mixed;
  mixed.triplets = mixed.bowings = true;
  mixed.joinOffsetVoices = 1;
  mixed.language = 2;
  mixed.fretboardEntry = 3;
  struct Case {
    const char* name;
    RecogOptionControls controls;
    uint16_t word;  // the option word stored over the default word with bits 2, 6, 12, 15 set
    uint8_t strings;
  } cases[] = {
      {"all", all, uint16_t(0x0FBA | 0x9040 | 0x0400), 10},
      {"none", none, uint16_t(0x9040 | 0x0400), 4},
      {"mixed", mixed, uint16_t(0x0180 | 0x9040 | 0x0400), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Block b = DefaultBlock();
    SetRecogOptionWord(b.data(), uint16_t(RecogOptionWord(b.data()) | 0x9044));
    RecogOptionControls shown = c.controls;
    shown.hymnalFonts = true;  // stored, but never shown checked again
    StoreRecogOptions(shown, b.data());
    EXPECT_EQ(RecogOptionWord(b.data()), uint16_t(c.word | kRecogHymnalFonts));
    EXPECT_EQ(b[kRecogRerunMark], 0);
    EXPECT_EQ(b[kRecogTextLanguage], c.controls.language);
    EXPECT_EQ(b[kRecogJoinOffsetVoices], c.controls.joinOffsetVoices);
    EXPECT_EQ(b[kRecogPartLinking], c.controls.partLinking);
    EXPECT_EQ(b[kRecogFretboardStrings], c.strings);
    // The chord-diagram search counts strings from 0.
    EXPECT_EQ(GetFretboardLastString(b.data()), c.strings - 1);
    EXPECT_EQ(b[kRecogHeavyBeams], c.controls.heavyBeams ? 1 : 0);
    const RecogOptionControls back = LoadRecogOptions(b.data());
    EXPECT_FALSE(back.hymnalFonts);
    EXPECT_FALSE(back.heavyBeams);  // not loaded
    EXPECT_EQ(back.endings, c.controls.endings);
    EXPECT_EQ(back.text, c.controls.text);
    EXPECT_EQ(back.triplets, c.controls.triplets);
    EXPECT_EQ(back.pedals, c.controls.pedals);
    EXPECT_EQ(back.bowings, c.controls.bowings);
    EXPECT_EQ(back.implied, c.controls.implied);
    EXPECT_EQ(back.lyrics, c.controls.lyrics);
    EXPECT_EQ(back.joinOffsetVoices, c.controls.joinOffsetVoices);
    EXPECT_EQ(back.language, c.controls.language);
    EXPECT_EQ(back.partLinking, c.controls.partLinking);
    EXPECT_EQ(back.fretboardEntry, c.controls.fretboardEntry);
  }
}

TEST(RecogOptions, ABlockWithoutFretboardStringsKeepsItHidden) {
  Block b = DefaultBlock();
  b[kRecogFretboardStrings] = 0;
  RecogOptionControls c = LoadRecogOptions(b.data());
  EXPECT_FALSE(c.fretboardShown);
  c.fretboardEntry = 1;
  StoreRecogOptions(c, b.data());
  EXPECT_EQ(b[kRecogFretboardStrings], 0);
  EXPECT_EQ(GetFretboardLastString(b.data()), -1);
}

TEST(RecogOptions, JoinOffsetDistanceFollowsTheChosenFraction) {
  struct Case {
    int index, width, distance;
  } cases[] = {{0, 40, 0}, {1, 40, 5}, {1, 7, 0}, {2, 40, 10}, {3, 40, 20}, {4, 40, 30}, {4, 9, 6}};
  for (const Case& c : cases) EXPECT_EQ(JoinOffsetDistance(c.index, c.width), c.distance) << c.index;
}

TEST(RecogPageList, WalksItsItemsInOrderAndKeepsTheCurrentOne) {
  CRecogPageList list;
  EXPECT_EQ(list.GetFirst(), nullptr);
  EXPECT_EQ(list.GetCurrent(), nullptr);
  list.Append(std::make_unique<CRecogPageItem>("song", 0, std::make_unique<CRecogPageList>()));
  list.Append(std::make_unique<CRecogPageItem>("/m/song.tif", 1));
  list.Append(std::make_unique<CRecogPageItem>("/m/song.tif", 2));
  CRecogPageItem* a = list.GetFirst();
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->IsGroup());
  EXPECT_EQ(list.GetCurrent(), a);
  EXPECT_EQ(list.GetNext()->m_nPage, 1);
  EXPECT_EQ(list.GetNext()->m_nPage, 2);
  EXPECT_EQ(list.GetCurrent()->m_nPage, 2);
  EXPECT_EQ(list.GetNext(), nullptr);
  EXPECT_EQ(list.GetCurrent(), nullptr);
  list.DeleteItems();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetFirst(), nullptr);
}

TEST(RecogPageList, RowsReadAsTheListShowsThem) {
  CRecogPageItem page1("/music/song.tif", 1), page12("/music/song.tif", 12), single("/music/etude.tif", 1);
  CRecogPageItem group("song", 0, std::make_unique<CRecogPageList>());
  EXPECT_EQ(RecogPageRowText(page1, 3), "song.tif p  1");
  EXPECT_EQ(RecogPageRowText(page12, 12), "song.tif p 12");
  EXPECT_EQ(RecogPageRowText(single, 1), "etude.tif");
  EXPECT_EQ(RecogPageRowText(group, 0), "PART: song");
  EXPECT_EQ(UpToLastDot("song.tif p  1"), "song");
  EXPECT_EQ(UpToLastDot("my.song.tif"), "my.song");
  EXPECT_EQ(UpToLastDot("song"), "song");
}

// Pages written as files in the test's folder.
std::string WritePage(const std::string& recipe, const std::string& name) {
  const pagegen::Page page = pagegen::MakePage(pagegen::ParseRecipe(recipe));
  const fs::path path = fs::temp_directory_path() / name;
  EXPECT_EQ(SaveImageFile(path, page.image.get(), kFormatTiffG4), 0) << recipe;
  return path.string();
}

class ScriptedResolution : public IRecognitionDialogs {
 public:
  ScriptedResolution() : m_previous(g_RecognitionDialogs.Install(this)) {}
  ~ScriptedResolution() override { g_RecognitionDialogs.Install(m_previous); }
  bool CorrectResolution(const std::string&, int page, uint32_t* x, uint32_t* y) override {
    EXPECT_EQ(std::this_thread::get_id(), m_asker) << "a question off the thread that hands the pages out";
    asked.push_back({page, int(*x)});
    if (!answer) return false;
    *x = *y = 300;
    return true;
  }
  std::vector<std::pair<int, int>> asked;  // page, resolution offered
  bool answer = true;

 private:
  IRecognitionDialogs* m_previous;
  std::thread::id m_asker = std::this_thread::get_id();
};

// How a page of the list is had: decoded as it is handed out, or handed out undecoded and
// decoded afterwards on another thread, as batch recognition's threads decode it.
enum class Decoding { AtOnce, Later };
const char* DecodingName(Decoding way) { return way == Decoding::AtOnce ? "at once" : "later"; }

// Item n of the source the given way; a page comes out decoded (the decoding's failure is
// the test's).
int HandOut(CRecogPageSource& source, RecognitionJob* job, int n, Decoding way) {
  if (way == Decoding::AtOnce) return source.GetRecognitionPage(job, n);
  const int result = source.GetPageToDecode(job, n);
  if (result != kPageListPage) return result;
  EXPECT_EQ(job->pDibHeader, nullptr) << "decoded on the thread that hands the pages out";
  bool decoded = false;
  std::string why;
  std::thread([&] { decoded = DecodeJobPage(*job, &why); }).join();
  EXPECT_TRUE(decoded) << why;
  return result;
}

int DibDpi(const RecognitionJob& job) {
  return PelsPerMeterToDpi(ReadBitmapInfoHeader(job.pDibHeader).biXPelsPerMeter);
}

TEST(RecogPageSource, HandsOutGroupsAndPagesWithTheOptionsAndThePaper) {
  const std::string letter = WritePage("dpi=100 systems=1n", "letter.tif");
  const std::string wide = WritePage("dpi=100 width=1170 height=830 systems=1n", "wide.tif");
  struct Case {
    std::string file;
    double width, height;
    uint16_t code, orientation;
  } cases[] = {{letter, 8.5, 11.0, 1, 1}, {wide, 11.7, 8.3, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CRecogPageList list;
    list.Append(std::make_unique<CRecogPageItem>("Violin", 0, std::make_unique<CRecogPageList>()));
    list.Append(std::make_unique<CRecogPageItem>(c.file, 1));
    list.MeasurePaper();
    EXPECT_NEAR(list.m_dPaperWidth, c.width, 1e-9);
    EXPECT_NEAR(list.m_dPaperHeight, c.height, 1e-9);
    Block b = DefaultBlock();
    b[kRecogTextLanguage] = 0;
    SetRecogOptionWord(b.data(), kRecogEndings | kRecogTriplets);
    CRecogPageSource source(list, b.data(), kScannerGreyLevel);
    RecognitionJob job{};
    ASSERT_EQ(source.GetRecognitionPage(&job, kPageListFirst), kPageListGroup);
    EXPECT_STREQ(job.imagePath, "Violin");
    ASSERT_EQ(source.GetRecognitionPage(&job, kPageListNext), kPageListPage);
    EXPECT_EQ(c.file, job.imagePath);
    EXPECT_EQ(job.imageNumber, 1);
    ASSERT_NE(job.pDibHeader, nullptr);
    EXPECT_EQ(job.paperSize, c.code);
    EXPECT_EQ(job.paperOrientation, c.orientation);
    EXPECT_EQ(job.textLanguage, 0);
    EXPECT_EQ(job.recognizeText, 0);
    EXPECT_EQ(job.triplets, 1);
    EXPECT_EQ(job.rowAssemblyFlag, 1);
    EXPECT_EQ(job.voiceLimit, 3);
    EXPECT_EQ(source.GetRecognitionPage(&job, kPageListNext), kPageListEnd);
  }
}

// A page from image files (the recognize tool's list) is recognised with what the settings
// block says, exactly as the program's page list hands it out, and new parts link the same
// way; a file list given no settings recognises with no option and links to the top.
TEST(FilePageList, APageGetsTheSettingsAsTheProgramsPageListGivesThem) {
  const std::string file = WritePage("dpi=100 systems=1n", "settings.tif");
  struct Case {
    const char* name;
    uint16_t bits;
    uint8_t language, rerun, linking;
  } cases[] = {
      {"the defaults", 0, 0, 0, 0},
      {"endings and triplets", kRecogEndings | kRecogTriplets, 0, 0, 1},
      {"text in Dutch, bowings, second run", kRecogText | kRecogBowings, 3, 4, 0},
  };
  auto settingsOf = [](const RecognitionJob& job) {
    return std::array<int32_t, 6>{job.options,       job.voiceLimit, job.textLanguage,
                                  job.recognizeText, job.triplets,   job.rowAssemblyFlag};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Block b = DefaultBlock();
    if (c.bits) {
      SetRecogOptionWord(b.data(), c.bits);
      b[kRecogTextLanguage] = c.language;
      b[kRecogRerunMark] = c.rerun;
      b[kRecogPartLinking] = c.linking;
    }
    CRecogPageList list;
    list.Append(std::make_unique<CRecogPageItem>("Violin", 0, std::make_unique<CRecogPageList>()));
    list.Append(std::make_unique<CRecogPageItem>(file, 1));
    list.MeasurePaper();
    CRecogPageSource source(list, b.data(), kScannerGreyLevel);
    RecognitionJob program{};
    ASSERT_EQ(source.GetRecognitionPage(&program, kPageListFirst), kPageListGroup);
    ASSERT_EQ(source.GetRecognitionPage(&program, kPageListNext), kPageListPage);

    const int linking = source.PartLinking();
    EXPECT_EQ(linking, c.linking);
    CFilePageList files("Violin", {file});
    files.SetSettings(b.data());
    b[kRecogPartLinking] = uint8_t(!b[kRecogPartLinking]);  // the list keeps its own copy
    RecognitionJob tool{};
    ASSERT_EQ(files.GetRecognitionPage(&tool, kPageListFirst), kPageListGroup);
    ASSERT_EQ(files.GetRecognitionPage(&tool, kPageListNext), kPageListPage);
    EXPECT_EQ(settingsOf(tool), settingsOf(program));
    EXPECT_EQ(files.PartLinking(), linking);
    EXPECT_EQ(tool.options, c.bits ? c.bits : RecogOptionWord(DefaultVezDocSettings()));
  }
  CFilePageList plain("Violin", {file});
  RecognitionJob job{};
  ASSERT_EQ(plain.GetRecognitionPage(&job, kPageListFirst), kPageListGroup);
  ASSERT_EQ(plain.GetRecognitionPage(&job, kPageListNext), kPageListPage);
  EXPECT_EQ(settingsOf(job), (std::array<int32_t, 6>{}));
  EXPECT_EQ(plain.PartLinking(), 1);
}

// Resolutions outside 100..1200 dpi are offered for correction; the corrected value is what
// recognition gets. A cancelled correction keeps the page's own.
TEST(RecogPageSource, ImplausibleResolutionsAreOfferedForCorrection) {
  struct Case {
    int dpi;
    bool asked;
    bool answer;
    int given;
  } cases[] = {{96, true, true, 300},
               {96, true, false, 96},
               {100, false, true, 100},
               {1200, false, true, 1200},
               {1201, true, true, 300}};
  for (const Case& c : cases) {
    // A page drawn at 100 dpi that claims another resolution: only the resolution matters.
    const pagegen::Page page = pagegen::MakePage(pagegen::ParseRecipe("dpi=100 systems=1n"));
    ImgSetXDpi(page.image.get(), c.dpi);
    ImgSetYDpi(page.image.get(), c.dpi);
    const std::string file = (fs::temp_directory_path() / "res.tif").string();
    ASSERT_EQ(SaveImageFile(file, page.image.get(), kFormatTiffG4), 0);
    for (const Decoding way : {Decoding::AtOnce, Decoding::Later}) {
      SCOPED_TRACE(std::to_string(c.dpi) + " dpi, decoded " + DecodingName(way));
      CRecogPageList list;
      list.Append(std::make_unique<CRecogPageItem>("P", 0, std::make_unique<CRecogPageList>()));
      list.Append(std::make_unique<CRecogPageItem>(file, 1));
      ScriptedResolution dialogs;
      dialogs.answer = c.answer;
      Block b = DefaultBlock();
      CRecogPageSource source(list, b.data(), kScannerGreyLevel);
      RecognitionJob job{};
      HandOut(source, &job, kPageListFirst, way);
      EXPECT_EQ(source.NextItemAsks(), c.asked);
      ASSERT_EQ(HandOut(source, &job, kPageListNext, way), kPageListPage);
      EXPECT_EQ(!dialogs.asked.empty(), c.asked);
      if (c.asked) {
        EXPECT_EQ(dialogs.asked[0].first, 1);
        EXPECT_EQ(dialogs.asked[0].second, c.dpi);
      }
      EXPECT_EQ(DibDpi(job), c.given);
    }
  }
}

// A grey page reaches recognition black and white: the page is read made bilevel at its own
// level, between its dark and its light half.
TEST(RecogPageSource, GreyPagesReachRecognitionBlackAndWhite) {
  ImagePtr grey = NewImage();
  ASSERT_EQ(ImgInit(grey.get(), 100, 200, kPixGrey8), kImgOk);
  ImgSetXDpi(grey.get(), 300);
  ImgSetYDpi(grey.get(), 300);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) ImgGetRow(grey.get(), y)[x] = uint8_t(x < 100 ? 60 : 220);
  const fs::path path = fs::temp_directory_path() / "grey.tif";
  ASSERT_EQ(SaveImageFile(path, grey.get(), kFormatTiffNoneAlt), 0);
  for (const Decoding way : {Decoding::AtOnce, Decoding::Later}) {
    SCOPED_TRACE(DecodingName(way));
    CRecogPageList list;
    list.Append(std::make_unique<CRecogPageItem>("P", 0, std::make_unique<CRecogPageList>()));
    list.Append(std::make_unique<CRecogPageItem>(path.string(), 1));
    Block b = DefaultBlock();
    CRecogPageSource source(list, b.data(), kScannerGreyLevel);
    RecognitionJob job{};
    HandOut(source, &job, kPageListFirst, way);
    ASSERT_EQ(HandOut(source, &job, kPageListNext, way), kPageListPage);
    ASSERT_NE(job.pDibHeader, nullptr);
    const BitmapInfoHeader h = ReadBitmapInfoHeader(job.pDibHeader);
    ASSERT_EQ(h.biBitCount, 1);
    EXPECT_EQ(DibDpi(job), 300);
    const uint8_t* row = job.pDibHeader + kBitmapInfoHeaderSize + 8;  // a 0 bit is black
    EXPECT_EQ(row[0], 0x00) << "the dark half is ink";
    EXPECT_EQ(row[24] & 0xF0, 0xF0) << "the light half is paper";
  }
}

// The bytes of an image: header, palette and pixels.
std::vector<uint8_t> ImageBytes(const EngineImage* image) {
  if (!image || !image->dib) return {};
  return {image->dib, image->dib + image->dibSize};
}

// A book handed out to be decoded later is not decoded on the thread that hands it out:
// measuring its paper, asking whether a page will ask something and handing the pages out
// load no page. Its pages, decoded afterwards all at once on threads of their own (two pages
// of one file among them), are byte for byte the pages handed out decoded, with the same
// options and paper. A page that cannot be decoded ends the list at once, or fails its
// decoding later with the page named.
TEST(RecogPageSource, PagesHandedOutToBeDecodedLaterAreDecodedOnTheirOwnThreadsToTheSamePictures) {
  const pagegen::Page first = pagegen::MakePage(pagegen::ParseRecipe("dpi=100 systems=1n"));
  const pagegen::Page second = pagegen::MakePage(pagegen::ParseRecipe("dpi=150 systems=2b"));
  const std::string book = (fs::temp_directory_path() / "book2.tif").string();
  const EngineImage* bookPages[] = {first.image.get(), second.image.get()};
  ASSERT_EQ(SaveImages(book, bookPages, kFormatTiffG4), 0);
  const std::string wide = WritePage("dpi=120 width=1170 height=830 systems=1n", "wide120.tif");
  const std::string damaged = WriteUndecodableCopy(wide, "wide120_damaged.tif");
  ASSERT_FALSE(damaged.empty());
  auto fill = [&](CRecogPageList& list) {
    list.Append(std::make_unique<CRecogPageItem>("Piano", 0, std::make_unique<CRecogPageList>()));
    list.Append(std::make_unique<CRecogPageItem>(book, 1));
    list.Append(std::make_unique<CRecogPageItem>(wide, 1));
    list.Append(std::make_unique<CRecogPageItem>(book, 2));
    list.Append(std::make_unique<CRecogPageItem>("Flute", 0, std::make_unique<CRecogPageList>()));
    list.Append(std::make_unique<CRecogPageItem>(book, 1));
    list.Append(std::make_unique<CRecogPageItem>(damaged, 1));
    list.Append(std::make_unique<CRecogPageItem>(wide, 1));
    list.MeasurePaper();
  };
  auto loaded = [](const CRecogPageList& list) {
    int n = 0;
    for (size_t i = 0; i < list.GetCount(); ++i) n += list.At(i)->m_Image.HasImageBits();
    return n;
  };
  Block b = DefaultBlock();
  SetRecogOptionWord(b.data(), kRecogEndings | kRecogTriplets);

  CRecogPageList atOnceList;
  fill(atOnceList);
  CRecogPageSource atOnce(atOnceList, b.data(), kScannerGreyLevel);
  std::vector<std::pair<int, RecognitionJob>> expected;
  for (int n = kPageListFirst;; n = kPageListNext) {
    RecognitionJob job{};
    const int r = atOnce.GetRecognitionPage(&job, n);
    if (r == kPageListEnd) break;
    expected.emplace_back(r, std::move(job));
  }
  ASSERT_EQ(expected.size(), 6u) << "the list ends at the page that cannot be decoded";

  CRecogPageList laterList;
  fill(laterList);
  EXPECT_EQ(laterList.m_dPaperWidth, atOnceList.m_dPaperWidth);
  EXPECT_EQ(laterList.m_dPaperHeight, atOnceList.m_dPaperHeight);
  EXPECT_NEAR(laterList.m_dPaperWidth, 1170.0 / 120, 1e-9);
  EXPECT_NEAR(laterList.m_dPaperHeight, 11.0, 1e-9);
  EXPECT_EQ(loaded(laterList), 0) << "measuring the paper decoded pages";
  CRecogPageSource later(laterList, b.data(), kScannerGreyLevel);
  std::vector<std::pair<int, RecognitionJob>> handed;
  for (int n = kPageListFirst;; n = kPageListNext) {
    EXPECT_FALSE(later.NextItemAsks());
    RecognitionJob job{};
    const int r = later.GetPageToDecode(&job, n);
    EXPECT_EQ(loaded(laterList), 0) << "handing out item " << handed.size() << " decoded a page";
    if (r == kPageListEnd) break;
    if (r == kPageListPage) {
      EXPECT_EQ(job.pDibHeader, nullptr);
    }
    handed.emplace_back(r, std::move(job));
  }
  ASSERT_EQ(handed.size(), 8u) << "every item is handed out: the damaged page is found by its decoding";
  std::vector<std::string> why(handed.size());
  std::vector<int> decoded(handed.size(), -1);
  {
    std::vector<std::thread> threads;
    for (size_t i = 0; i < handed.size(); ++i)
      if (handed[i].first == kPageListPage)
        threads.emplace_back([&, i] { decoded[i] = DecodeJobPage(handed[i].second, &why[i]); });
    for (std::thread& t : threads) t.join();
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    const RecognitionJob& want = expected[i].second;
    const RecognitionJob& got = handed[i].second;
    ASSERT_EQ(handed[i].first, expected[i].first);
    EXPECT_STREQ(got.imagePath, want.imagePath);
    EXPECT_EQ(got.options, want.options);
    EXPECT_EQ(got.voiceLimit, want.voiceLimit);
    if (expected[i].first != kPageListPage) continue;
    EXPECT_EQ(decoded[i], 1) << why[i];
    EXPECT_EQ(got.imageNumber, want.imageNumber);
    EXPECT_EQ(got.paperSize, want.paperSize);
    EXPECT_EQ(got.paperOrientation, want.paperOrientation);
    EXPECT_EQ(got.paperWidth, want.paperWidth);
    EXPECT_EQ(got.paperHeight, want.paperHeight);
    EXPECT_EQ(got.deskewRetryAllowed, want.deskewRetryAllowed);
    ASSERT_TRUE(got.dib && want.dib);
    EXPECT_TRUE(*got.dib == *want.dib) << "recognition pictures differ";
    EXPECT_EQ(got.pDibHeader, got.dib->data());
    EXPECT_TRUE(ImageBytes(got.source.get()) == ImageBytes(want.source.get())) << "pages differ";
  }
  EXPECT_EQ(DibDpi(handed[1].second), 100);
  EXPECT_EQ(DibDpi(handed[2].second), 120);
  EXPECT_EQ(DibDpi(handed[3].second), 150);
  EXPECT_EQ(decoded[6], 0);
  EXPECT_EQ(why[6], "page 1 is damaged");
}

// Recognised in a run, a page whose resolution asks is asked about once the pages before it
// are written, and then recognised: the first page of a part as well as one after another
// page (the run had ended at such a page without a word, its part empty).
TEST(RecogPageSource, APageWhoseResolutionAsksIsAskedAndRecognisedInARun) {
  const pagegen::Page drawn = pagegen::MakePage(pagegen::ParseRecipe("dpi=300 systems=2b measures=2"));
  const fs::path tagged72 = fs::temp_directory_path() / "tagged72.tif", right = fs::temp_directory_path() / "right.tif";
  ASSERT_EQ(SaveImageFile(right, drawn.image.get(), kFormatTiffG4), 0);
  ImgSetXDpi(drawn.image.get(), 72);
  ImgSetYDpi(drawn.image.get(), 72);
  ASSERT_EQ(SaveImageFile(tagged72, drawn.image.get(), kFormatTiffG4), 0);
  struct Case {
    const char* name;
    std::vector<fs::path> pages;
    std::vector<int> asked;  // the pages (1-based in the list) asked about
  } cases[] = {
      {"first page asks", {tagged72}, {1}},
      {"second page asks", {right, tagged72}, {1}},
      {"first and third ask", {tagged72, right, tagged72}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRecogPageList list;
    list.Append(std::make_unique<CRecogPageItem>("Piano", 0, std::make_unique<CRecogPageList>()));
    for (const fs::path& p : c.pages) list.Append(std::make_unique<CRecogPageItem>(p.string(), 1));
    ScriptedResolution dialogs;
    ScriptedUi ui;
    ScopedUserInterface scoped(ui);
    Block b = DefaultBlock();
    CRecogPageSource source(list, b.data(), kScannerGreyLevel);
    CScoreStore* store = CreateScoreStore();
    ASSERT_NE(store, nullptr);
    ScoreHeader* header = InitScoreStore(store);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(RecognizeFilesIntoParts(store, source), int(c.pages.size()));
    std::vector<int> asked;
    for (const auto& [page, dpi] : dialogs.asked) {
      asked.push_back(page);
      EXPECT_EQ(dpi, 72);
    }
    EXPECT_EQ(asked, c.asked);
    // The answers are kept for the pages' pictures in the score's window.
    ASSERT_EQ(source.ResolutionAnswers().size(), c.asked.size());
    for (const CRecogPageSource::ResolutionAnswer& a : source.ResolutionAnswers()) {
      EXPECT_EQ(a.file, tagged72.string());
      EXPECT_EQ(a.page, 1);
      EXPECT_TRUE(a.corrected);
      EXPECT_EQ(a.xDpi, 300u);
      EXPECT_EQ(a.yDpi, 300u);
    }
    // Every page in the part, each with its two staves at 300 dpi.
    LeaveToHeader(header, 3);
    ASSERT_TRUE(GoToPart(header, 3, 0));
    EXPECT_EQ(GetPageCount(header, 3), int(c.pages.size()));
    for (int g = 0; g < int(c.pages.size()); ++g) {
      ASSERT_TRUE(GoToPage(header, 3, g));
      EXPECT_EQ(GetSystemCount(header, 3), 1) << "page " << g + 1;
      LeavePage(header, 3);
    }
    LeaveToHeader(header, 3);
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front().text;
    DestroyScoreStore(store);
  }
}

}  // namespace
}  // namespace vuvoze::test
