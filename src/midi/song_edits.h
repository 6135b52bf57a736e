#pragma once
// The undo objects of the song-wide edits. Each is kept in a self record of the undo history
// (CMidiObject::RecordSelf) and undoes itself by running its edit in the other direction;
// because it turns itself round while doing so, the same object serves undo and redo.
//
//   CTrackOp           a track added or deleted (the events come back through their own
//                      records, which the history replays after the track exists again)
//   CTransposeShiftOp  the transposition and shift of a range of events
//   CScoreTempoOp      the tempo curve of the sequence's score, written from the sequence

#include <cstdint>
#include <vector>

#include "midi/midi_object.h"

namespace vuvoze {

class CMidiSong;

class CTrackOp : public CMidiObject {
 public:
  CTrackOp(CMidiSong& song, bool added, int8_t track) : m_pSong(&song), m_bAdded(added), m_nTrack(track) {}
  VUVOZE_MIDI_COPYABLE(CTrackOp)
  CMidDoc* GetDoc() const override;
  // Deletes the track again when it had been added, else adds an empty track at its index;
  // with hints, without undo records.
  int UndoSelf(CUndoRecord& record) override;

  CMidiSong* m_pSong;
  bool m_bAdded;
  int8_t m_nTrack;
};

class CTransposeShiftOp : public CMidiObject {
 public:
  CTransposeShiftOp(CMidiSong& song, int transpose, int shift, int16_t first, int16_t last, uint32_t mask, int32_t from,
                    int32_t to)
      : m_pSong(&song),
        m_nTranspose(transpose),
        m_nShift(shift),
        m_nFirstTrack(first),
        m_nLastTrack(last),
        m_dwMask(mask),
        m_nFrom(from),
        m_nTo(to) {}
  VUVOZE_MIDI_COPYABLE(CTransposeShiftOp)
  CMidDoc* GetDoc() const override;
  // Runs the edit back: the negated transposition and shift over the range moved by the old
  // shift, without undo records; keeps those values, so that the next call redoes.
  int UndoSelf(CUndoRecord& record) override;

  CMidiSong* m_pSong;
  int m_nTranspose;
  int m_nShift;
  int16_t m_nFirstTrack;
  int16_t m_nLastTrack;
  uint32_t m_dwMask;
  int32_t m_nFrom;
  int32_t m_nTo;
};

// The score's tempo curve as it stood before the sequence's tempo was written into it; undoing
// puts it back and keeps the curve it replaced, for the redo.
class CScoreTempoOp : public CMidiObject {
 public:
  CScoreTempoOp(CMidDoc& doc, std::vector<uint8_t> curve) : m_pDoc(&doc), m_Curve(std::move(curve)) {}
  VUVOZE_MIDI_COPYABLE(CScoreTempoOp)
  CMidDoc* GetDoc() const override { return m_pDoc; }
  int UndoSelf(CUndoRecord& record) override;

  CMidDoc* m_pDoc;
  std::vector<uint8_t> m_Curve;  // the score's stored tempo events (ScoreTempoCurve)
};

}  // namespace vuvoze
