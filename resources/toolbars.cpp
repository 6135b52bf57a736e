// The tool bars: command ids of their buttons (0 separates groups) and their picture strips
// (pictures/toolbar<id>.png, one 16 x 15 image per button).

#include "platform/gui/gui_resources.h"

namespace vuvoze::res {
namespace {

// Main: New, Open, Save | Cut, Copy, Paste | Print | Select | About.
constexpr uint32_t kMain[] = {57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57607, 0, 32855, 0, 57664};
// Text and Controllers: Text tool, Lyric tool | Set Play Range | the graphical controllers'
// display: Invisible, Background, Filled View, Line View.
constexpr uint32_t kTextControllers[] = {16529, 16530, 0, 32881, 0, 32980, 32981, 32982, 32983};
// Image: open a page image | Recognize | Acquire, Select Scanner | zoom 12%, 100%, 400% |
// pen switch, and the slot (button 12) where the line-width box goes.
constexpr uint32_t kImage[] = {32915, 0, 32863, 0, 32867, 32868, 0, 272, 279, 281, 0, 33173, 19};
// VEZ: Insert, Change, Delete by Group | Voice Color, Voice Visibility.
constexpr uint32_t kVez[] = {32834, 32835, 32836, 0, 32839, 33189};
// MIDI: New MIDI, Convert MIDI to VEZ | Thru | Record New Track.
constexpr uint32_t kMidi[] = {32923, 32890, 0, 22452, 0, 33176};
// Print preview: Print | Next, Previous, pages | Zoom in, Zoom out | Close.
constexpr uint32_t kPrintPreview[] = {58112, 0, 58113, 58114, 58115, 0, 58116, 58117, 0, 58118};
// Mini Console: Rewind, Play/Pause, Stop, Record.
constexpr uint32_t kMiniConsole[] = {1171, 1172, 1173, 1174};
// Navigator: Previous Page, Next Page | Go To | CD writer.
constexpr uint32_t kNavigator[] = {32807, 32808, 0, 32876};

constexpr ToolBarResource kToolBars[] = {
    {128, ":/pictures/toolbar128.png", kMain},          {131, ":/pictures/toolbar131.png", kTextControllers},
    {133, ":/pictures/toolbar133.png", kImage},         {134, ":/pictures/toolbar134.png", kVez},
    {244, ":/pictures/toolbar244.png", kMidi},          {901, ":/pictures/toolbar901.png", kPrintPreview},
    {1170, ":/pictures/toolbar1170.png", kMiniConsole}, {16395, ":/pictures/toolbar16395.png", kNavigator},
};

}  // namespace

std::span<const ToolBarResource> ToolBars() { return kToolBars; }

}  // namespace vuvoze::res
