// The menus of the main frame, by resource id. Commands keep their numbers; a command that
// no window handles yet shows disabled.

#include "platform/gui/gui_resources.h"

namespace vuvoze::res {
namespace {

// The View > Zoom popup (commands 270 to 281: 8% to 400%), shared by the menus.
#define VUVOZE_ZOOM_ITEMS(d)                                                                           \
  {d, 270, "8%"}, {d, 271, "10%"}, {d, 272, "12%"}, {d, 273, "14%"}, {d, 274, "16%"}, {d, 275, "20%"}, \
      {d, 276, "25%"}, {d, 277, "33%"}, {d, 278, "50%"}, {d, 279, "100%"}, {d, 280, "200%"}, {         \
    d, 281, "400%"                                                                                     \
  }

// 128: the frame without a document.
constexpr MenuItem kMainMenu[] = {
    {0, 0, "&File"},
    {1, 0, "&New"},
    {2, 57600, "New &VEZ\tCtrl+N"},
    {2, 32923, "New &MIDI"},
    {1, 57601, "&Open...\tCtrl+O"},
    {1, 57367, "&Import..."},
    {1, 0, nullptr},
    {1, 32863, "&Recognize..."},
    {1, 0, "Scan &Music"},
    {2, 32867, "&Acquire..."},
    {2, 32868, "&Select Scanner..."},
    {2, 0, "&Choose Interface"},
    {3, 32949, "&Vuvoze"},
    {3, 32950, "&Your Scanner"},
    {1, 0, nullptr},
    {1, 57606, "Print Set&up..."},
    {1, 0, nullptr},
    {1, 57616, "Recent File"},
    {1, 0, nullptr},
    {1, 57665, "E&xit"},
    {0, 0, "&View"},
    {1, 32912, "&Navigator"},
    {1, 32838, "&VEZ Toolbar"},
    {1, 32930, "&Text and Controllers Toolbar"},
    {1, 32799, "&Image Toolbar"},
    {1, 32929, "&Midi Toolbar"},
    {1, 32935, "Mini &Console"},
    {1, 34108, "&Print Preview Toolbar"},
    {1, 59393, "&Status Bar"},
    {1, 0, nullptr},
    {1, 0, "&Palettes"},
    {2, 32897, "&Show All"},
    {2, 32898, "&Hide All"},
    {2, 0, nullptr},
    {2, 99, "&Recycle"},
    {2, 33172, "&Open at Startup"},
    {2, 0, nullptr},
    {2, 32877, "Rese&t"},
    {1, 32928, "Reset Tools and Palettes\tF1"},
    {1, 32926, "Reset &Warnings"},
    {1, 0, nullptr},
    {1, 32890, "Convert MIDI to &VEZ"},
    {0, 0, "&Realtime"},
    {1, 22452, "&Thru"},
    {0, 0, "&Help"},
    {1, 331, "&Online Help"},
    {1, 0, "&Manual (pdf)"},
    {2, 334, "&Online"},
    {2, 335, "On My &Computer"},
    {1, 332, "Download &Utilities"},
    {1, 336, "Check for &Updates"},
    {1, 32948, "&Dealers/Distributors"},
    {1, 0, nullptr},
    {1, 57664, "&About Vuvoze..."},
};

// 130: the page-image frame; its View > Zoom popup is also the status bar's zoom menu.
constexpr MenuItem kImageMenu[] = {
    {0, 0, "&File"},
    {1, 57600, "New &VEZ\tCtrl+N"},
    {1, 57601, "&Open...\tCtrl+O"},
    {1, 57602, "&Close"},
    {1, 0, nullptr},
    {1, 57665, "E&xit"},
    {0, 0, "&View"},
    {1, 0, "&Zoom"},
    VUVOZE_ZOOM_ITEMS(2),
    {1, 32815, "Image &Information..."},
    {0, 0, "&Help"},
    {1, 331, "&Online Help"},
    {1, 57664, "&About Vuvoze..."},
};

#undef VUVOZE_ZOOM_ITEMS

constexpr MenuResource kMenus[] = {
    {128, kMainMenu},
    {130, kImageMenu},
};

}  // namespace

std::span<const MenuResource> Menus() { return kMenus; }

}  // namespace vuvoze::res
