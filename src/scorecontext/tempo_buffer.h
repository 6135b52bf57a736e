#pragma once
// The tempo curve of a score: its tempo events in musical positions (measure number and tick
// offset in the measure), loaded from the score's tempo block, extended with the events that
// the score's own tempo symbols imply (tempo words, metronome marks, ritardando and
// accelerando lines), and written back (only the events the user entered are stored).
//
// Index
//   GrCtEvent            one tempo event (also the 10-byte record of the score's tempo block)
//   CGrCtBuffer          an editable event buffer over a block that belongs to the score
//   CGrCtTempoBuffer     the score's tempo buffer: events, the walk over a staff's symbols
//                        (collection and display), the points a tempo pane draws
//
// Every score context owns one tempo buffer attached to itself. The score-to-MIDI conversion
// reads it (the events of a measure), the tempo pane edits it, and measure renumbering keeps
// its events tied to their measures.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/memory.h"
#include "scorecontext/controller_points.h"
#include "store/score_blocks.h"

namespace vuvoze {

class CScoreContext;

// Origin bits of an event's flags (bits 0-1).
constexpr uint8_t kTempoUserEvent = 0;   // entered by the user: the only events stored in the score
constexpr uint8_t kTempoRampStep = 1;    // a step of a ritardando or accelerando line
constexpr uint8_t kTempoFromSymbol = 2;  // a tempo word or mark, or the return after a line
constexpr uint8_t kTempoOriginMask = 0x03;
constexpr uint8_t kTempoEventMarked = 0x04;
constexpr int kTempoPartStaffShift = 3;  // bits 3-6: the part-staff number of the symbol's staff

#pragma pack(push, 1)
struct GrCtEvent {
  int16_t nMeasure = 0;  // the score's measure number (1 the first)
  uint32_t dX = 0;       // ticks from the start of that measure
  int16_t nValue = 0;    // quarter notes a minute
  uint8_t bFlags = 0;
  uint8_t spare = 0;
};
#pragma pack(pop)
static_assert(sizeof(GrCtEvent) == 10);

class CGrCtBuffer {
 public:
  virtual ~CGrCtBuffer();

  virtual void Attach(MemHandle block, uint32_t size);
  virtual void Detach();
  // Creates or empties the curve; false when it cannot be made.
  virtual bool BuildCurve();
  virtual void* OnNoBlock() { return nullptr; }
  // Reallocates the block (zero-filled); size 0 frees it. False when memory runs out.
  virtual bool Resize(uint32_t bytes);
  virtual void UpdateCurrentValue(double position);

  void* Lock();

  bool m_bTrackCurve = false;
  MemHandle m_hBuffer = 0;
  void* m_pBuffer = nullptr;
  uint32_t m_dwSize = 0;
  bool m_bOwnsBlock = false;
  int16_t m_nMinX = 0;
  int16_t m_nMaxX = 0;
  int16_t m_nDefault = 0;
  int16_t m_nMinValue = 0;
  int16_t m_nMaxValue = 0;
  int16_t m_nCurrent = 0;  // m_nMinValue - 1: no value
  std::unique_ptr<CGrCtPointList> m_pCurve;
};

class CGrCtTempoBuffer : public CGrCtBuffer {
 public:
  static constexpr int16_t kDefaultTempo = 120;
  static constexpr int16_t kMinTempo = 30;
  static constexpr int16_t kMaxTempo = 200;

  // Attached to the context (with a collection of its symbols).
  explicit CGrCtTempoBuffer(CScoreContext* context);
  ~CGrCtTempoBuffer() override;

  bool BuildCurve() override;
  bool Resize(uint32_t bytes) override;

  // ---- the score and the stored events ----
  // Points the buffer at the context's header (nothing for null) and loads its events; with
  // collect every staff's tempo symbols are scanned too.
  void AttachScore(CScoreContext* context, bool collect);
  void LoadEvents(bool collect);
  // Writes the user's events into the score's tempo block.
  void StoreToScore();
  void RemoveAllEvents();

  // ---- events ----
  // Overwrites the event at the same position (-1) or inserts it in order (its index).
  int InsertEvent(const GrCtEvent& event, bool adjustIndexes);
  int AddTempoEvent(int measure, uint32_t dX, int value);
  // Removes the events with first <= nMeasure < end (derived only / of one part-staff when
  // asked); the index of the first event at or after first, -1 when none.
  int RemoveEvents(int first, int end, bool derivedOnly, int partStaff);
  int GetTempoAt(int measure, uint32_t dX) const;
  // The next event for the conversion of measures [first, end) (see the .cpp); 1 when one was
  // delivered.
  int GetNextTempoEvent(int partStaff, int first, int end, int* index, uint32_t* dX, int* value, int* initial);
  void RebuildMeasureIndex();
  // Rescales every value toward the middle of their range by the fraction (0 < f < 1).
  int NormalizeValues(double fraction);
  // Moves every event of a measure numbered as a key to the number it maps to, all at once;
  // the events of a measure between the lowest and highest key that is none (a measure no
  // barline opens any more) go.
  void RenumberMeasures(const std::map<int, int>& newOfOld);
  // Keeps events tied to their measures while a part's measures are renumbered (before: 1,
  // then 0 after): the events the score holds are taken when the renumbering begins, and the
  // events of each measure go with the barline that opens it.
  int RenumberFromBarlines(int part, bool before);
  // Takes the user's events from the score's tempo block again (the derived ones stay): the
  // block may have been written through another buffer.
  void ReloadStoredEvents();
  void CopyFrom(const CGrCtTempoBuffer& other);
  void CopyCurveTo(CGrCtPointList& list) const;
  void DeselectStaff();
  // The diagnostic text of the buffer's members and events.
  std::string Dump() const;

