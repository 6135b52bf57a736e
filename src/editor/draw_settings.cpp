/*
 * Builds the one value that drawing reads its settings from. Of finds the view and document blocks
 * for a score header and passes them to FromBlocks, which copies fields out at fixed byte offsets
 * and checks neither pointer nor length, so both blocks must be whole. The result holds copies, so
 * later changes to the blocks do not reach it.
 */
#include "editor/draw_settings.h"

#include <cstring>

#include "editor/view_settings.h"
#include "store/staff_block.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {
namespace {

// Offsets in the view block.
constexpr int kOptions = 0;
constexpr int kPaper = 8;
constexpr int kNotation = 16;
constexpr int kPrint = 20;
constexpr int kCurrentSystem = 56;
constexpr int kHidden = 60;
constexpr int kLyric = 64;
constexpr int kNoVoice = 68;
constexpr int kVoices = 72;
constexpr int kHiddenVoices = 88;
constexpr int kController = 104;
constexpr int kControllerSizes = 105;
constexpr int kChordFlags = 106;
constexpr int kChordScale = 107;
constexpr int kPageNumbers = 108;
constexpr int kChordFont = 110;
constexpr int kChordColour = 170;
constexpr int kRehearsal = 174;
// Offsets in the document block.
constexpr int kDocOptions38 = 38;
constexpr int kDocOptions44 = 44;

}  // namespace

CDrawSettings CDrawSettings::Of(const ScoreHeader* h) {
  return FromBlocks(ScoreViewSettings(h), ScoreDocSettings(h));
}

CDrawSettings CDrawSettings::FromBlocks(const uint8_t* view, const uint8_t* doc) {
  CDrawSettings s;
  s.m_dwViewOptions = RecU32(view, kOptions);
  s.m_crPaper = RecU32(view, kPaper);
  s.m_crDefault = RecU32(view, kNotation);
  s.m_crPrint = RecU32(view, kPrint);
  s.m_crCurrentSystem = RecU32(view, kCurrentSystem);
  s.m_crHidden = RecU32(view, kHidden);
  s.m_crLyric = RecU32(view, kLyric);
  s.m_crNoVoice = RecU32(view, kNoVoice);
  // The colours lie 4 bytes apart: voice 3 is read at 72 + 12 = 84 and its hidden counterpart at
  // 88 + 12 = 100.
  for (int v = 0; v < 4; ++v) {
    s.m_aVoice[v] = RecU32(view, kVoices + 4 * v);
    s.m_aHiddenVoice[v] = RecU32(view, kHiddenVoices + 4 * v);
  }
  s.m_nController = RecU8(view, kController);
  s.m_nControllerSizes = RecU8(view, kControllerSizes);
  s.m_nChordFlags = RecU8(view, kChordFlags);
  s.m_nChordScale = RecU8(view, kChordScale);
  s.m_wPageNumbers = RecU16(view, kPageNumbers);
  // Copies bytes 110 to 169, ending just before the label colour at 170. The size of m_aChordFont
  // sets the count, so resizing that array changes what is read.
  std::memcpy(s.m_aChordFont, view + kChordFont, sizeof s.m_aChordFont);
  s.m_crChordLabel = RecU32(view, kChordColour);
  s.m_bRehearsalLetters = RecU8(view, kRehearsal) & 1;
  s.m_wDocOptions38 = RecU16(doc, kDocOptions38);
  s.m_wDocOptions44 = RecU16(doc, kDocOptions44);
  return s;
}

}  // namespace vuvoze
