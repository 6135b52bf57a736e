#pragma once
// The settings that drawing reads, taken once per paint from the VEZView and VEZDocument
// settings blocks, so that one paint never mixes two states of them.
//
// Colours are COLORREF values (0x00BBGGRR). The view block's layout: the 32-bit options at
// 0 (bits 0-1 colour scheme, 2-3 staff labels, 6 grey staves other than the editing staff,
// 9 black lyrics and chord labels, 12 tuplet ratios, 13 layout frames; byte 2 the measure
// numbers), colours at 8 (paper), 16 (notation, the default of records), 20 (the colour of
// everything while the controller panes are shown over the staves), 56 (the current system
// and the error mark), 60 (hidden records), 64 (lyrics), 68 (voice -1), 72-84 (voices 0-3),
// 88-100 (hidden records of voices 0-3); byte 104 the controller display (low nibble; 2 and
// 3 show panes over the staves) and its kind; byte 105 the pane sizes; 106 and 107 the chord
// symbols' display flags and scale; the 16-bit page-number word at 108; the chord labels'
// LOGFONT at 110 and colour at 170; byte 174 bit 0 rehearsal marks as letters.

#include <cstdint>

#include "platform/gfx/device_units.h"

namespace vuvoze {

struct ScoreHeader;

// Bits of the view options.
constexpr uint32_t kViewSchemeMask = 0x0003;     // 1 by voice, 2 by instrument
constexpr uint32_t kViewLabelModeMask = 0x000C;  // staff labels (>> 2): 0 none, 1 numbers, 2 names, 3 short
constexpr int kViewLabelModeShift = 2;
constexpr uint32_t kViewGreyOtherStaves = 0x0040;  // Show Active Staff
constexpr uint32_t kViewBlackLyrics = 0x0200;      // also: chord labels in black
constexpr uint32_t kViewTupletRatios = 0x1000;
constexpr uint32_t kViewFrames = 0x2000;  // layout frames, system and text-area outlines
constexpr int kViewMeasureNumbersShift = 16;

// Bits of the VEZDocument settings used by drawing.
constexpr uint16_t kDocTupletStyleMask = 0x0007;  // the word at 38
constexpr uint16_t kDocSolidStaffChangeLines = 0x0020;
constexpr uint16_t kDocBarlinesFollowGroups = 0x0100;
constexpr uint16_t kDocLyricHyphenLine = 0x0080;  // the word at 44: hyphen runs as one line

struct CDrawSettings {
  // The settings as the blocks of h's score hold them now (the program's blocks for a header
  // outside any store).
  static CDrawSettings Of(const ScoreHeader* h);
  // The settings of a 176-byte view block and a 110-byte document block.
  static CDrawSettings FromBlocks(const uint8_t* view, const uint8_t* doc);

  int ColourScheme() const { return int(m_dwViewOptions & kViewSchemeMask); }
  int LabelMode() const { return int(m_dwViewOptions & kViewLabelModeMask) >> kViewLabelModeShift; }
  int MeasureNumbers() const { return int(m_dwViewOptions >> kViewMeasureNumbersShift & 0xFF); }
  // The controller display (0 none, 1 behind the staves, 2 and 3 panes over them).
  int ControllerMode() const { return m_nController & 0x0F; }
  // The colour mode of records: the controller display's values 2 and 3 draw every record in
  // the print colour.
  bool PrintColourMode() const { return ControllerMode() == 2 || ControllerMode() == 3; }
  int TupletStyle() const { return m_wDocOptions38 & kDocTupletStyleMask; }

  uint32_t m_dwViewOptions = 0;
  ColorRef m_crPaper = 0xFFFFFF;
  ColorRef m_crDefault = 0;  // the notation colour
  ColorRef m_crPrint = 0;
  ColorRef m_crCurrentSystem = 0;
  ColorRef m_crHidden = 0;
  ColorRef m_crLyric = 0;
  ColorRef m_crNoVoice = 0;
  ColorRef m_aVoice[4] = {};
  ColorRef m_aHiddenVoice[4] = {};
  uint8_t m_nController = 0;
  uint8_t m_nControllerSizes = 0;
  uint8_t m_nChordFlags = 3;
  uint8_t m_nChordScale = 90;
  uint16_t m_wPageNumbers = 0;
  uint8_t m_aChordFont[60] = {};
  ColorRef m_crChordLabel = 0;
  bool m_bRehearsalLetters = false;
  uint16_t m_wDocOptions38 = 0;
  uint16_t m_wDocOptions44 = 0;
};

}  // namespace vuvoze