  // ---- the walk over a staff's symbols ----
  static void GetStaffMeasureRange(StaffBlock* staff, int* first, int* last, bool* hasRamp);
  void SelectStaff(StaffBlock* staff, uint32_t position);
  void SelectStaffInRow(StaffBlock* staff, int row, uint32_t position);
  // Collection (collect) or display mode over a staff (null: the selected one; row -1: the
  // buffer's) and a measure range (-1: none).
  int ScanStaff(StaffBlock* staff, int row, bool collect, int firstMeasure, int endMeasure);
  // Rebuilds the derived events of one staff.
  int CollectStaffTempo(StaffBlock* staff, int partStaff, int row, int firstMeasure, int endMeasure);
  // Writes a pane's points of the selected staff back as user events and stores them.
  int StorePoints(const CGrCtPointList& points);

  struct Position {
    int measure = 0;
    uint32_t offset = 0;
  };
  struct WalkPoint {
    int measure = 0;
    uint32_t offset = 0;
    int32_t x = 0;
    int32_t length = 0;       // the current measure's length in ticks
    uint32_t cumulative = 0;  // ticks from the staff's start
  };
  Position InterpolatePosition(const WalkPoint& previous, int32_t length, const WalkPoint& next, int32_t x) const;
  static int GetTempoWordValue(int value);

  CScoreContext* m_pScore = nullptr;
  ScoreHeader* m_pHeader = nullptr;
  uint32_t m_dwScorePos = 0xFFFFFFFFu;
  int m_nRow = 0;
  std::vector<GrCtEvent> m_Events;
  std::map<int, int> m_MeasureIndex;
  std::vector<int> m_BarNumbersBefore;  // the first staff's barline numbers as renumbering began
  std::map<int, int32_t> m_MeasureTicks;
  StaffBlock* m_lpStave = nullptr;
  int m_nFirstBarLn = -1;
  int m_nLastBarLn = -1;
  int m_nStartIndex = -1;
  int m_nEndIndex = -1;
  uint32_t m_dwTolerance = 0;
  bool m_bEnabled = true;
  int m_nAttachments = 0;  // how often the buffer was attached to its score

 private:
  // Points the buffer at the header's tempo block (the header owns it).
  void TakeHeaderBlock();
  // The events stored in that block.
  std::vector<GrCtEvent> BlockEvents() const;
  // Moves a walk point over a position record (barline, staff end or chord column) of a staff
  // `width` wide; keepLengths: the measure left behind enters m_MeasureTicks.
  void StepOver(WalkPoint& w, int kind, const SymbolRecord* r, int width, bool keepLengths);
  // The length of the measure `from` stands in, as the walk from it to `to` found it.
  static int32_t LengthLeft(const WalkPoint& from, const WalkPoint& to);
  void AddEventAt(int partStaff, int measure, uint32_t offset, int value, int* index);
  void AddRamp(int partStaff, const Position& begin, const Position& end, int startPercent, int endPercent);
  void PrepareCurveStart();
  bool SamePosition(const GrCtEvent& e, int measure, uint32_t dX) const;
};

// The conversions' view of the tempo buffer of the score that works on a header (found through
// its open document); each does nothing (0) when there is none or it is switched off.
bool HasScoreTempoBuffer(ScoreHeader* h);
int LookupScoreTempo(ScoreHeader* h, int partStaff, int firstMeasure, int endMeasure, int* index, uint32_t* dX,
                     int* value, int* initial);
int AddScoreTempoEvent(ScoreHeader* h, StaffBlock* staff, int partStaff, int row, int firstMeasure, int endMeasure);
int RenumberScoreTempoEvents(ScoreHeader* h, int part, bool before);
void ReloadScoreTempoBuffer(ScoreHeader* h);

// The score's stored tempo events: the records of its tempo block as they are stored (10 bytes
// each); empty when it has none.
std::vector<uint8_t> StoredTempoEvents(ScoreHeader* h);
// Stores records as StoredTempoEvents gives them as the tempo events of the context's score
// (a trailing part of a record is ignored); false without a score.
bool StoreTempoEvents(CScoreContext& context, const std::vector<uint8_t>& records);

class IScoreControllerBridge;
// What the store's measure renumbering asks of the tempo curves (RenumberScoreTempoEvents).
IScoreControllerBridge& ScoreTempoRenumbering();

}  // namespace vuvoze
