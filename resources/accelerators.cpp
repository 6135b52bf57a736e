// The accelerator tables: Qt key codes (Qt::Key), modifier bits (Qt::KeyboardModifier) and
// the command each key runs.

#include "platform/gui/gui_resources.h"

namespace vuvoze::res {
namespace {

constexpr uint32_t kCtrl = 0x04000000;          // Qt::ControlModifier
constexpr uint32_t kKeyN = 0x4E;                // Qt::Key_N
constexpr uint32_t kKeyO = 0x4F;                // Qt::Key_O
constexpr uint32_t kKeyF1 = 0x01000030;         // Qt::Key_F1
constexpr uint32_t kKeyF12 = 0x0100003B;        // Qt::Key_F12
constexpr uint32_t kKeyDelete = 0x01000007;     // Qt::Key_Delete
constexpr uint32_t kKeyInsert = 0x01000006;     // Qt::Key_Insert
constexpr uint32_t kShift = 0x02000000;         // Qt::ShiftModifier
constexpr uint32_t kAlt = 0x08000000;           // Qt::AltModifier
constexpr uint32_t kKeyBackspace = 0x01000003;  // Qt::Key_Backspace
constexpr uint32_t kKeyF5 = 0x01000034;         // Qt::Key_F5

// 128: the main frame's table.
constexpr AccelEntry kMainAccelerators[] = {
    {kKeyN, kCtrl, 57600},         // New VEZ
    {kKeyO, kCtrl, 57601},         // Open
    {kKeyF1, 0, 32928},            // Reset Tools and Palettes
    {'S', kCtrl, 57603},           // Save
    {'P', kCtrl, 57607},           // Print
    {'Z', kCtrl, 57643},           // Undo
    {'Y', kCtrl, 57644},           // Redo
    {'X', kCtrl, 57635},           // Cut
    {kKeyDelete, kShift, 57635},   // Cut
    {'C', kCtrl, 57634},           // Copy
    {kKeyInsert, kCtrl, 57634},    // Copy
    {'V', kCtrl, 57637},           // Paste
    {kKeyInsert, kShift, 57637},   // Paste
    {'R', kCtrl, 57639},           // Paste Replace
    {kKeyDelete, 0, 57632},        // Delete
    {'A', kCtrl, 57642},           // Select All
    {'Q', kCtrl, 101},             // Zoom mode
    {'G', kCtrl, 32876},           // Go To
    {'U', kCtrl, 32892},           // Default Voices
    {'T', kCtrl, 32851},           // Transpose
    {'E', kCtrl, 57351},           // Error Check
    {'F', kCtrl, 32816},           // Instrument Templates
    {'B', kCtrl, 32945},           // Bracketing
    {'M', kCtrl, 32819},           // System Manager
    {'M', kCtrl | kShift, 32819},  // the same held with Shift: Stave Templates
    {'L', kCtrl, 32939},           // Part Linking
    {kKeyF12, 0, 32902},           // Draw Rectangles
    {kKeyBackspace, kAlt, 57643},  // Undo
    {kKeyF5, kCtrl | kShift, 96},  // No image tool
    {'9', kCtrl, 32872},           // Playback console
    {'I', kCtrl, 22411},           // New MIDI View
    {',', 0, 22441},               // Rewind
};

constexpr AcceleratorResource kAccelerators[] = {
    {128, kMainAccelerators},
};

}  // namespace

std::span<const AcceleratorResource> Accelerators() { return kAccelerators; }

}  // namespace vuvoze::res
