#pragma once
// What Edit > Score Structure builds from: the grid filled from the open score documents, the
// table of what each initial item stands for (CStructureSources), and the description of the
// new scores (CScoreStructure) into which the accepted grid is turned, with the queries the
// build asks of it.
//
// Nothing here is stored: the grid, the sources and the description live while the command
// runs. The open documents are only read.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "scorestructure/structure_grid.h"

namespace vuvoze {

class CEMFDoc;
class CInstrumentNames;
class CScoreEditor;
struct ScoreHeader;

// A voice of a part of the new score: a voice of a staff of an open score, or nothing.
struct StructureVoice {
  int m_nIndex = -1;
  int m_nSourceVoice = -1;  // 0-3
  int m_nSourceStaff = -1;
  int m_nSourcePart = -1;  // the score part
  CEMFDoc* m_pSourceDoc = nullptr;
  int m_nInstrument = -1;  // filled by the build

  // The editor of the source document; null when there is none.
  CScoreEditor* GetSourceEditor() const;
};

// A part (staff) of the new score.
struct StructurePart {
  int m_nIndex = -1;
  int m_nSourceStaff = -1;
  int m_nSourcePart = -1;
  CEMFDoc* m_pSourceDoc = nullptr;
  int m_nInstrument = -1;  // filled by the build
  std::vector<StructureVoice> m_Voices;
  std::string m_strName;

  // The part's own source editor with its score part and staff; else the first voice's (in
  // order) that has one, with that voice's; null when none (both outputs then -1).
  CScoreEditor* GetSourceEditor(int* part, int* staff) const;
  // Every voice comes from the part's source document and score part and from one staff:
  // the part's own (own) or the first voice's. True without voices.
  bool IsFromOneStaff(bool own) const;
};

struct StructureScorePart {
  int m_nIndex = -1;
  int m_nSourcePart = -1;
  CEMFDoc* m_pSourceDoc = nullptr;
  std::vector<StructurePart> m_Parts;
  std::string m_strName;

  // The own source editor with its score part, else the first found through the parts.
  CScoreEditor* GetSourceEditor(int* part) const;
  // Every part comes from the score part's source document and one score part (its own, or
  // the first part's) and is from one staff in the same sense. True without parts.
  bool IsWholeCopy(bool own) const;
};

struct StructureDocument {
  int m_nIndex = -1;
  CEMFDoc* m_pSourceDoc = nullptr;
  std::vector<StructureScorePart> m_ScoreParts;
  std::string m_strName;
  // The document's item and everything under it stand as the dialog showed them (same
  // names, same items in the same order): the new score would only copy its source.
  bool m_bUnchanged = false;

  CScoreEditor* GetSourceEditor() const;
};

struct CScoreStructure {
  std::vector<StructureDocument> m_Documents;
};

// The documents of the structure that Apply to New makes: those the user changed; when none
// was changed, the one whose source is `active` (the score the command was given in).
std::vector<StructureDocument> DocumentsToMake(const CScoreStructure& structure, const CEMFDoc* active);

// The score documents that Score Structure shows, in the order of the open documents.
std::vector<CEMFDoc*> OpenScoreDocuments();

class CStructureSources {
 public:
  // Fills grid from the documents (each with an editor; others are passed over) and keeps a
  // copy of it as the initial grid. Voice names are the General MIDI (or custom) names of
  // their programs in `names`.
  CStructureSources(StructureGrid& grid, std::span<CEMFDoc* const> documents, const CInstrumentNames& names);

  std::map<int, int> m_VoiceMap;         // voice item id -> voice 0-3
  std::map<int, int> m_PartMap;          // part item id -> staff index in its score part
  std::map<int, int> m_ScorePartMap;     // score-part item id -> score-part index
  std::map<int, CEMFDoc*> m_DocumentMap; // document item id -> document
  StructureGrid m_Initial;

 private:
  void FillDocument(StructureGrid& grid, CEMFDoc* doc, const CInstrumentNames& names);
};

// Appends one StructureDocument for every document item of grid (columns sorted by row),
// marking those left as they were. Throws std::invalid_argument when an origin names no
// initial item. True.
bool BuildScoreStructure(const CStructureSources& sources, const StructureGrid& grid, CScoreStructure& out);

// The colour in which the score views draw voice v of staff entry `staff` of the part in
// force at h's row (by the view options of the score's settings).
uint32_t StructureVoiceColour(ScoreHeader* h, int row, int staff, int voice);

}  // namespace vuvoze
