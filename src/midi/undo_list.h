#pragma once
// The undo and redo histories of a song.
//
// A history is a list of records, newest last. Edits add records through the recording
// operations of the objects (RecordChange, RecordDeletion, RecordInsertion, RecordSelf) and
// bracket them in groups (CMidDoc::BeginUndoGroup / EndUndoGroup); UndoGroup undoes the newest group and
// writes its inverse into the other history, so Undo and Redo move groups back and forth.
//
// Records name their event by track index, list position (a stable node index) and the
// event's identity: a record whose event is no longer at its node is not applied to whatever
// stands there now. A history owns its records; deletion, change and self records own their
// objects.

#include <cstdint>
#include <vector>

#include "midi/event_index_list.h"
#include "midi/midi_object.h"

namespace vuvoze {

// Group tag bit: the group changed tempo or metre (the measure map must be rebuilt).
constexpr uint16_t kUndoTagTiming = 0x0001;
// Group tag bit: the group is one chord of a step-time recording, which the step-time keypad
// can take back as a step.
constexpr uint16_t kUndoTagRecordedStep = 0x0002;

class CUndoRecord : public CMidiObject {
 public:
  enum Kind : int32_t {
    kInsertion = 1,
    kDeletion = 2,
    kChange = 3,
    kSelf = 4,
    kGroupOpen = 5,
    kGroupClose = 6,
  };

  CUndoRecord(Kind kind, int32_t track, uint16_t pos, uint16_t prev, uint16_t next, CMidiObject* object,
              uint32_t eventId);
  ~CUndoRecord() override;
  CUndoRecord(const CUndoRecord&) = delete;
  CUndoRecord& operator=(const CUndoRecord&) = delete;
  int GetSize() const override { return int(sizeof(CUndoRecord)); }

  // Undoes the record (source is the history it comes from); the inverse goes into other
  // when given. 0 when the live event of an insertion or change cannot be found.
  int Apply(CUndoList& source, CUndoList* other);
  bool OwnsObject() const { return m_nKind == kDeletion || m_nKind == kChange || m_nKind == kSelf; }

  Kind m_nKind;
  int32_t m_nTrack;
  uint16_t m_wPos;
  uint16_t m_wPrevPos;
  uint16_t m_wNextPos;
  CMidiObject* m_pObject;       // kinds 1-4
  uint16_t m_wTag = 0;          // kinds 5 and 6
  uint32_t m_nEventId;          // identity of the live event (kinds 1 and 3)
  bool m_bWasSelected = false;  // a deleted event was selected when it was deleted
};

class CUndoList : public CEventIndexList {
 public:
  CUndoList() = default;
  ~CUndoList();

  void Init();
  uint16_t AddInsertion(CMidiObject* event, int32_t track, uint16_t pos, uint16_t prev, uint16_t next,
                        uint32_t eventId);
  uint16_t AddDeletion(CMidiObject* event, int32_t track, uint16_t pos, uint16_t prev, uint16_t next);
  uint16_t AddChange(CMidiObject* copy, int32_t track, uint16_t pos, uint16_t prev, uint16_t next, uint32_t eventId);
  uint16_t AddSelfRecord(CMidiObject* object);
  uint16_t OpenGroup(uint16_t tag);
  // Closes a group; a group that recorded nothing is dropped whole (result 0).
  uint16_t CloseGroup(uint16_t tag);
  // Deletes every record and what it owns.
  void Clear();
  // Undoes the newest group, recording the inverse into other when given; 0 when empty.
  int UndoGroup(CUndoList* other);

  CUndoRecord* TailRecord() const { return static_cast<CUndoRecord*>(GetTail()); }

  // The song whose history this is (set by the song); its records name tracks of that song.
  CMidiSong* m_pSong = nullptr;

  // Scratch lists of one walk (empty between walks).
  std::vector<CMidiEvent*> m_Inserted;
  std::vector<CMidiEvent*> m_Removed;
  // Events taken out without a history to keep them: freed once the views were told.
  std::vector<CMidiEvent*> m_Freed;
  std::vector<CMidiEvent*> m_Changed;
  std::vector<MidiRect> m_ChangedRects;
  std::vector<int8_t> m_AffectedTracks;

 private:
  uint16_t Add(CUndoRecord* record);
  struct Extent {
    int records = 0;
    int edits = 0;
    uint16_t tag = 0;
    int track = -1;  // -1 none yet, 127 several
  };
  Extent FindGroupExtent() const;
  void SendHints(const Extent& extent);
};

}  // namespace vuvoze
