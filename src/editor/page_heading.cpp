/*
 * Works out where a part's first system may start, in three steps: which heading texts show, how
 * much room they take, and the larger of the page's top margin and the heading position plus that
 * room.
 */
#include "editor/page_heading.h"

#include <algorithm>

#include "store/store.h"

namespace vuvoze {

HeadingShown PartHeadingShown(CScoreContext& score, int row) {
  HeadingShown shown;
  ScoreHeader* h = score.GetScore();
  const ScorePart* part = score.GetPartBlock(row);
  if (!h || !part || (part->m_bFlags & kPartScannedLayout)) return shown;
  const uint8_t options = part->m_aSettingBytes[0];
  shown.title = h->m_szTitle[0] && (options & kHeadingTitle);
  shown.composer = h->m_szComposer[0] && (options & kHeadingComposer);
  shown.multiPart = GetPartCount(h) > 1;
  shown.tempo = h->m_nTempo > 0;
  return shown;
}

int HeadingRoom(const HeadingShown& shown) {
  int room = 0;
  // Title, composer and tempo together give 200 + 100 + 100 + 100 = 500; a tempo alone gives 100,
  // without the gap.
  if (shown.title || (shown.multiPart && shown.composer)) room += kTitleLineAdvance;
  if (shown.composer) room += kComposerRoom;
  if (room > 0) room += kHeadingGap;
  if (shown.tempo) room += kTempoRoom;
  return room;
}

int FirstSystemTop(CScoreContext& score, int row, int topMargin) {
  const ScorePart* part = score.GetPartBlock(row);
  const int room = HeadingRoom(PartHeadingShown(score, row));
  if (!part || room == 0) return topMargin;
  // The room counts from the heading position: 150 with room 500 gives 650, unless topMargin is
  // larger.
  return std::max(topMargin, part->m_nSetting + room);
}

}  // namespace vuvoze
