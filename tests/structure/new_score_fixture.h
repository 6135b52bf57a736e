#pragma once
// A score document made by File > New for the structure tests: the test answers the score
// dialogs (its RunNewDocument chooses the score), and whole-score undo files are kept so that
// structure edits can be undone.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "document/emf_doc.h"
#include "document/vez_test.h"
#include "platform/core/files.h"
#include "store/program_options.h"
#include "store/store.h"
#include "store/vez_doc_settings.h"
#include "structure/score_dialogs.h"

namespace vuvoze::test {

// The bytes of the document saved to a file in a temporary folder named after `folder`: two
// saves compare equal exactly when the scores are the same.
inline std::string SavedBytes(CEMFDoc& doc, const std::string& folder, const std::string& name = "score.vez") {
  const std::filesystem::path path = MakeTempDir(folder) / name;
  EXPECT_TRUE(doc.DoSave(path.string(), false));
  std::string bytes;
  std::error_code ec;
  files::ReadWholeFile(path, bytes, ec);
  return bytes;
}

// The program's show bits as a test sets them (the questions asked, the answers kept).
class ShowBitsOptions : public IProgramOptions {
 public:
  uint32_t GetShowBits() override { return bits; }
  void SetShowBits(uint32_t b) override { bits = b; }
  uint32_t bits = 0;
};

class NewScoreDocTest : public VezTest, public IScoreDialogs {
 protected:
  void SetUp() override {
    VezTest::SetUp();
    std::memcpy(GetVezDocSettings(), DefaultVezDocSettings(), kVezDocSettingsBytes);
    m_previousDialogs = SetScoreDialogs(this);
    ASSERT_TRUE(doc.OnNewDocument());
  }
  void TearDown() override {
    doc.DeleteContents();
    SetScoreDialogs(m_previousDialogs);
    VezTest::TearDown();
  }

  // The score as it would be saved now.
  std::string Saved() { return SavedBytes(doc, "saved"); }

  InstalledUndoFiles undoFiles;
  CEMFDoc doc;

 private:
  IScoreDialogs* m_previousDialogs = nullptr;
};

// The row on system n of part 0, counted across its pages.
inline bool EnterNthSystem(ScoreHeader* h, int row, int n) { return GoToPartSystem(h, row, 0, n); }

}  // namespace vuvoze::test
