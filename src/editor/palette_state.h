#pragma once
// What the editor reads of the palettes' state: the palette mode word. The score view owns
// the palettes and installs its state at start-up; until then the mode is 0 (no edit mode).

#include <cstdint>

#include "platform/core/service_slot.h"

namespace vuvoze {

// Bits of the palette mode word: the stem direction of new notes, the edit modes (one at a
// time under kEditModeMask) and the switches beside them.
constexpr uint32_t kModeFlipStems = 0x03;
constexpr uint32_t kModeStandardCursor = 0x04;
constexpr uint32_t kModeShiftChange = 0x08;  // with Change while Shift is held
constexpr uint32_t kModeInsert = 0x10;
constexpr uint32_t kModeChange = 0x20;
constexpr uint32_t kModeDeleteGroup = 0x40;
constexpr uint32_t kModeDeleteAny = 0x80;
constexpr uint32_t kModeSelect = 0x100;
constexpr uint32_t kModeSelectRight = 0x200;  // Select entered with the right button held
constexpr uint32_t kModeVoiceColor = 0x400;
constexpr uint32_t kModeZoom = 0x800;
constexpr uint32_t kModePaste = 0x1000;
constexpr uint32_t kModePasteReplace = 0x2000;
constexpr uint32_t kModeRestoring = 0x4000;
constexpr uint32_t kModeEditShape = 0x8000;
constexpr uint32_t kModeHiddenSymbols = 0x10000;
constexpr uint32_t kModeHidden = kModeHiddenSymbols;
constexpr uint32_t kModeOpenAtStartup = 0x20000;
constexpr uint32_t kModeProperties = 0x100000;
constexpr uint32_t kModeHand = 0x200000;
// The edit modes proper: one at a time.
constexpr uint32_t kEditModeMask = 0x30BFF8;
// What Shift held replaces (Edit Shape stays).
constexpr uint32_t kShiftModeMask = 0x303FF8;

class IPaletteState {
 public:
  virtual ~IPaletteState() = default;
  // The palette mode word.
  virtual uint32_t GetMode() = 0;
};

extern ServiceSlot<IPaletteState> g_PaletteState;

// What the editor changes of the palettes: a Ctrl+click picks the tool of the symbol under
// it, and an Edit Shape release runs the kind's tool in Edit Shape mode alone. The score
// view hands the program's palette set to its editor (CScoreEditor::SetPalettes).
class IPaletteControl : public IPaletteState {
 public:
  // The mode without mask, with bits; the new mode.
  virtual uint32_t SetMode(uint32_t mask, uint32_t bits) = 0;
  // The current palette tool; 0 when none.
  virtual int GetCurrentTool() const = 0;
  // Whether a tool (or an option button such as Dot or Grace Note) is selected and enabled;
  // and whether it is enabled at all (the beam tools are only for short values).
  virtual bool IsToolActive(int id) const = 0;
  virtual bool IsToolEnabled(int id) const = 0;
  // The measure count the multiple-measure rest tool inserts with.
  virtual int GetMultiRestCount() const = 0;
  // Deselects every palette tool (and option, with all).
  virtual void ClearToolSelection(bool all) = 0;
  // Makes the tool current (a second choice of the current one deselects it).
  virtual int SelectTool(int id) = 0;
  // The cursor of the current tool and mode, at once.
  virtual void RefreshCursor(bool buttonDown) = 0;
  // The parameters of the tools that have them, as a picked symbol sets them: the custom
  // time signature, the custom rhythmic group, the multiple-measure rest's count.
  virtual void SetCustomTimeSignature(int numerator, int denominator) = 0;
  virtual void SetCustomGroup(int count, int timeBase) = 0;
  virtual void SetMultiRestCount(int measures) = 0;
  // The custom time signature and rhythmic group as the palette's dialogs keep them; the
  // values given stay when the palettes keep none.
  virtual void GetCustomTimeSignature(int* numerator, int* denominator) const { (void)numerator, (void)denominator; }
  virtual void GetCustomGroup(int* count, int* timeBase) const { (void)count, (void)timeBase; }
};

// The spanner tools, whose anchor a press with M held picks: the hairpins (16504, 16505), the
// worded crescendo and decrescendo (16506, 16507), Legato (16436), Trill (16440), Ottava alto
// and basso (16546, 16547).
constexpr bool IsSpannerTool(int tool) {
  return (tool >= 16504 && tool <= 16507) || tool == 16436 || tool == 16440 || tool == 16546 || tool == 16547;
}

// True in Edit Shape mode for the kinds of records that can be reshaped there.
bool CanEditShape(uint32_t mode, uint32_t tag);

}  // namespace vuvoze
