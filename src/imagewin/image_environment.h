#pragma once
// What image documents and views need of the program around them, handed to each by the
// program (and made up by tests): the two settings blocks they read and write back, the folder
// the image save dialog starts in, and the image tool bar's pen colour button and pen-width
// box. It outlives every image document and view.

#include <cstdint>
#include <functional>
#include <string>

class QComboBox;

namespace vuvoze {

struct CImageEnvironment {
  // The ImageDocument block (12 bytes): byte 1 the unit of the Image Information dialog, 2 the
  // edit mode of the last closed document, 3 the pen width, 4-7 the selection's raster
  // operation, 8-11 the pen colour (little-endian).
  uint8_t* docSettings = nullptr;
  // The ImageView block (2 bytes): byte 1 the zoom step of the image views.
  uint8_t* viewSettings = nullptr;
  // The folder the image save dialog starts in; the folder chosen is written back.
  std::string* saveFolder = nullptr;
  // Redraws the tool bar's pen button in a colour (0x00BBGGRR); may be empty.
  std::function<void(uint32_t colorRef)> showPenColor;
  // The tool bar's pen-width box (its items' data are the widths); may give null.
  std::function<QComboBox*()> penWidthBox;
  // The mask bit of the image documents' template.
  uint32_t kindBit = 32;
};

// Offsets of the ImageDocument block.
constexpr int kImageDocInfoUnit = 1;
constexpr int kImageDocEditMode = 2;
constexpr int kImageDocPenWidth = 3;
constexpr int kImageDocSelectionRop = 4;
constexpr int kImageDocPenColor = 8;
constexpr int kImageDocSettingsSize = 12;
// Offset of the ImageView block's zoom step.
constexpr int kImageViewZoomStep = 1;

}  // namespace vuvoze
