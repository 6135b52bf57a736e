/*
 * Gives objects copying and undo recording, and keeps each item's chain of edit tools. The record
 * calls first choose a history, then hand it a copy or the object itself, and clear the redo chain
 * only after the history accepted the record. A nullptr from them means nothing was recorded. Edit
 * tools are linked from the item through their next pointers and also sit in their view's list, so
 * detaching has to serve both.
 */
#include "midi/midi_object.h"

#include "midi/edit_tool.h"
#include "midi/event_index_list.h"
#include "midi/mid_doc.h"
#include "midi/undo_list.h"

namespace vuvoze {
namespace {

// The document whose history a record of object goes to.
CMidDoc* HistoryDoc(const CMidiObject& object, CUndoList* history) {
  if (history) return history->m_pSong ? history->m_pSong->m_pDoc : nullptr;
  return object.GetDoc();
}

// The history a record goes to: the given one, or the undo history of the object's document.
// nullptr while that document's undo switch is off.
CUndoList* TargetHistory(const CMidiObject& object, CUndoList* history) {
  // The undo switch is checked for a given history too, through the document of its song.
  CMidDoc* doc = HistoryDoc(object, history);
  if (!doc || !doc->m_bUndo) return nullptr;
  return history ? history : &doc->m_Song.m_Undo;
}

// A new edit ends the redo chain (only records made without an explicit history).
void EndRedoChain(const CMidiObject& object, CUndoList* history) {
  if (history) return;
  if (CMidDoc* doc = object.GetDoc()) doc->m_Song.m_Redo.Clear();
}

}  // namespace

CMidiObject* CMidiObject::Clone() const {
  // A class without copy operations of its own must not be sliced into a root object.
  if (typeid(*this) != typeid(CMidiObject)) return nullptr;
  return CloneObject<CMidiObject>(*this);
}

bool CMidiObject::AssignFrom(const CMidiObject& source) { return AssignObject<CMidiObject>(*this, source); }

void CMidiObject::CopyFrom(CMidiObject* source, bool freeSource) {
  if (!source) return;
  AssignFrom(*source);
  if (freeSource) source->FreeSelf();
}

int CMidiObject::CopyRawFrom(const CMidiObject& source) { return AssignFrom(source) ? GetSize() : 0; }

CMidiObject* CMidiObject::RecordChange(CUndoList* history) {
  CUndoList* list = TargetHistory(*this, history);
  if (!list) return nullptr;
  CMidiObject* copy = Clone();
  if (!copy) return nullptr;
  // The copy holds the state at this moment, so callers record before they change the object. An
  // accepted copy stays with the history; a refused one is freed here.
  PrepareSnapshot(*copy);
  if (!list->AddChange(copy, GetTrackSlot(), GetPosition(1), GetPrevInTrack(), GetNextInTrack(), GetIdentity())) {
    copy->FreeSelf();
    return nullptr;
  }
  EndRedoChain(*this, history);
  return copy;
}

CMidiObject* CMidiObject::RecordDeletion(CUndoList* history) {
  CUndoList* list = TargetHistory(*this, history);
  if (!list) return nullptr;
  // The object itself goes into the record, not a copy. Its position and neighbours are read here,
  // so this belongs before the removal from the track.
  if (!list->AddDeletion(this, GetTrackSlot(), GetPosition(1), GetPrevInTrack(), GetNextInTrack())) return nullptr;
  EndRedoChain(*this, history);
  return this;
}

CMidiObject* CMidiObject::RecordInsertion(CUndoList* history) {
  CUndoList* list = TargetHistory(*this, history);
  if (!list) return nullptr;
  if (!list->AddInsertion(this, GetTrackSlot(), GetPosition(1), GetPrevInTrack(), GetNextInTrack(), GetIdentity()))
    return nullptr;
  EndRedoChain(*this, history);
  return this;
}

CMidiObject* CMidiObject::RecordSelf(CUndoList* history) {
  CUndoList* list = TargetHistory(*this, history);
  if (!list) return nullptr;
  // An explicit history receives this object itself, the document's own history a clone. Only a
  // clone may be freed when the record is refused.
  CMidiObject* object = history ? this : Clone();
  if (!object) return nullptr;
  if (!list->AddSelfRecord(object)) {
    if (object != this) object->FreeSelf();
    return nullptr;
  }
  EndRedoChain(*this, history);
  return object;
}

void CMidiItem::DetachEditTools() {
  CMidEditTool* next = nullptr;
  for (CMidEditTool* tool = m_pFirstTool; tool; tool = next) {
    // Read first, because the body may delete the tool or clear its link.
    next = tool->m_pNextTool;
    IToolView* view = tool->m_pView;
    if (!view || view->IsClosing() || !tool->m_wListPos) continue;
    CEventIndexList& list = view->ToolList();
    uint16_t pos = tool->m_wListPos;
    if (list.GetAt(pos) != tool) continue;
    // While the view is dispatching, the tool is neither deleted nor taken from the list. It stays
    // there with no item and kind -1.
    if (view->IsDispatchingTools()) {
      tool->m_pItem = nullptr;
      tool->m_pNextTool = nullptr;
      tool->m_nKind = -1;
      continue;
    }
    if (tool->m_pItem) tool->m_pItem->RemoveEditTool(tool);
    delete tool;
    list.RemoveAt(pos);
  }
  m_pFirstTool = nullptr;
}

CMidEditTool* CMidiItem::RemoveEditTool(CMidEditTool* tool) {
  // The walk holds the address of the link, so the first tool is unlinked just like a later one.
  for (CMidEditTool** link = &m_pFirstTool; *link; link = &(*link)->m_pNextTool) {
    if (*link == tool) {
      *link = tool->m_pNextTool;
      tool->m_pNextTool = nullptr;
      return tool;
    }
  }
  return nullptr;
}

void CMidiItem::AddEditTool(CMidEditTool* tool) {
  // New tools go to the front, so FindEditTool meets the newest tool of a view first.
  tool->m_pNextTool = m_pFirstTool;
  tool->m_pItem = this;
  m_pFirstTool = tool;
}

CMidEditTool* CMidiItem::FindEditTool(const IToolView* view) const {
  for (CMidEditTool* tool = m_pFirstTool; tool; tool = tool->m_pNextTool)
    if (tool->m_pView == view) return tool;
  return nullptr;
}

}  // namespace vuvoze
