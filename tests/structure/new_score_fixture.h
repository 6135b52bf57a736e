#pragma once
// A score document made by File > New for the structure tests: the test answers the score
// dialogs (its RunNewDocument chooses the score), and whole-score undo files are kept so that
// structure edits can be undone.

#include <gtest/gtest.h>

#include <cstring>

#include "document/emf_doc.h"
#include "document/vez_test.h"
#include "store/store.h"
#include "store/vez_doc_settings.h"
#include "structure/score_dialogs.h"

namespace vuvoze::test {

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

  InstalledUndoFiles undoFiles;
  CEMFDoc doc;

 private:
  IScoreDialogs* m_previousDialogs = nullptr;
};

// The row on system n of part 0, counted across its pages.
inline bool EnterNthSystem(ScoreHeader* h, int row, int n) {
  if (!LeaveToHeader(h, row) || !GoToPart(h, row, 0)) return false;
  for (int g = 0; g < GetPageCount(h, row); ++g) {
    LeavePage(h, row);
    if (!GoToPage(h, row, g)) return false;
    if (n < GetSystemCount(h, row)) return GoToSystem(h, row, n);
    n -= GetSystemCount(h, row);
  }
  return false;
}

}  // namespace vuvoze::test
