#pragma once
// The drag trackers of the score view: notes dragged up and down (changing their pitch),
// rests, a selection of notes and rests across the staves of a system, text records and
// guitar chords moved vertically, the lyric line of a staff, and the score heading of the
// first page.
//
// The view owns one of each and offers a left press to them in a fixed order (the lyric line,
// the heading, then after its other press handling the note, guitar-chord and text trackers);
// the one that accepts gets the moves and the release. A tracker is active from a press it
// accepts to the next release. Points are page units of row 0's page; every redraw rectangle
// is in page units and grows while dragging.
//
// What the trackers read of the press: the palette mode word (Change 0x20, the Shift flag
// 0x08 set with Change while Shift is held, Edit Shape 0x8000), the current tool and the
// mouse buttons, which the view passes in; every Begin requires the left button.

#include <cstdint>
#include <vector>

#include "notation/staff_geometry.h"
#include "platform/core/geometry.h"

namespace vuvoze {

class CScoreEditor;

// What a press carries besides its point.
struct TrackerPress {
  uint32_t mode = 0;     // the palette mode word
  int tool = 0;          // the current palette tool
  unsigned buttons = 0;  // kMouseLeft, kMouseRight
};

class CNoteDragTracker {
 public:
  // Change mode: a note (with the Shift flag or the Cluster tool) or a rest (Shift) under the
  // point, or, with Shift, a selected stem: then the selection of the system moves (one undo
  // step of the system opens). False when nothing is taken.
  bool Begin(CScoreEditor& editor, int x, int y, const TrackerPress& press);
  // True when the view must redraw Rect().
  bool Move(int y);
  // -1 inactive; 1 the view must now apply the current tool at the release point (a single
  // note or rest); 0 otherwise (a selection move, committed here).
  int End();
  // Escape, or a release outside the window: everything dragged goes back and no undo step is
  // left. False when inactive.
  bool Cancel();
  bool IsActive() const { return m_nStart != 0; }
  const Rect& RedrawRect() const { return m_rcRedraw; }
  // The note (or rest) and stem pressed; -1 while none.
  int Note() const { return m_nNote; }

 private:
  struct StaffLists {
    CStaffGeometry geometry;
    std::vector<int> rests;                   // stem offsets
    std::vector<std::pair<int, int>> notes;   // stem, note offsets
    std::vector<int> steps;                   // each note's step at the press
    int restOffset = 0;                       // vertical offset applied to the rests
  };
  struct TieEntry {
    uint16_t id = 0;
    Point head;
    int step = 0;
    int staff = 0;
    bool endMet = false;
  };
  void Clear();
  void CollectSelection();
  void CommitSelection();
  void Join(const Rect& r);

  CScoreEditor* m_pEditor = nullptr;
  CStaffGeometry m_geometry;
  Point m_ptPress;
  Rect m_rcRedraw;
  int m_nStem = -1;
  int m_nNote = -1;
  int m_nStart = 0;  // the note's start step or the rest's start top; 0 while inactive
  int m_nGlyph = 0;
  bool m_bSelection = false;
  std::vector<StaffLists> m_aStaves;
  int m_nStepDelta = 0;
  int m_nStartStaff = 0;
  std::vector<TieEntry> m_aTies;
};

// Moves a record of its tag (a "text", or a "guch" for the guitar-chord tracker, which moves
// the other selected chord symbols of the staff along) up and down. Change mode with the
// Shift flag.
class CTextDragTracker {
 public:
  explicit CTextDragTracker(uint32_t tag) : m_dwTag(tag) {}
  bool Begin(CScoreEditor& editor, int x, int y, const TrackerPress& press);
  bool Move(int y);
  bool End();
  // Everything moved goes back.
  bool Cancel();
  bool IsActive() const { return m_nStartTop != 0; }
  const Rect& RedrawRect() const { return m_rcRedraw; }

 private:
  void MoveBy(int dy);
  CScoreEditor* m_pEditor = nullptr;
  uint32_t m_dwTag;
  Point m_ptPress;
  Rect m_rcRedraw;
  int m_nOffset = -1;
  int m_nStartTop = 0;
  int m_nApplied = 0;  // the vertical move applied so far
};

class CGuitarChordDragTracker : public CTextDragTracker {
 public:
  CGuitarChordDragTracker();
};

// The lyric line of a staff, dragged up and down (Edit Shape mode or the Shift flag).
class CLyricLineDragTracker {
 public:
  bool Begin(CScoreEditor& editor, int x, int y, const TrackerPress& press);
  bool Move(int y);
  bool End();
  bool Cancel();
  bool IsActive() const { return m_nStartLine != 0; }
  // The staff's lyric line: its own position, else the middle of the gap to the next staff,
  // else 20 below the staff.
  static int GetLinePosition(CScoreEditor& editor);

 private:
  CScoreEditor* m_pEditor = nullptr;
  Point m_ptPress;
  int m_nStartLine = 0;
  int m_nStored = 0;  // the staff's own position at the press (restored by Cancel)
};

// The heading of the first page (title and composer), dragged up and down (Edit Shape mode or
// the Shift flag).
class CHeadingDragTracker {
 public:
  bool Begin(CScoreEditor& editor, int x, int y, const TrackerPress& press);
  bool Move(int y);
  bool End();
  bool Cancel();
  bool IsActive() const { return m_nStartOffset != kInactive; }

 private:
  static constexpr int kInactive = -32768;
  CScoreEditor* m_pEditor = nullptr;
  Point m_ptPress;
  int m_nStartOffset = kInactive;
};

}  // namespace vuvoze
