#pragma once
// The heading of a score-part's first page: the title line, the composer below it and the
// score's initial tempo above the first staff. They are drawn down from the part's heading
// position, so the part's first staff must start below what they take, or they are drawn over
// it.

#include "scorecontext/score_context.h"

namespace vuvoze {

constexpr uint8_t kPartScannedLayout = 0x08;  // score-part flags: laid out as its scanned page

// Page units below the heading position.
constexpr int kTitleLineAdvance = 200;  // from the title line to the composer's
constexpr int kComposerRoom = 100;      // the composer's line
constexpr int kHeadingGap = 100;        // between the heading's texts and the staff
constexpr int kTempoRoom = 100;         // the initial tempo mark above the first staff

// What a part's first page shows of its heading.
struct HeadingShown {
  bool title = false;      // the title, shown and not empty
  bool composer = false;   // the composer, shown and not empty
  bool multiPart = false;  // the score has several parts: the title line names the part
  bool tempo = false;      // the score has an initial tempo
};

// What the part of `row` shows on its first page; nothing for a part laid out as its scanned
// page.
HeadingShown PartHeadingShown(CScoreContext& score, int row);
// The room the heading takes below its position: the title line (also the line of a part of a
// several-part score that shows a composer), the composer, a gap, and the tempo mark; 0 when
// nothing is shown.
int HeadingRoom(const HeadingShown& shown);
// The top of the first system of the part of `row` on its first page: the page's top margin,
// or lower when the heading, drawn from the part's heading position, reaches further.
int FirstSystemTop(CScoreContext& score, int row, int topMargin);

}  // namespace vuvoze
