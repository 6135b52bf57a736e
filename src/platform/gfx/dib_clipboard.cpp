/*
 * Moves pictures between packed DIBs and the system clipboard by way of QImage, testing for an
 * offered image before fetching one.
 */
#include "platform/gfx/dib_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "platform/gfx/clipboard_data.h"
#include "platform/gfx/qimage_dib.h"

namespace vuvoze {

bool PutDibOnClipboard(std::span<const uint8_t> dib) {
  QClipboard* clipboard = SystemClipboard();
  if (!clipboard) return false;
  QImage image = QImageFromPackedDib(dib);
  // The conversion comes before setImage, so a DIB that cannot be converted leaves the clipboard's
  // content as it was.
  if (image.isNull()) return false;
  clipboard->setImage(image);
  return true;
}

bool ClipboardHasDib() {
  QClipboard* clipboard = SystemClipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  return data && data->hasImage();
}

MemHandle GetDibFromClipboard() {
  if (!ClipboardHasDib()) return 0;
  return PackedDibFromQImage(SystemClipboard()->image());
}

}  // namespace vuvoze
