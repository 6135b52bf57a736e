#pragma once
// Device-independent bitmaps on the system clipboard.
//
// Pictures go to the clipboard as images, so that every other program can take them; a
// picture taken from the clipboard comes back as a packed DIB (qimage_dib.h gives its bit
// depth). Both need a running QGuiApplication; without one they fail.

#include <cstdint>
#include <span>

#include "platform/core/memory.h"

namespace vuvoze {

// Puts a copy of the checked packed DIB on the clipboard (replacing what it held); false when
// the DIB fails its checks or there is no clipboard.
bool PutDibOnClipboard(std::span<const uint8_t> dib);
// True when the clipboard offers a picture.
bool ClipboardHasDib();
// A new movable block holding the clipboard's picture as a packed DIB; 0 when it holds none.
MemHandle GetDibFromClipboard();

}  // namespace vuvoze
