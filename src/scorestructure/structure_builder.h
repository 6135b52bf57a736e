#pragma once
// Building new score documents from a score-structure description: one new score for every
// StructureDocument, each made through File > New VEZ, with the new document's creation
// handing its fresh score to BuildScore. A score part of the new score is copied whole from
// one score part of an open score when all of its parts and voices come from there; any
// other is merged measure by measure from its sources (structure_merge.cpp).
//
// Afterwards the new score is tidied, laid out, given its MIDI sequence and a title that no
// open score has. It is not saved. The sources are only read (their rows are put back).

#include <functional>
#include <string>
#include <vector>

#include "document/score_doc_services.h"
#include "scorestructure/score_structure.h"

namespace vuvoze {

class CScoreContext;
struct MergedScorePart;
struct MergedStaff;
struct MeasureSlot;

// The title of a new score named `name` that no score in `taken` has: the name's number
// (its trailing digits, keeping their width) counted up from the next one, or 1 appended;
// the base "VEZ" and the extension ".VEZ" stand in for empty ones, and an extension other
// than ".vez" (any case) becomes ".vez".
std::string UniqueScoreTitle(const std::string& name, const std::vector<std::string>& taken);

class CStructureBuilder : public INewScoreBuilder {
 public:
  CStructureBuilder() = default;
  ~CStructureBuilder() override = default;

  // For every document of the description, in order: makes it the current one and runs
  // newScore (File > New VEZ with this builder as the new score's source). True.
  bool RunForEachDocument(const CScoreStructure& structure, const std::function<bool(INewScoreBuilder&)>& newScore);

  // Builds the current document entry into target's fresh score. False (the new document is
  // then not made) when target has no editor, no stave template can be had, the entry has no
  // score parts or the final structure edit was taken back.
  bool BuildScore(CEMFDoc& target) override;

  // The document entry being built.
  StructureDocument m_Current;

 private:
  bool Prepare();
  bool MapInstruments();
  bool MapStaveTemplates();
  bool MapTextStyles();
  int TranslateInstrument(CScoreEditor* source, int part, int staff, int voice, int index);
  bool CopyWholeScorePart(const StructureScorePart& entry);
  bool SetUpScorePart(const StructureScorePart& entry);
  void ApplyPartEntries(const StructureScorePart& entry, int part);
  void UnifyStartTimeSignatures();
  void KeepTitlesAboveFirstSystem();
  void Tidy(CScoreContext& context);

  // The merge of a score part from several sources into row 0's (new, empty) score part:
  // its systems made and filled measure by measure, its voices numbered in the order of the
  // voice entries. False when a page, system or staff block cannot be made or a structure
  // edit was taken back (what was built stays).
  bool MergeScorePart(const StructureScorePart& entry);
  // The row to the given staff of the last system of the last page of the last score part.
  bool GoToLastSystemStaff(int staff, int row);
  // One structure edit that lays the new score out (systems move on to further pages).
  bool LayOutMergedPart();
  // The slots of the next system for row 0's staff width, planned on a copy of `merged`.
  void PlanSystem(const MergedScorePart& merged, std::vector<MeasureSlot>& slots);
  // Fills the last system with the slots; false when the last measure has been placed.
  bool FillSystem(MergedScorePart& merged, const std::vector<MeasureSlot>& slots);
  // The clef and key in force on every staff of the last system, and the time signature
  // when it is the score part's first.
  void StartSystem(const MergedScorePart& merged);
  // A barline across the last system at page x, typed after the source's when aligned.
  void InsertSlotBarline(const MergedScorePart& merged, int x, bool closing);
  // The source measure of `staff` into the measure of row 0's staff between the records at
  // start and end. False for a target or source range that is no measure.
  bool CopyMeasure(int start, int end, int count, const MergedStaff& staff);
  void FinishMergedPart(int part, const MergedScorePart& merged);
  void RetieMarkedNotes(int part);
  // The index arrays of a source editor; null when it has none.
  const std::vector<int>* TextStyleMap(CScoreEditor* source) const;
  const std::vector<int>* StaveTemplateMap(CScoreEditor* source) const;

  CEMFDoc* m_pTarget = nullptr;
  std::vector<std::pair<CScoreEditor*, std::vector<int>>> m_TextStyleMaps;
  std::vector<std::pair<CScoreEditor*, std::vector<int>>> m_StaveTemplateMaps;
  bool m_bInstrumentsChanged = false;
};

}  // namespace vuvoze
