#pragma once
// Two open score documents for the Score Structure tests, made by File > New: "Piano.vez", a
// piano score (two staves, its score part named "Piano"), and "Flute.vez", a solo score whose
// one score part has no name; MakeScore(kCustomSystemType, ...) makes a score of three
// staves. Each has two systems. Notes are entered with AddNote.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "document/emf_doc.h"
#include "document/vez_test.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/store.h"
#include "store/vez_doc_settings.h"
#include "structure/new_document.h"
#include "structure/score_dialogs.h"

namespace vuvoze::test {

class OpenScoresTest : public VezTest, public IScoreDialogs {
 protected:
  void SetUp() override {
    VezTest::SetUp();
    std::memcpy(GetVezDocSettings(), DefaultVezDocSettings(), kVezDocSettingsBytes);
    m_previousDialogs = SetScoreDialogs(this);
    piano = MakeScore(1, "Piano", "Piano.vez");
    flute = MakeScore(0, "", "Flute.vez");
    ASSERT_TRUE(piano && flute);
  }
  void TearDown() override {
    piano.reset();
    flute.reset();
    SetScoreDialogs(m_previousDialogs);
    VezTest::TearDown();
  }

  bool RunNewDocument(NewDocumentData& d) override {
    d.m_nSystemType = m_nextType;
    LoadSystemPreset(d);
    d.m_nSystems = 2;
    if (m_nextType == kCustomSystemType) {
      d.m_nStaves = 3;
      BuildCustomLayout(d);
    }
    d.m_strPartName = m_nextPart;
    return true;
  }

  std::unique_ptr<CEMFDoc> MakeScore(int type, const char* partName, const char* title) {
    m_nextType = type;
    m_nextPart = partName;
    auto doc = CEMFDoc::CreateObject();
    if (!doc || !doc->OnNewDocument()) return nullptr;
    doc->SetTitle(title);
    return doc;
  }

  // A quarter note in `voice` on staff `staff` of the first system of the first page, x page
  // units right of the staff's left edge, on the middle line (position 132) moved by `step`
  // half spaces. True when entered.
  static bool AddNote(CEMFDoc& doc, int staff, int voice, int x, int step = 0, int system = 0) {
    ScoreHeader* h = doc.GetEditorHeader();
    if (!EnterStaff(h, kEditRow, 0, 0, system, staff)) return false;
    const Rect16 r = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
    const int space = (r.Height() + 2) >> 2;
    const int y = (r.top + r.bottom) / 2 - step * space / 2;
    if (InsertChord(*doc.m_pEditor, {r.left + x, y}, 4, 0, voice == 0 ? kStemUp : kStemDown, true, 0, voice, false) <=
        0)
      return false;
    // The new stem is the row's current stem; it takes the voice asked for.
    StaffBlock* block = h->m_aRow[kEditRow].m_pStaff;
    const int stem = GetStemOffset(h, kEditRow);
    if (stem < 0) return false;
    auto* record = reinterpret_cast<SymbolRecord*>(block->RecordArea() + stem);
    if ((record->Bytes()[kStemVoiceOffset] & 3) != voice) ChangeNoteVoice(block, record, voice);
    return (record->Bytes()[kStemVoiceOffset] & 3) == voice;
  }

  std::unique_ptr<CEMFDoc> piano;
  std::unique_ptr<CEMFDoc> flute;
  InstalledUndoFiles undoFiles;

 protected:
  IScoreDialogs* m_previousDialogs = nullptr;
  int m_nextType = 1;
  const char* m_nextPart = "";
};

}  // namespace vuvoze::test
