#pragma once
// The follow messages: what playback of a score's sequence tells the score's view about each
// event it plays, so that the view lights the chord or syllable being played. The sequence
// posts them (src/playback), the score view handles and acknowledges them (src/view).
//
// wParam: the played record's offset in its staff block. lParam: bits 0-28 the staff's
// score position (bits 24-28 score-part, 16-23 page, 8-15 system, 0-7 staff), bits 29-31 the
// verse + 1 of a lyric (0: none). A stop carries the last position posted.

#include <cstdint>

namespace vuvoze {

constexpr uint32_t WM_FOLLOW_NOTEON = 0x601;    // a note starts (its key is not 0); may turn the page
constexpr uint32_t WM_FOLLOW_NOTEOFF = 0x602;   // such a note ends
constexpr uint32_t WM_FOLLOW_NOTEON2 = 0x603;   // the start of a pair on key 0
constexpr uint32_t WM_FOLLOW_NOTEOFF2 = 0x604;  // its end
constexpr uint32_t WM_FOLLOW_STOP = 0x605;      // playback stopped, paused, ended, or posting paused
constexpr uint32_t WM_FOLLOW_MARK = 0x607;      // a lyric: the record is the chord column with the syllable

constexpr uint32_t kFollowPositionMask = 0x1FFFFFFF;
constexpr int kFollowVerseShift = 29;

}  // namespace vuvoze
