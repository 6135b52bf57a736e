#pragma once
// CStoreContext: what store-level code (symbol cursors, text pools, staff walkers) needs of a
// score context: the store (with the score's units, page geometry and symbol ids), the header
// version it works on, the score's text styles and the score editor's services. The score
// document's CScoreContext derives from it and adds the document's side (positions,
// controllers, the undo bracket).
//
// The editor's services are how every insertion and edit of the store reaches the editor's
// layout: the score editor's own context carries them; a tool or test that works on a score
// without a document hands them in (EditorStoreServices of the editor) to get the same layout,
// or makes its context kWithoutEditor, and then nothing is laid out.
//
// A context never owns its store or header; the score document does. A context pointed at a
// header version other than the live one must not outlive that version.

#include <cstdint>

#include "store/score_blocks.h"
#include "store/score_editor_bridge.h"
#include "store/text_styles.h"

namespace vuvoze {

// The editor's services of a context that runs without an editor.
inline constexpr IScoreEditorBridge* kWithoutEditor = nullptr;

class CStoreContext {
 public:
  // `editor`: the score editor's services (not owned; they outlive the context).
  CStoreContext(CScoreStore* store, ScoreHeader* header, IScoreEditorBridge* editor = kWithoutEditor)
      : m_pStore(store), m_pHeader(header), m_pEditor(editor) {}
  virtual ~CStoreContext() = default;
  CStoreContext(const CStoreContext&) = delete;
  CStoreContext& operator=(const CStoreContext&) = delete;

  // The header the context works on.
  ScoreHeader* GetScore() const { return m_pHeader; }
  // The score editor's services: the inert ones for a context without an editor.
  IScoreEditorBridge& Editor() const { return m_pEditor ? *m_pEditor : InertEditorServices(); }
  bool HasEditor() const { return m_pEditor != nullptr; }
  void SetEditor(IScoreEditorBridge* editor) { m_pEditor = editor; }
  // Moves row A to row B's position down to a depth (32 score-part ... 256 staff): the
  // depth when every level down to it was reached; the depth itself, unchanged, below 32;
  // 0 when row B is not that deep or a step fails (row A may have moved partway).
  int CopyRowPosition(int rowA, int rowB, int depth);
  // The undo bracket of the score's document (see CScoreContext); a context without a
  // document records nothing.
  virtual void BeginUndo(int scope) { (void)scope; }
  virtual void EndUndo(bool commit) { (void)commit; }

  // What the score's editor answers about places and stem links (CScoreContext); a context
  // without an editor answers that it has nothing. Positions are packed one byte per level:
  // score-part in bits 24-31, page 16-23, system 8-15, staff 0-7.
  // The row's position; 0xFFFFFFFF here.
  virtual uint32_t GetRowPosition(int row) {
    (void)row;
    return 0xFFFFFFFFu;
  }
  // The same staff (by part-staff number, else by index) in the next system, across pages;
  // *out its position. 1 when found, 0 when not; -1 here.
  virtual int GetNextSystemStaff(uint32_t pos, uint32_t* out, bool byPartStaff, int row) {
    (void)pos, (void)out, (void)byPartStaff, (void)row;
    return -1;
  }
  // Repairs the stem links at the edges of the staff at pos (see RepairEdgeLinks) and writes
  // the staff of the previous system to *before when a backward link remains, the staff of the
  // next system to *after when a forward link remains. The row is put back. The
  // kEdgeLink... flags that remain; 0 here.
  virtual int CheckEdgeLinks(int row, uint32_t pos, uint32_t* before, uint32_t* after) {
    (void)row, (void)pos, (void)before, (void)after;
    return 0;
  }

  CScoreStore* m_pStore;
  ScoreHeader* m_pHeader;  // may be null
  CTextStyleLib m_TextStyles;

 private:
  IScoreEditorBridge* m_pEditor;
};

}  // namespace vuvoze
