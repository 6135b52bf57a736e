// A score made from another document (a MIDI file, a NIFF file, scanned pages, other scores)
// is named as a score, "song.vez", or left untitled, so that its first Save never offers the
// other document's file; and no save of a score writes over a file that is not a score
// without a question that says what that file is.

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "app/recognize_scene.h"
#include "dialogs/midi_to_vez_dlg.h"
#include "dialogs/score_structure_dlg.h"
#include "document/auto_save.h"
#include "document/emf_doc.h"
#include "document/niff_writer.h"
#include "platform/core/files.h"
#include "platform/core/resources.h"
#include "platform/gui/doctemplate.h"
#include "structure/new_document.h"
#include "structure/score_dialogs.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t ID_FILE_NEW = 57600;
constexpr uint32_t ID_FILE_SAVE = 57603;
constexpr uint32_t ID_FILE_SAVE_AS = 57604;
constexpr uint32_t ID_CONVERT_MIDI_TO_VEZ = 32890;
constexpr uint32_t ID_SCORE_STRUCTURE = 32820;
constexpr uint32_t kReplaceNonScore = 65600;
constexpr uint32_t kAutoSaveNotAScore = 65601;

std::string Bytes(const fs::path& p) {
  std::string bytes;
  std::error_code ec;
  files::ReadWholeFile(p, bytes, ec);
  return bytes;
}

bool IsScoreFile(const fs::path& p) { return Bytes(p).rfind("VEZ ", 0) == 0; }

// File > New's dialog chooses a quartet.
class NewQuartet : public IScoreDialogs {
 public:
  NewQuartet() : m_previous(SetScoreDialogs(this)) {}
  ~NewQuartet() override { SetScoreDialogs(m_previous); }
  bool RunNewDocument(NewDocumentData& d) override {
    d.m_nSystemType = 6;
    LoadSystemPreset(d);
    return true;
  }

 private:
  IScoreDialogs* m_previous;
};

class ScoreFileNamesTest : public AppTest {
 public:
  using AppTest::App;
  using AppTest::Frame;
  using AppTest::m_ui;
  using AppTest::MakeFile;
  using AppTest::RouteWithDialog;
  CEMFDoc* ActiveScore() { return dynamic_cast<CEMFDoc*>(App().GetActiveDocument()); }

