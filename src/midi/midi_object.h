#pragma once
// The roots of the sequence classes.
//
// CMidiObject is the base of every object of the sequence model (events, tracks, the song,
// its file header, measure records, undo records). It declares one table of virtual
// operations with harmless defaults, so that tracks, the undo history and the file code can
// send any operation to any object and get 0, none or an empty rectangle where the class has
// nothing to say. It also nests the exceptions of MIDI file input and output.
//
// Copies are made per class: Clone gives a complete, independent object of the same class
// (classes that own data duplicate it), and AssignFrom overwrites an object of the same class.
// No object is ever copied as raw bytes.
//
// CMidiItem adds the chain of edit tools that the sequencer views hang on an item they show.

#include <cstdint>
#include <new>
#include <typeinfo>

#include "midi/midi_types.h"

namespace vuvoze {

class CMidEditTool;
class IToolView;

// How a sequencer view maps what it draws, as the events measure themselves in it: the sizes
// of logical spans (ticks, pitch units) in pixels and back, and the logical band the view
// keeps for markers (a piano roll's time-axis band, an overview track's row). The views'
// mapping context answers it.
class IEventMapping {
 public:
  virtual ~IEventMapping() = default;
  virtual int32_t LPtoDPSizeX(int32_t v) const = 0;
  virtual int32_t LPtoDPSizeY(int32_t v) const = 0;
  virtual int32_t DPtoLPSizeX(int32_t v) const = 0;
  // The band's upper and lower logical edge (top above bottom).
  virtual void GetMarkerBand(int32_t* top, int32_t* bottom) const = 0;
};

class CMidiObject {
 public:
  // Exceptions of MIDI file input and output; catch sites catch the base.
  struct CmmioError {};
  struct CmmioError_NotRead : CmmioError {};  // a read came up short (end of file or chunk)
  struct CmmioError_NotWrit : CmmioError {};  // a write could not be done
  struct CmmioError_BadData : CmmioError {};  // a status byte where a data byte belongs, or a
                                              // number or length that the file cannot hold
  struct CmmioError_BadStat : CmmioError {};  // a data byte where a status belongs, and no
                                              // earlier status to repeat

  CMidiObject() = default;
  CMidiObject(const CMidiObject&) = default;
  CMidiObject& operator=(const CMidiObject&) = default;
  virtual ~CMidiObject() = default;

  // The storage size of the object's class.
  virtual int GetSize() const { return int(sizeof(CMidiObject)); }
  // A heap copy of the same class, or nullptr when memory is exhausted (tried twice).
  virtual CMidiObject* Clone() const;
  // Overwrites this object with source when both are of one class; false otherwise.
  virtual bool AssignFrom(const CMidiObject& source);

  // Makes this object a copy of source (nothing when either is missing or the classes
  // differ); with freeSource the source is released afterwards (when given).
  void CopyFrom(CMidiObject* source, bool freeSource);
  // Copies the state of another object of the same class; returns GetSize, or 0 when the
  // classes differ.
  int CopyRawFrom(const CMidiObject& source);
  // Releases an object made by Clone.
  void FreeSelf() { delete this; }

  virtual int GetTrackSlot() const { return 0; }
  virtual uint16_t GetPosition(int /*which*/) const { return 0; }
  virtual uint16_t GetNextInTrack() const { return 0; }
  virtual uint16_t GetPrevInTrack() const { return 0; }
  virtual CMidiEvent* GetEventAt(int /*track*/, uint16_t /*position*/) const { return nullptr; }
  virtual MidiRect GetRect() const { return {}; }

  // Undo recording into `history`, or into the document's undo history (clearing its redo
  // history) when none is given. Nothing is recorded while the document's undo switch is off.
  // RecordChange records a copy of the present state and returns it; RecordDeletion hands the
  // object itself to the record; RecordInsertion records the object that stays in its track;
  // RecordSelf records a self-undoing object (a copy without a history, the object itself
  // with one).
  virtual CMidiObject* RecordChange(CUndoList* history = nullptr);
  virtual CMidiObject* RecordDeletion(CUndoList* history = nullptr);
  virtual CMidiObject* RecordInsertion(CUndoList* history = nullptr);
  virtual CMidiObject* RecordSelf(CUndoList* history = nullptr);
  virtual int UndoChange(CUndoRecord& /*record*/) { return 0; }
  virtual int UndoDeletion(CUndoRecord& /*record*/) { return 0; }
  virtual int UndoInsertion(CUndoRecord& /*record*/) { return 0; }
  virtual int UndoSelf(CUndoRecord& /*record*/) { return 0; }

  // The sequence document the object belongs to (through its track and song); nullptr for
  // an object that is in no song, such as an event built on the stack before its insertion.
  virtual CMidDoc* GetDoc() const { return nullptr; }

  virtual uint8_t GetTrackIndex() const { return kNoTrack; }
  virtual int IsMetaOfType(uint8_t /*type*/) const { return 0; }
  virtual uint32_t GetShortMessage(int /*which*/) const { return 0; }
  virtual int SetShortMessage(uint32_t /*message*/) { return 0; }
  virtual int IsSelected() const { return 0; }

  // The identity by which undo records find this object again; 0 for objects that are never
  // looked up (events give every stored copy one of its own).
  virtual uint32_t GetIdentity() { return 0; }

 protected:
  // Completes a copy that is about to be recorded as a snapshot of this object.
  virtual void PrepareSnapshot(CMidiObject& /*copy*/) {}

  template <class T>
  static T* CloneObject(const T& source) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        return new T(source);
      } catch (const std::bad_alloc&) {
      }
    }
    return nullptr;
  }
  template <class T>
  static bool AssignObject(T& target, const CMidiObject& source) {
    if (typeid(source) != typeid(target)) return false;
    try {
      target = static_cast<const T&>(source);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
};

// The per-class copy operations of a class of the model.
#define VUVOZE_MIDI_COPYABLE(Class)                                   \
  int GetSize() const override { return int(sizeof(Class)); }         \
  Class* Clone() const override { return CloneObject<Class>(*this); } \
  bool AssignFrom(const CMidiObject& source) override { return AssignObject<Class>(*this, source); }

class CMidiItem : public CMidiObject {
 public:
  VUVOZE_MIDI_COPYABLE(CMidiItem)

  // Removes every edit tool of the chain from its view's tool list and deletes it, unless the
  // view is closing (its tools are then the view's to drop). The chain is empty afterwards.
  virtual void DetachEditTools();
  // Unlinks the tool from this item's chain; returns it, or nullptr when it is not there.
  virtual CMidEditTool* RemoveEditTool(CMidEditTool* tool);
  // The drawing rectangle in sequence units; all zeros for items that are not drawn.
  virtual MidiRect GetDrawRect(const IEventMapping* /*mapping*/) const { return {}; }

  // Puts a tool first in the chain.
  void AddEditTool(CMidEditTool* tool);
  // The first tool of the chain that belongs to view, or nullptr.
  CMidEditTool* FindEditTool(const IToolView* view) const;

  CMidEditTool* m_pFirstTool = nullptr;
};

}  // namespace vuvoze
