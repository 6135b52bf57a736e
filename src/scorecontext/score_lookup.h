#pragma once
// Finding the open score document, and its editor, that works on a score header.
//
// Code that holds only a ScoreHeader (the store's undo call-backs, the bridges from the store
// to the editor, the score-to-MIDI conversion, text recognition) reaches the document or its
// editor through these lookups. They walk the registry of open documents
// (platform/core/document.h) and look at the score documents there: the documents of the
// score kind that implement IScoreDocument.

#include <cstdint>

#include "store/score_blocks.h"

namespace vuvoze {

class CScoreEditor;
class DrumTrackList;

// The kind bit of score documents in the registry of open documents.
constexpr uint32_t kScoreDocumentKind = 1;

// What the lookups need of a document that holds a score.
class IScoreDocument {
 public:
  virtual ~IScoreDocument() = default;
  // The document's store; null before it has one.
  virtual CScoreStore* GetScoreStore() const = 0;
  // The document's editor; null while it has none.
  virtual CScoreEditor* GetScoreEditor() const = 0;
  // The header version that editor works on; null without an editor.
  virtual ScoreHeader* GetEditorHeader() const = 0;
  // Gives the score a new initial tempo (quarter notes a minute) with its sequence made
  // again and its views told; false when the document cannot. The change is a score version
  // of its own: inside an open whole-score undo step, that step takes it back with the rest.
  virtual bool ChangeScoreTempo(int) { return false; }
  // The score's automatic drum track definitions; null when the document keeps none.
  virtual DrumTrackList* GetDrumTracks() { return nullptr; }
  // The score's stored tempo curve was written from outside the score's own edits (its
  // sequence's tempo curve, or the undo of that): the graphical controllers read the curve
  // again, the views show it and the document counts as modified.
  virtual void ScoreTempoCurveChanged() {}
};

// The first open score document whose editor works on h; null when none (a work copy of a
// structure edit belongs to no document).
IScoreDocument* FindScoreDocument(const ScoreHeader* h);
// The first open score document whose store holds h as one of its header versions (the live
// one or one kept for undo and redo); null when none. A work copy belongs to no document.
IScoreDocument* FindScoreDocumentOfVersion(const ScoreHeader* h);
// That document's editor; null when none.
CScoreEditor* FindScoreEditor(const ScoreHeader* h);

}  // namespace vuvoze