  // The MIDI file of eight quarters under another name.
  fs::path MidiFile(const fs::path& path) {
    fs::copy_file(MakeEightQuarters(), path, fs::copy_options::overwrite_existing);
    return path;
  }
  // A NIFF file of one staff with a clef and a quarter note.
  static fs::path NiffFile(const fs::path& path) {
    niff::NiffBuilder b;
    b.AddPart("Flute", "Fl.");
    b.Page();
    b.System();
    b.Staff(300, 400, 2000, 100);
    for (const niff::Object& o :
         {niff::MeasureStart(0), niff::Clef(1, 2), niff::Event(200), niff::Stem(), niff::Note(4, 4), niff::Barline()})
      b.Add(o);
    const niff::Bytes bytes = b.File();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
};

// One way of making a new score from a source file.
struct Road {
  const char* name;
  const char* source;  // the file the score is made from, in a folder of the road's own
  // Makes the source file at path and the score from it; the new score, or null.
  std::function<CEMFDoc*(ScoreFileNamesTest&, const fs::path& source)> make;
  const char* saveName;  // the file the first Save writes, or the name its dialog offers
};

TEST_F(ScoreFileNamesTest, ANewScoreIsSavedUnderAScoresNameNeverOverItsSource) {
  auto convertMidi = [](ScoreFileNamesTest& t, const fs::path& source) -> CEMFDoc* {
    t.MidiFile(source);
    if (!t.App().OpenDocumentFile(source.string())) return nullptr;
    if (!t.RouteWithDialog<CMidiToVezDlg>(ID_CONVERT_MIDI_TO_VEZ,
                                          [](CMidiToVezDlg& d) { static_cast<QDialog&>(d).accept(); }))
      return nullptr;
    return t.ActiveScore();
  };
  const std::vector<Road> roads = {
      // The sequence's ending, whatever it is, gives way to ".vez" (".midi" was kept, and Save
      // wrote the score over the MIDI file).
      {"MIDI to score from song.midi", "song.midi", convertMidi, "song.vez"},
      {"MIDI to score from Song.MID", "Song.MID", convertMidi, "Song.vez"},
      {"MIDI to score from a name without an ending", "song", convertMidi, "song.vez"},
      {"NIFF import", "song.nif",
       [](ScoreFileNamesTest& t, const fs::path& source) -> CEMFDoc* {
         NiffFile(source);
         t.App().ImportNiffFile(source.string());
         return t.ActiveScore();
       },
       "song.vez"},
      {"recognition", "song.tif",
       [](ScoreFileNamesTest& t, const fs::path& source) -> CEMFDoc* {
         fs::rename(WriteRecognizeScenePage(source.parent_path()), source);
         std::string why;
         if (RecognizeThroughTheMenus(t.App(), t.m_ui, source, &why).isNull()) {
           ADD_FAILURE() << why;
           return nullptr;
         }
         return t.ActiveScore();
       },
       "song.vez"},
      // A score whose file has another ending (opened for what it holds) gives its new score
      // from Apply to New a score's ending.
      {"Score Structure's Apply to New", "song.score",
       [](ScoreFileNamesTest& t, const fs::path& source) -> CEMFDoc* {
         fs::copy_file(t.MakeFile("quartet.vez"), source, fs::copy_options::overwrite_existing);
         CEMFDoc* from = dynamic_cast<CEMFDoc*>(t.App().OpenDocumentFile(source.string()));
         if (!from) return nullptr;
         if (!t.RouteWithDialog<CScoreStructureDlg>(ID_SCORE_STRUCTURE,
                                                    [](CScoreStructureDlg& d) { EXPECT_EQ(d.Accept(), 0); }))
           return nullptr;
         CEMFDoc* made = t.ActiveScore();
         return made != from ? made : nullptr;
       },
       "song1.vez"},
      {"New from a template", "",
       [](ScoreFileNamesTest& t, const fs::path&) -> CEMFDoc* {
         NewQuartet dialogs;
         return t.Frame().route(ID_FILE_NEW) ? t.ActiveScore() : nullptr;
       },
       "VEZ1"},
  };

  ASSERT_TRUE(Start());
  for (size_t i = 0; i < roads.size(); ++i) {
    const Road& road = roads[i];
    SCOPED_TRACE(road.name);
    const fs::path folder = m_dir / ("road" + std::to_string(i));
    fs::create_directories(folder);
    const fs::path source = folder / road.source;
    CEMFDoc* score = road.make(*this, source);
    ASSERT_NE(score, nullptr);
    ASSERT_EQ(ActiveScore(), score);
    const std::string sourceBytes = road.source[0] ? Bytes(source) : std::string();

    // The first Save: a score named after a file that is not there yet writes it; an untitled
    // one asks where, offering its name (the user cancels here).
    m_ui.Clear();
    const size_t requests = m_ui.FileRequests().size();
    if (score->GetPathName().empty()) m_ui.AnswerFiles({});
    score->SetModifiedFlag(true);  // a new blank score is saved as well
    ASSERT_TRUE(Frame().route(ID_FILE_SAVE));
    if (!score->GetPathName().empty()) {
      EXPECT_EQ(fs::path(score->GetPathName()), folder / road.saveName);
      EXPECT_TRUE(IsScoreFile(folder / road.saveName));
      EXPECT_FALSE(score->IsModified());
    } else {
      ASSERT_EQ(m_ui.FileRequests().size(), requests + 1) << "Save asked for no name";
      EXPECT_EQ(m_ui.FileRequests().back().fileName, road.saveName);
      EXPECT_EQ(m_ui.FileRequests().back().defaultSuffix, "vez");
    }
    EXPECT_EQ(score->GetTitle(), road.saveName);
    if (road.source[0]) {
      EXPECT_EQ(Bytes(source), sourceBytes) << "the source file was written";
    }
    score->SetModifiedFlag(false);
    for (uint32_t kind = 1; kind <= kMaskImage; kind <<= 1)
      if (CDocTemplate* t = App().GetDocTemplate(kind)) t->CloseAllDocuments();
    ASSERT_EQ(App().CountOpenDocuments(kMaskAny), 0);
  }
  Stop();
}

TEST_F(ScoreFileNamesTest, SavingOverAFileThatIsNoScoreAsksWhatItIs) {
  struct Target {
    const char* name;
    std::string bytes;  // empty with makes: the file is made by the test's fixtures
    const char* kind;   // what the question calls it; null: no question
  };
  const fs::path tiff = MakeFile("page.tif");
  const fs::path score = MakeFile("other.vez");
  const std::vector<Target> targets = {
      {"song.mid", Bytes(MakeEightQuarters()), "a MIDI file"},
      {"page.vez", Bytes(tiff), "a TIFF image"},
      {"notes.vez", "Notes for the concert\n", "a text file"},
      {"print.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", "a PDF document"},
      {"chords.gcl", std::string("glib\3\0\0\0\0\0\0\0", 12), "a guitar chord library"},
      {"data.bin", std::string("\x01\x02\x03\x00\xFF", 5), "a file of a kind the program does not read"},
      {"other.vez", Bytes(score), nullptr},
      {"empty.vez", "", nullptr},
  };
  ASSERT_TRUE(Start());
  {
    NewQuartet dialogs;
    ASSERT_TRUE(Frame().route(ID_FILE_NEW));
  }
  CEMFDoc* doc = ActiveScore();
  ASSERT_NE(doc, nullptr);
  for (const Target& t : targets) {
    SCOPED_TRACE(t.name);
    const fs::path path = m_dir / "targets" / t.name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(t.bytes.data(), std::streamsize(t.bytes.size()));
    doc->SetModifiedFlag(true);
    for (const int answer : {kIdNo, kIdYes}) {
      if (!t.kind && answer == kIdNo) continue;
      SCOPED_TRACE(answer == kIdYes ? "Yes" : "No");
      m_ui.Clear();
      m_ui.AnswerFiles({path.string()});
      if (t.kind) m_ui.Answer(answer);
      ASSERT_TRUE(Frame().route(ID_FILE_SAVE_AS));
      const std::vector<std::string> asked =
          t.kind ? std::vector<std::string>{FormatString(kReplaceNonScore, {t.name, t.kind})}
                 : std::vector<std::string>{};
      EXPECT_EQ(Texts(), asked);
      if (answer == kIdNo) {
        EXPECT_EQ(Bytes(path), t.bytes) << "the file was replaced after No";
        EXPECT_TRUE(doc->IsModified());
        EXPECT_NE(fs::path(doc->GetPathName()), path);
      } else {
        EXPECT_TRUE(IsScoreFile(path));
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(fs::path(doc->GetPathName()), path);
      }
    }
  }

  // A plain Save to the score's own file asks the same when that file became another kind.
  const fs::path own = doc->GetPathName();
  ASSERT_EQ(own.filename(), "empty.vez") << "the last file saved over";
  fs::copy_file(MakeEightQuarters(), own, fs::copy_options::overwrite_existing);
  doc->SetModifiedFlag(true);
  m_ui.Clear();
  m_ui.Answer(kIdNo);
  ASSERT_TRUE(Frame().route(ID_FILE_SAVE));
  EXPECT_EQ(Texts(), std::vector<std::string>{FormatString(kReplaceNonScore, {"empty.vez", "a MIDI file"})});
  EXPECT_EQ(Bytes(own), Bytes(MakeEightQuarters()));
  EXPECT_TRUE(doc->IsModified());

  // The automatic save has nobody to ask: it leaves such a file alone and says so.
  int64_t now = 0;
  doc->AutoSaveCounter().SetClock([&now] { return now; });
  AutoSaveRule rule;
  rule.rule = kAutoSaveMinutes;
  rule.minutes = 1;
  rule.file = own.string();
  m_ui.Clear();
  now += 3600;
  EXPECT_FALSE(doc->CheckAutoSave(rule));
  EXPECT_EQ(Texts(), std::vector<std::string>{FormatString(kAutoSaveNotAScore, {own.string(), "a MIDI file"})});
  EXPECT_EQ(Bytes(own), Bytes(MakeEightQuarters()));
  fs::remove(own);
  m_ui.Clear();
  now += 3600;
  EXPECT_TRUE(doc->CheckAutoSave(rule));
  EXPECT_TRUE(IsScoreFile(own));
  doc->SetModifiedFlag(false);
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
