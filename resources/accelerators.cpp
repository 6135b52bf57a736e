// The accelerator tables: Qt key codes (Qt::Key), modifier bits (Qt::KeyboardModifier) and
// the command each key runs.

#include "platform/gui/gui_resources.h"

namespace vuvoze::res {
namespace {

constexpr uint32_t kCtrl = 0x04000000;   // Qt::ControlModifier
constexpr uint32_t kKeyN = 0x4E;         // Qt::Key_N
constexpr uint32_t kKeyO = 0x4F;         // Qt::Key_O
constexpr uint32_t kKeyF1 = 0x01000030;  // Qt::Key_F1

// 128: the main frame's table.
constexpr AccelEntry kMainAccelerators[] = {
    {kKeyN, kCtrl, 57600},  // New VEZ
    {kKeyO, kCtrl, 57601},  // Open
    {kKeyF1, 0, 32928},     // Reset Tools and Palettes
};

constexpr AcceleratorResource kAccelerators[] = {
    {128, kMainAccelerators},
};

}  // namespace

std::span<const AcceleratorResource> Accelerators() { return kAccelerators; }

}  // namespace vuvoze::res
