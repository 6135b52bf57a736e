#pragma once
// The open scores of OpenScoresTest with the program's shell as it stands while a new score
// is built from a score structure, and small readers of the staves the build makes.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "convert/staff_order.h"
#include "document/score_doc_services.h"
#include "open_scores_fixture.h"
#include "scorestructure/structure_builder.h"
#include "store/signatures.h"

namespace vuvoze::test {

// Stems of each voice on the row's staff.
inline std::array<int, 4> VoiceStems(ScoreHeader* h, int row) {
  std::array<int, 4> out{};
  for (int off : RecordOffsets(h, row)) {
    const uint8_t* r = RecordAt(h, row, off);
    if (RecU32(r, 0) == TagWord("stem")) ++out[r[kStemVoiceOffset] & 3];
  }
  return out;
}
inline int CountTag(ScoreHeader* h, int row, const char* tag) {
  int n = 0;
  for (int off : RecordOffsets(h, row)) n += RecU32(RecordAt(h, row, off), 0) == TagWord(tag);
  return n;
}
inline int FirstClef(ScoreHeader* h, int row) {
  const uint8_t* clef = FindRecord(h, row, "clef");
  return clef ? clef[kClefTypeOffset] & 0x7F : -1;  // the high bit is a mark of the record's
}

// The brace and grand-staff fields of each staff's group word.
inline std::vector<uint16_t> BraceFields(const StaffList& list) {
  constexpr uint16_t kBraces = 0x770;
  std::vector<uint16_t> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.m_aEntry[i].m_wGroups & kBraces);
  return out;
}

// The program's shell while a new score is made: the source flag and the builder.
class BuilderShell : public IScoreDocShell {
 public:
  uint32_t GetAppFlags() override { return flags; }
  void ClearAppFlags(uint32_t bits) override { flags &= ~bits; }
  INewScoreBuilder* GetScoreBuilder() override { return builder; }
  uint32_t flags = 0;
  INewScoreBuilder* builder = nullptr;
};

class StructureBuildTest : public OpenScoresTest {
 protected:
  void SetUp() override {
    OpenScoresTest::SetUp();
    if (HasFatalFailure()) return;
    m_previousShell = SetScoreDocShell(&shell);
    // Upper staff: voices 0 and 1 on both systems; lower staff: voice 0 on the first.
    for (int system : {0, 1}) {
      ASSERT_TRUE(AddNote(*piano, 0, 0, 300, 0, system));
      ASSERT_TRUE(AddNote(*piano, 0, 1, 300, -4, system));
    }
    ASSERT_TRUE(AddNote(*piano, 1, 0, 400));
  }
  void TearDown() override {
    made.clear();
    SetScoreDocShell(m_previousShell);
    OpenScoresTest::TearDown();
  }

  // Builds the description as Apply to New does: each new score through the document's own
  // creation with the structure source flag.
  void Build(const CScoreStructure& structure) {
    CStructureBuilder builder;
    builder.RunForEachDocument(structure, [this](INewScoreBuilder& b) {
      shell.flags = kSourceScoreStructure;
      shell.builder = &b;
      auto doc = CEMFDoc::CreateObject();
      const bool ok = doc->OnNewDocument();
      EXPECT_EQ(shell.flags, 0u) << "the flag lives for one creation";
      shell.builder = nullptr;
      if (ok) made.push_back(std::move(doc));
      return ok;
    });
  }

  StructurePart Part(CEMFDoc* doc, int staff, const char* name, std::vector<int> voices) {
    StructurePart p;
    p.m_pSourceDoc = doc, p.m_nSourcePart = 0, p.m_nSourceStaff = staff, p.m_strName = name;
    for (int v : voices) {
      StructureVoice voice;
      voice.m_pSourceDoc = doc, voice.m_nSourcePart = 0, voice.m_nSourceStaff = staff, voice.m_nSourceVoice = v;
      voice.m_nIndex = int(p.m_Voices.size());
      p.m_Voices.push_back(voice);
    }
    return p;
  }
  CScoreStructure OneScore(std::vector<StructurePart> parts, const char* name = "Piano.vez") {
    CScoreStructure s;
    StructureDocument& d = s.m_Documents.emplace_back();
    d.m_nIndex = 0, d.m_pSourceDoc = parts.front().m_pSourceDoc, d.m_strName = name;
    StructureScorePart& sp = d.m_ScoreParts.emplace_back();
    sp.m_nIndex = 0, sp.m_pSourceDoc = parts.front().m_pSourceDoc, sp.m_nSourcePart = 0, sp.m_strName = "Piano";
    sp.m_Parts = std::move(parts);
    for (size_t k = 0; k < sp.m_Parts.size(); ++k) sp.m_Parts[k].m_nIndex = int(k);
    return s;
  }
  static std::string StaffName(ScoreHeader* h, int staff) {
    const char* name = nullptr;
    const char* shortName = nullptr;
    GetStaffNames(h, kWalkRow, staff, &name, &shortName);
    return name ? name : "";
  }

  BuilderShell shell;
  std::vector<std::unique_ptr<CEMFDoc>> made;

 private:
  IScoreDocShell* m_previousShell = nullptr;
};

}  // namespace vuvoze::test
