#pragma once
// The messages of page recognition, by string id, and the one way they are shown: without an
// owner window, text and caption from the string table.
//
// A page being recognised shows nothing itself (it may run on a thread of its own): its
// stages add their messages to the page's log (CRecogMessages), which the thread that writes
// the pages into the score shows when the page's turn comes, so that messages keep page order.

#include <cstdint>
#include <string>
#include <vector>

namespace vuvoze {

constexpr uint32_t kStrPageFailed = 24596;           // "Recognition failed for this page"
constexpr uint32_t kStrRecogWarningCaption = 24597;  // "WARNING"
constexpr uint32_t kStrGetSystemsNoMemory = 24641;   // "Get systems: Not enough memory."
constexpr uint32_t kStrErrorCaption = 24642;         // "ERROR"
constexpr uint32_t kStrMemory = 24643;               // "Memory"
constexpr uint32_t kStrImproveEndsCaption = 24644;   // "ImproveEnds\nlock small proj. buff"
constexpr uint32_t kStrReachEndsCaption = 24645;     // "ReachStaveEnds\nlock small proj. buff"
constexpr uint32_t kStrGetBarlinesNoMemory = 24646;  // "Get barlines: Not enough memory"
constexpr uint32_t kStrRunsNoRoom = 24647;           // the run stores cannot grow
constexpr uint32_t kStrMessageCaptionRecog = 24648;  // "MESSAGE"
constexpr uint32_t kStrNoLongRunMemory = 24649;      // "Can't allocate memory for longRuns"
constexpr uint32_t kStrRleNoMemory = 24651;          // "Can't allocate memory for Rle"
constexpr uint32_t kStrRleNoLock = 24652;            // "Can't lock memory for Rle"
constexpr uint32_t kStrPageTooLarge = 24653;         // a page past the 16-bit range of the run form
constexpr uint32_t kStrBarlinesNoLock = 24654;       // "Can't lock memory for barlines on page"
constexpr uint32_t kStrSpaceBarlinesNoLock = 24655;  // "Can't lock memory for SpaceBarLines on page"
constexpr uint32_t kStrTooManyStaves = 24728;        // "This version recognize up to %d staves on page."
constexpr uint32_t kStrTooManyLongRuns = 24729;      // the long-run table overflowed
constexpr uint32_t kStrPageStopped = 24730;          // a recognition exception stopped the page
constexpr uint32_t kStrTextWithoutDictionary = 24736;  // a text dictionary could not be loaded

// Shows string textId with caption string captionId (0: an empty caption) and the style
// (ui.h); returns the button pressed. A "%d" in the text is replaced by `number`.
int ShowRecogMessage(uint32_t textId, uint32_t captionId, unsigned style, int number = 0);

// The messages of one page, kept in order until they are shown. A message that asks (Yes or
// No) is kept like any other: no stage acts on its answer.
class CRecogMessages {
 public:
  struct Message {
    std::string text, caption;
    unsigned style;
    bool operator==(const Message&) const = default;
  };
  // As ShowRecogMessage, kept.
  void Add(uint32_t textId, uint32_t captionId, unsigned style, int number = 0);
  void AddText(std::string text, std::string caption, unsigned style);
  // Appends another log's messages (which it loses).
  void Append(CRecogMessages& other);
  const std::vector<Message>& Items() const { return m_Items; }
  bool Empty() const { return m_Items.empty(); }
  // Shows every message through the user interface, in order, and forgets them.
  void ShowAll();
  void Clear() { m_Items.clear(); }

 private:
  std::vector<Message> m_Items;
};

}  // namespace vuvoze
