#pragma once
// The palette tools: the command ids of the eleven palettes and of their tools, and the flag
// byte that the palette set keeps for every tool id.
//
// A tool's flag byte holds the palette whose button shows its state (low five bits), whether it
// is selected (0x20) and enabled (0x40), and whether it is a palette tool (0x80) - one of a
// mutually exclusive set - or an option button whose selection is independent.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vuvoze {

// Palettes: command and resource ids 16384..16394, index = id - 16384.
constexpr int kFirstPaletteId = 16384;
constexpr int kPaletteCount = 11;
// The strip the main frame leaves free at the work area's left for the floating palettes
// (two buttons a row), in pixels.
constexpr int kPaletteStrip = 58;
constexpr int kLastPaletteId = kFirstPaletteId + kPaletteCount - 1;
enum PaletteIndex : int {
  kPalNotes = 0,
  kPalRests,
  kPalArticulations,
  kPalClefs,
  kPalBarlines,
  kPalSignatures,
  kPalRhythmicGroups,
  kPalDynamics,
  kPalTempo,
  kPalTextTools,
  kPalReserved,
};

// Tool ids 16400..16572.
constexpr int kFirstToolId = 16400;
constexpr int kLastToolId = 16572;
constexpr int kToolCount = kLastToolId - kFirstToolId + 1;
constexpr bool IsToolId(int id) { return id >= kFirstToolId && id <= kLastToolId; }

// Tools that other code names.
constexpr int kToolBreve = 16400;
constexpr int kToolWhole = 16401;
constexpr int kToolHalf = 16402;
constexpr int kToolQuarter = 16403;
constexpr int kToolEighth = 16404;
constexpr int kToolSixteenth = 16405;
constexpr int kToolThirtySecond = 16406;
constexpr int kToolNote128 = 16408;
constexpr int kToolCluster = 16409;
constexpr int kToolRightBeam = 16410;
constexpr int kToolMiddleBeam = 16411;
constexpr int kToolLeftBeam = 16412;
constexpr int kToolGraceNote = 16413;
constexpr int kToolTie = 16414;
constexpr int kToolMultipleTie = 16415;
constexpr int kToolSharp = 16416;
constexpr int kToolFlat = 16418;
constexpr int kToolNatural = 16420;
constexpr int kToolParenthesis = 16421;
constexpr int kToolRestBreve = 16422;
constexpr int kToolRestWhole = 16423;
constexpr int kToolRestQuarter = 16425;
constexpr int kToolRest32 = 16428;
constexpr int kToolRest128 = 16430;
constexpr int kToolMultiRest = 16431;
constexpr int kToolDot = 16432;
constexpr int kToolDoubleDot = 16433;
constexpr int kToolTrill = 16440;
constexpr int kToolBarline = 16456;
constexpr int kToolCustomTimeSig = 16497;
constexpr int kToolTriplet = 16499;
constexpr int kToolCustomGroup = 16503;
constexpr int kToolCrescendo = 16504;
constexpr int kToolDecrescendo = 16505;
constexpr int kToolPiano = 16510;
constexpr int kToolText = 16529;
constexpr int kToolLyric = 16530;
constexpr int kToolRehearsal1 = 16536;
constexpr int kToolRehearsal10 = 16545;
constexpr int kToolRehearsalA = 16562;
constexpr int kToolRehearsalJ = 16571;
constexpr int kToolReserved = 16572;
// A letter rehearsal tool stands for its number twin this far below it.
constexpr int kRehearsalLetterOffset = kToolRehearsalA - kToolRehearsal1;

// Commands that sit on palettes without being tools.
constexpr int kCmdEditShape = 32957;
constexpr int kCmdArticulationBlank = 16399;

// Bits of a tool's flag byte.
constexpr uint8_t kToolPaletteMask = 0x1F;
constexpr uint8_t kToolSelected = 0x20;
constexpr uint8_t kToolEnabled = 0x40;
constexpr uint8_t kToolExclusive = 0x80;

// The flag bytes of every tool id, index = id - kFirstToolId.
class CToolFlags {
 public:
  // The initial flags: every tool enabled and exclusive on its palette, except the beam tools
  // and Grace Note (option buttons, disabled until a short note value is chosen), Parenthesis
  // (an enabled option button) and the reserved tool (disabled).
  CToolFlags();

  uint8_t Get(int id) const { return IsToolId(id) ? m_flags[size_t(id - kFirstToolId)] : 0; }
  void Set(int id, uint8_t flags) {
    if (IsToolId(id)) m_flags[size_t(id - kFirstToolId)] = flags;
  }
  int PaletteOf(int id) const { return Get(id) & kToolPaletteMask; }
  bool IsSelected(int id) const { return Get(id) & kToolSelected; }
  bool IsEnabled(int id) const { return Get(id) & kToolEnabled; }
  bool IsExclusive(int id) const { return Get(id) & kToolExclusive; }
  void SetBits(int id, uint8_t bits, bool on) { Set(id, on ? Get(id) | bits : Get(id) & ~bits); }

 private:
  std::array<uint8_t, kToolCount> m_flags;
};

// The palette a tool id belongs to, as the initial flag table holds it; -1 outside the range.
int InitialPaletteOf(int id);

// A palette: its command id, the buttons it shows in order (tool ids and the few commands that
// stand on palettes) and the size of their images.
struct PaletteLayout {
  int id;
  const int* buttons;
  int count;
  int imageWidth;
  int imageHeight;
};
const PaletteLayout& GetPaletteLayout(int index);

// The caption of a palette (by its command id), and a button's status-bar text and tooltip;
// empty for other ids (palette_texts.cpp).
const char* PaletteCaption(int paletteId);
const char* ToolStatusText(int id);
const char* ToolTipText(int id);

}  // namespace vuvoze
